// Slider ranges and value labels of the camera controls (see ptz_slider_range.h).
#include "ui/tile/ptz_slider_range.h"

#include <QSlider>

#include <cmath>

namespace {

constexpr double kLargestScaledBound = 1000000.0;

} // namespace

std::optional<int> scaledPtzBound(float value)
{
    const double scaled = std::trunc(static_cast<double>(value) * 100.0);
    // Tested before the cast, since converting NaN or a double outside int's range is undefined.
    if (!std::isfinite(scaled) || std::fabs(scaled) > kLargestScaledBound)
        return std::nullopt;
    return static_cast<int>(scaled);
}

bool applyPtzRange(QSlider* slider, const onvif_FloatRange& range, bool magnitude)
{
    std::optional<int> low = scaledPtzBound(range.Min);
    const std::optional<int> high = scaledPtzBound(range.Max);
    if (!low || !high)
        return false;
    if (magnitude && *low < 0)
        low = 0;
    if (*low > *high)
        return false;
    // The range goes first because setValue clamps to the range in force: -1..1 becomes -100..100
    // with value 0, or 0..100 with value 50 for a magnitude.
    slider->setRange(*low, *high);
    slider->setValue((*low + *high) / 2);
    return true;
}

QString ptzValueText(int sliderValue)
{
    // 50 becomes " 0.5", padded on the left.
    return QStringLiteral("%1").arg(sliderValue / 100.0, 4, 'g', 3);
}
