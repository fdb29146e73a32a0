// Normalised geometry shared by the detectors and the counters: x and y are fractions
// 0..1 of the picture, origin top-left, y growing downwards.
#pragma once

#include <cstdint>

namespace VextoraAnalytics {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

struct CountingZone {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

struct DetectionBounds {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
};

// An object of one frame: its id, centre and box. Starts with the fields of a TrackedPoint.
struct PreviewDetection {
    uint64_t id = 0;
    double x = 0.0;
    double y = 0.0;
    DetectionBounds bounds;
};

} // namespace VextoraAnalytics
