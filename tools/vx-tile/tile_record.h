// vx-tile's two extra runs on a live tile: --record (a local recording into a
// folder, its states printed) and --media-info (the tile's media information
// window's fields printed).
#pragma once

#include <QString>

class QApplication;
class VideoWidget;

// Waits until the tile is live, records for seconds into folder (FIFO archive off),
// printing each record state and status change, then prints the files written.
// 0 when a file was written, else 1 after printing the status.
int runTileRecord(QApplication& app, VideoWidget& tile, const QString& folder, int seconds);

// Waits (at most seconds) until the tile is live with a picture size, then prints
// "video: ...", "audio: ..." and "url: ..." as the media information window shows
// them. 0 when live, else 1.
int runTileMediaInfo(QApplication& app, VideoWidget& tile, int seconds);
