// vx-tile URL --count: counting on a live tile through the tile's own members, the
// prompts answered by the tool: the area picked with pointer presses on the picture,
// the question answered Yes, the model package and the CSV names given, the options
// dialog set as the command line asks.
#pragma once

#include <QLineF>
#include <QRectF>
#include <QString>

class VideoWidget;

struct TileCountingOptions {
    QString url;
    QString user;
    QString password; // never printed
    bool zone = false; // the area is zoneArea, else line
    QLineF line;       // fractions of the picture, from the first point to the second
    QRectF zoneArea;   // fractions of the picture
    QString model;     // --model: the package's model.json; empty: the contrast preview
    int classId = -1;  // -1: what the package counts by default
    int fps = 0;       // 0: the package's rate
    int mode = 0;      // 0 line crossing, 1 zone occupancy, 2 conveyor
    int limit = 0;     // the occupancy alert of zone mode; 0: off
    int seconds = 20;
    QString csv;         // the final export; empty: none
    int exportEvery = 0; // seconds between exports while counting; 0: none
    QString png;         // the grab at the end; empty: none
};

// Whether the command line asks for counting: a --count option (argv[1] is the URL).
bool isTileCountingRun(int argc, char** argv);

// Reads "URL --count AREA ..."; false with the reason in error for a malformed,
// out-of-range, missing, repeated or contradicting option.
bool parseTileCounting(int argc, char** argv, TileCountingOptions* o, QString* error);

// Waits (at most o.seconds) until the tile shows video, picks the area, starts
// counting and lets it run for o.seconds from the first analysed frame, printing
// "overlay: TEXT" at each change of the overlay's text, the exports' "csv: PATH" (or
// the box's text) and "wrote PNG". 0 when counting ran to the end and every file was
// written; 1 when it stopped by itself (the overlay's failure text printed), never
// started, or a file was not written; 2 when the package cannot count --class.
int runTileCounting(VideoWidget& tile, const TileCountingOptions& o);
