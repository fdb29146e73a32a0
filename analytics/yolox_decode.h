// The raw YOLOX head decoded into boxes: anchors of strides 8, 16 and 32, scores of
// objectness times class probability, per-class suppression of overlapping boxes.
#pragma once

#include "analytics/detection_tracker.h"
#include "analytics/yolox_options.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace VextoraAnalytics {

inline constexpr size_t kYoloXMaxCandidates = 1000;
inline constexpr size_t kYoloXMaxBoxes = 300;

// Anchors of the head for the options' input size; 0 when the options are invalid.
int64_t yoloXAnchorCount(const YoloXOptions& options);

// Boxes as fractions of an imageWidth x imageHeight picture placed at the top-left of
// the network input; an empty filter keeps every class. Nothing when the arguments
// do not fit the options, or when any examined head value is non-finite or out of
// range: such a model fails the whole frame rather than losing one anchor.
std::optional<std::vector<ObjectDetection>> decodeYoloXOutput(const std::vector<float>& head,
                                                              const YoloXOptions& options, int imageWidth,
                                                              int imageHeight,
                                                              const std::vector<uint32_t>& classFilter);

// Intersection over union of two normalised boxes; 0 when the union is not positive.
double boxOverlap(const ObjectDetection& a, const ObjectDetection& b);

} // namespace VextoraAnalytics
