// vx-tile --camera: reads a camera into a device store, plays one channel's main
// stream on a tile, opens its camera-controls panel and drives it as the operator
// does, printing what the panel offers and what each command got from the camera.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QApplication;

struct TileControlsOptions {
    QString host;
    int port = 0;
    QString user;
    QString password; // never printed
    int channel = 1;  // 1-based, in the device panel's order
    struct Press {
        QString control; // left, right, up, down, zoomin, zoomout or focus
        int ms = 0;
    };
    QList<Press> presses;
    QString gotoPreset; // empty: none
    QString png;        // empty: no picture
    int seconds = 20;   // how long the stream may take to go live
};

// Reads "--camera HOST:PORT ... --controls ..." (argv[1] is --camera); false on a
// malformed or missing option. pinFolder receives --pin-folder's value.
bool parseTileControls(int argc, char** argv, TileControlsOptions* o, QByteArray* pinFolder);

// Runs the whole session; 0 when the panel opened and every command was confirmed,
// 1 otherwise (after printing why).
int runTileControls(QApplication& app, const TileControlsOptions& o);
