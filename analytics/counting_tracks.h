// The per-frame step the line and zone counters share: which frames count, which
// tracks are forgotten, and which points reach the counter's own rule.
#pragma once

#include "analytics/counting_records.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace VextoraAnalytics {

// A normalised coordinate inside the picture.
inline bool inUnitRange(double v)
{
    return v >= 0.0 && v <= 1.0;
}

// A frame counts when the counter is valid and the frame is newer than the last one.
inline bool countsFrame(bool valid, const std::optional<uint64_t>& lastFrameMs, uint64_t nowMs)
{
    return valid && !(lastFrameMs && nowMs <= *lastFrameMs);
}

// Forgets the tracks unseen for longer than expiryMs, then hands each point inside the
// picture to visit(point, track, created), once per id and frame. The track's
// lastSeenMs still holds its previous frame then; visit moves it. Track has lastSeenMs.
// A track seen in the previous frame (previousFrameMs) is kept however long ago that
// was: a slow analysis spaces the frames, it does not make an object vanish (a pause
// longer than the run's gap bound resets the tracks before this).
template <class Track, class Visit>
void visitTrackedPoints(std::unordered_map<uint64_t, Track>& tracks, std::optional<uint64_t> previousFrameMs,
                        uint64_t nowMs, uint64_t expiryMs, const std::vector<TrackedPoint>& points, Visit visit)
{
    for (auto it = tracks.begin(); it != tracks.end();) {
        const bool seenLastFrame = previousFrameMs && it->second.lastSeenMs == *previousFrameMs;
        if (!seenLastFrame && nowMs - it->second.lastSeenMs > expiryMs)
            it = tracks.erase(it);
        else
            ++it;
    }
    for (const TrackedPoint& p : points) {
        if (!inUnitRange(p.x) || !inUnitRange(p.y))
            continue;
        auto [it, created] = tracks.try_emplace(p.id);
        if (!created && it->second.lastSeenMs == nowMs)
            continue; // the same id twice in one frame
        visit(p, it->second, created);
    }
}

} // namespace VextoraAnalytics
