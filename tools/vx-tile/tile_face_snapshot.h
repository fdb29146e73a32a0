// vx-tile --face-snapshot: a face-masked snapshot of a live tile, reviewed and saved
// through the tile's own members, the prompts answered by the tool.
#pragma once

#include <QString>

class QApplication;
class VideoWidget;

// Waits (at most seconds) until the tile is live, asks for a face-masked snapshot with
// the face package at model (Review and Save answered, the picture written to png) and
// prints "masked faces: N". 0 when the picture was written; else 1 after printing the
// box's text (or "face snapshot: no live video" / "... timed out").
int runTileFaceSnapshot(QApplication& app, VideoWidget& tile, const QString& model, const QString& png,
                        int seconds);
