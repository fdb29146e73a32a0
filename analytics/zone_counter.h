// Counts tracked objects entering and leaving a rectangular zone, and those inside it.
#pragma once

#include "analytics/counting_geometry.h"
#include "analytics/counting_records.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace VextoraAnalytics {

// A change between inside and outside needs two consecutive analysed frames with the same
// classification; the band of width margin around the edges classifies as neither.
class ZoneCounter {
public:
    enum Place : int32_t { kUnknown = 0, kInside = 1, kOutside = 2 };

    struct Track {
        int32_t state = kUnknown;
        int32_t pending = kUnknown;
        uint64_t lastSeenMs = 0;
    };

    ZoneCounter(CountingZone zone, double margin, uint64_t expiryMs);

    std::vector<Crossing> observeFrame(uint64_t nowMs, const std::vector<TrackedPoint>& points);
    // Forgets every track, the last frame time and the number inside; the counts stay.
    void resetTracks();

    bool valid() const { return valid_; }
    uint64_t entries() const { return entries_; }
    uint64_t exits() const { return exits_; }
    // Tracks inside in the last observed frame.
    uint64_t inside() const { return inside_; }
    std::optional<uint64_t> lastFrameMs() const { return lastFrameMs_; }
    const std::unordered_map<uint64_t, Track>& tracks() const { return tracks_; }

private:
    int32_t classify(double x, double y) const;

    CountingZone zone_;
    double margin_;
    uint64_t expiryMs_;
    bool valid_;
    uint64_t entries_ = 0;
    uint64_t exits_ = 0;
    uint64_t inside_ = 0;
    std::optional<uint64_t> lastFrameMs_;
    std::unordered_map<uint64_t, Track> tracks_;
};

} // namespace VextoraAnalytics
