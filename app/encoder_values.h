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
// The bit rate range (kbps) offered when a camera gives none (a limit or a
// range maximum of 0 or less): 0 to 100 Mbit/s, or to the value read when that
// is higher, so the value read stays and the operator can set another.
constexpr int kFallbackBitrateMax = 100000;
std::pair<int, int> fallbackBitrateRange(int valueRead);
// The Media bitrate range the video encoder dialog offers around a configured
// limit: a tenth of it to ten times it, clamped into int; the fallback for a
// limit of 0 or less.
std::pair<int, int> mediaBitrateRange(int bitrateLimit);
// The Media2 bitrate range: the options' range (ends in either order), or the
// fallback around valueRead when its maximum is 0 or less.
std::pair<int, int> media2BitrateRange(int rangeMin, int rangeMax, int valueRead);
// The parts of a blank-separated option text ("1 5 10  25"), empty parts left out.
QStringList optionParts(const QString& text);
// A frame rate as the camera may write it: "25", "12.5".
QString frameRateText(double rate);
