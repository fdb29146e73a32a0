// The torso colour descriptor of person boxes, measured on the fitted RGB24 picture
// the boxes were found in; the tracker compares and learns it.
#pragma once

#include "analytics/detection_tracker.h"

#include <cstdint>
#include <vector>

struct AVFrame;

namespace VextoraAnalytics {

// Fills `appearance` of every detection of personClassId in place; a torso too small
// to sample keeps a zeroed appearance. Other classes are left as they are.
void measureClothing(const AVFrame& rgbFrame, std::vector<ObjectDetection>& detections, uint32_t personClassId);

} // namespace VextoraAnalytics
