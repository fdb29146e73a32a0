// Camera-control sliders hold an ONVIF value times 100 as an integer. These helpers
// turn a camera's range into a slider range and a slider value into its label.
#pragma once

#include "onvif/model/onvif_types.h"

#include <QString>

#include <optional>

class QSlider;

// trunc(value × 100), computed in double; none for NaN, an infinity or a result
// beyond ±1,000,000 (a camera's range that no slider can hold).
std::optional<int> scaledPtzBound(float value);

// Sets the slider to the camera's range scaled by 100 (the minimum raised to 0 when
// magnitude is true) and its value to the range's midpoint (integer, truncated).
// A range with an unusable or inverted bound leaves the slider as it was. True when
// the range was applied.
bool applyPtzRange(QSlider* slider, const onvif_FloatRange& range, bool magnitude);

// The label of a slider value: value / 100, width 4, 'g', 3 significant digits.
QString ptzValueText(int sliderValue);
