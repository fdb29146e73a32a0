// The detector's dimensions and thresholds, as a model package declares them.
#pragma once

#include <cstdint>
#include <optional>

namespace VextoraAnalytics {

struct YoloXOptions {
    int32_t inputWidth = 416;
    int32_t inputHeight = 416;
    int32_t classes = 80;
    float scoreFloor = 0.10f;
    float nmsOverlap = 0.55f;
    std::optional<uint32_t> personClassId;
};

// Every range of the options holds: input sides 32..1280 in steps of 32, 1..256
// classes, 0 < score floor <= 1, 0 < overlap < 1, a person class below classes.
bool validYoloXOptions(const YoloXOptions& options);

} // namespace VextoraAnalytics
