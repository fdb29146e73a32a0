// TileInputState: a tile's full screen and keyboard camera control: where the tile
// sat before full screen, the hosts of its camera-controls panel, and whether the
// panel owns the arrow keys.
#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

struct TileInputState {
    bool fullScreen = false;
    QWidget* savedParent = nullptr; // the tile's place before full screen
    QRect savedGeometry;
    bool ptzKeys = false;      // the panel is open and the arrow keys are its own
    bool keyboardMove = false; // a held arrow key moves the camera
    QPointer<QWidget> cameraControlsHost; // the panel host outside full screen (may be null)
    // The column beside the video that hosts the panel in full screen (null until
    // the panel first opens there; a child of the tile).
    QWidget* fullScreenHost = nullptr;
};
