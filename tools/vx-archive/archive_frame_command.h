// vx-archive frame: the first picture the Local Playback player shows at a time.
//   frame --camera KEY --at T -o PNG [--root DIR]...
// T and KEY as for export. Plays through the window's player (offscreen without a
// display), writes the first frame shown and prints the player's status line, e.g.
// "Gap skipped · 14:05:00". Exit 0 with a picture, 1 without, 2 for bad options.
// Needs the tool's application object.
#pragma once

#include <QStringList>

int runFrameCommand(const QStringList& args);
