/*
 * Accepts or refuses a set of detector options as a whole, stopping at the first value out of
 * range.
 */
#include "analytics/yolox_options.h"

namespace VextoraAnalytics {

namespace {
// A multiple of 32 divides evenly by the strides 8, 16 and 32: 416 gives 52, 26 and 13 cells.
bool validSide(int32_t side) { return side >= 32 && side <= 1280 && side % 32 == 0; }
} // namespace

bool validYoloXOptions(const YoloXOptions& options)
{
    if (!validSide(options.inputWidth) || !validSide(options.inputHeight))
        return false;
    if (options.classes < 1 || options.classes > 256)
        return false;
    // Written so that NaN fails every comparison.
    if (!(options.scoreFloor > 0.0f && options.scoreFloor <= 1.0f))
        return false;
    if (!(options.nmsOverlap > 0.0f && options.nmsOverlap < 1.0f))
        return false;
    // Class ids start at 0, so 80 classes allow 79 at most; an absent id passes.
    if (options.personClassId && *options.personClassId >= static_cast<uint32_t>(options.classes))
        return false;
    return true;
}

} // namespace VextoraAnalytics
