// Counts tracked objects crossing a line segment, in each direction, with a hysteresis band.
#pragma once

#include "analytics/counting_geometry.h"
#include "analytics/counting_records.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace VextoraAnalytics {

// A crossing needs a confirmed side beyond the band, a sign change within the segment,
// and then a position beyond the band on the other side. Positive distance is to the
// right of the direction from the first end point to the second (IN).
class LineCounter {
public:
    struct Track {
        double lastX = 0.0;
        double lastY = 0.0;
        double lastDistance = 0.0;
        uint64_t lastSeenMs = 0;
        int32_t side = 0;
        int32_t confirmedSide = 0;
        int32_t crossedSide = 0;
    };

    LineCounter(Point first, Point second, double hysteresis, uint64_t expiryMs);

    // Points of one frame; frames not newer than the previous one count nothing.
    std::vector<Crossing> observeFrame(uint64_t nowMs, const std::vector<TrackedPoint>& points);
    // Forgets every track and the last frame time; the counts stay.
    void resetTracks();

    // Signed distance of p from the line (positive: IN side).
    double signedDistance(double x, double y) const;

    bool valid() const { return valid_; }
    uint64_t inCount() const { return inCount_; }
    uint64_t outCount() const { return outCount_; }
    std::optional<uint64_t> lastFrameMs() const { return lastFrameMs_; }
    const std::unordered_map<uint64_t, Track>& tracks() const { return tracks_; }

private:
    Point start_;
    Point delta_;
    double length_;
    double hysteresis_;
    uint64_t expiryMs_;
    bool valid_;
    std::optional<uint64_t> lastFrameMs_;
    std::unordered_map<uint64_t, Track> tracks_;
    uint64_t inCount_ = 0;
    uint64_t outCount_ = 0;
};

} // namespace VextoraAnalytics
