// A file of detections that drives the tracker and the counter without a detector:
// lines MS<TAB>CLASS<TAB>SCORE<TAB>L<TAB>T<TAB>R<TAB>B (fractions of the picture);
// a line holding only MS is a frame without detections. Consecutive lines with the
// same MS are one frame.
#pragma once

#include "analytics/detection_tracker.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

struct DetectionFrame {
    uint64_t ms = 0;
    std::vector<VextoraAnalytics::ObjectDetection> detections;
};

// Reads every frame; false with "line N: reason" at the first bad line (times must not
// go back, classes are 0..255, numbers finite).
bool readDetectionFrames(std::istream& in, std::vector<DetectionFrame>& frames, std::string& error);
