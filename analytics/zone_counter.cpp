// Zone entries and exits, each confirmed by two consecutive frames on the same side.
#include "analytics/zone_counter.h"

#include "analytics/counting_tracks.h"

#include <cmath>

namespace VextoraAnalytics {

ZoneCounter::ZoneCounter(CountingZone zone, double margin, uint64_t expiryMs)
    : zone_(zone), margin_(margin), expiryMs_(expiryMs),
      valid_(inUnitRange(zone.left) && inUnitRange(zone.top) && inUnitRange(zone.right) && inUnitRange(zone.bottom)
             && std::isfinite(margin) && margin >= 0.0 && zone.right - zone.left > 2 * margin && zone.bottom - zone.top > 2 * margin
             && expiryMs != 0)
{
}

void ZoneCounter::resetTracks()
{
    tracks_.clear();
    lastFrameMs_.reset();
    inside_ = 0;
}

int32_t ZoneCounter::classify(double x, double y) const
{
    // With edges 0.2 and 0.6 and a margin of 0.05, x is inside between 0.25 and 0.55, and outside
    // below 0.15 or above 0.65.
    if (zone_.left + margin_ < x && x < zone_.right - margin_ && zone_.top + margin_ < y && y < zone_.bottom - margin_)
        return kInside;
    if (x < zone_.left - margin_ || x > zone_.right + margin_ || y < zone_.top - margin_ || y > zone_.bottom + margin_)
        return kOutside;
    return kUnknown;
}

std::vector<Crossing> ZoneCounter::observeFrame(uint64_t nowMs, const std::vector<TrackedPoint>& points)
{
    std::vector<Crossing> crossings;
    // A refused frame changes nothing, the number inside included.
    if (!countsFrame(valid_, lastFrameMs_, nowMs))
        return crossings;
    inside_ = 0;
    visitTrackedPoints(tracks_, lastFrameMs_, nowMs, expiryMs_, points, [&](const TrackedPoint& p, Track& track, bool created) {
        const int32_t c = classify(p.x, p.y);
        // lastSeenMs still holds the track's previous frame here: the confirmation asks
        // whether that was the counter's previous frame, so it is only moved below.
        const bool seenLastFrame = lastFrameMs_ && *lastFrameMs_ == track.lastSeenMs;
        if (c != kUnknown && !created && c != track.state && track.pending == c && seenLastFrame) {
            // The first confirmed place of a track only sets its state, so an object that first
            // appears inside the zone is not an entry.
            if (track.state != kUnknown) {
                const int32_t direction = c == kInside ? kCrossingIn : kCrossingOut;
                crossings.push_back(Crossing {p.id, direction, nowMs});
                ++(direction == kCrossingIn ? entries_ : exits_);
            }
            track.state = c;
        }
        // A frame in the band, or back on the old side, clears the pending change: inside, band,
        // inside does not confirm.
        track.pending = c == track.state ? kUnknown : c;
        track.lastSeenMs = nowMs;
        if (track.state == kInside)
            ++inside_;
    });
    lastFrameMs_ = nowMs;
    return crossings;
}

} // namespace VextoraAnalytics
