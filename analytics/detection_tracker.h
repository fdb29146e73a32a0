// Detections of one frame, their tracked form, and the tracker interface between them.
#pragma once

#include "analytics/appearance.h"

#include <cstdint>
#include <vector>

namespace VextoraAnalytics {

// A box as fractions 0..1 of the picture (left < right, top < bottom).
struct ObjectDetection {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    uint32_t classId = 0;
    float score = 0.0F; // objectness times class probability
    Appearance appearance;
};

// trackId packs the class in its low 8 bits and the class tracker's id above them.
struct TrackedDetection {
    uint64_t trackId = 0;
    ObjectDetection detection; // current box, class and score; appearance zeroed
};

// Gives the detections of successive frames stable identities; used by one thread at a time.
class DetectionTracker {
public:
    virtual ~DetectionTracker() = default;
    virtual void reset() = 0;
    // Returns the tracks confirmed in this frame; a timestamp not above the previous
    // one returns nothing and changes nothing.
    virtual std::vector<TrackedDetection> update(const std::vector<ObjectDetection>& detections,
                                                 uint64_t timestamp) = 0;
};

} // namespace VextoraAnalytics
