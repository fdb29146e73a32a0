// Plain geometry records shared by the detectors and the counters; coordinates are
// fractions of the picture.
#pragma once

#include <cstdint>

namespace VextoraAnalytics {

struct Point {
    double x = 0;
    double y = 0;
};

struct CountingZone {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

struct DetectionBounds {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

struct PreviewDetection {
    uint64_t id = 0;
    double x = 0;  // centre
    double y = 0;
    DetectionBounds bounds;
};

} // namespace VextoraAnalytics
