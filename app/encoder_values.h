// Numbers and option texts from a camera's encoder and OSD replies, made safe for
// the dialogs' integer controls: floats truncated and clamped (NaN is 0), ranges
// computed in 64 bits, option lists without empty parts.
#pragma once

#include <QStringList>

#include <utility>

// value truncated toward zero and clamped into int; NaN gives 0.
int cameraInt(double value);
// (min, max) of a range whose ends may come in either order.
std::pair<int, int> orderedRange(int a, int b);
// The Media bitrate range the video encoder dialog offers around a configured
// limit: a tenth of it to ten times it, clamped into int.
std::pair<int, int> mediaBitrateRange(int bitrateLimit);
// The parts of a blank-separated option text ("1 5 10  25"), empty parts left out.
QStringList optionParts(const QString& text);
// A frame rate as the camera may write it: "25", "12.5".
QString frameRateText(double rate);
