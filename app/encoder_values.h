// Numbers and option texts from a camera's encoder and OSD replies, made safe for
// the dialogs' integer controls: floats truncated and clamped (NaN is 0), ranges
// computed in 64 bits, option lists without empty parts.
#pragma once

#include <QStringList>

#include <utility>
#include <vector>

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

// Refilled option lists (a new encoding or resolution chosen) keep what was shown.
// Of the values a list offers (NaN for an item that is no value), the index of
// the one to show for the value shown before: an equal one, else the nearest, a
// tie going to the lower value; -1 when none is a value or shown is NaN.
int nearestOptionIndex(const std::vector<double>& offered, double shown);
// The rank of an encoder profile name, lowest the most widely decodable: Simple
// and Baseline 0, AdvancedSimple and Main 1, Extended 2, High 3; -1 for others
// (Main10 is no step up from High: it is only kept by its name).
int encoderProfileRank(const QString& name);
// The item of a refilled profile list to show for the name shown before: the
// same name, else the nearest rank; -1 when neither (the first item stays).
int keptProfileIndex(const QStringList& offered, const QString& shown);
// The item of a refilled frame-rate list ("1", "12.5", ...) for the rate shown
// before: the same rate, else the nearest; -1 when shown is no rate.
int keptFrameRateIndex(const QStringList& offered, const QString& shown);
