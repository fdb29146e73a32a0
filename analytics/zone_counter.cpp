// Zone entries and exits, each confirmed by two consecutive frames on the same side.
#include "analytics/zone_counter.h"

#include <cmath>

namespace VextoraAnalytics {

namespace {

bool unit(double v)
{
    return v >= 0.0 && v <= 1.0;
}

} // namespace

ZoneCounter::ZoneCounter(CountingZone zone, double margin, uint64_t expiryMs)
    : zone_(zone), margin_(margin), expiryMs_(expiryMs),
      valid_(unit(zone.left) && unit(zone.top) && unit(zone.right) && unit(zone.bottom) && std::isfinite(margin)
             && margin >= 0.0 && zone.right - zone.left > 2 * margin && zone.bottom - zone.top > 2 * margin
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
    if (zone_.left + margin_ < x && x < zone_.right - margin_ && zone_.top + margin_ < y && y < zone_.bottom - margin_)
        return kInside;
    if (x < zone_.left - margin_ || x > zone_.right + margin_ || y < zone_.top - margin_ || y > zone_.bottom + margin_)
        return kOutside;
    return kUnknown;
}

std::vector<Crossing> ZoneCounter::observeFrame(uint64_t nowMs, const std::vector<TrackedPoint>& points)
{
    std::vector<Crossing> crossings;
    if (!valid_ || (lastFrameMs_ && nowMs <= *lastFrameMs_))
        return crossings;
    inside_ = 0;
    for (auto it = tracks_.begin(); it != tracks_.end();) {
        if (nowMs - it->second.lastSeenMs > expiryMs_)
            it = tracks_.erase(it);
        else
            ++it;
    }

    for (const TrackedPoint& p : points) {
        if (!unit(p.x) || !unit(p.y))
            continue;
        auto [it, created] = tracks_.try_emplace(p.id);
        Track& track = it->second;
        if (!created && track.lastSeenMs == nowMs)
            continue; // the same id twice in one frame
        const int32_t c = classify(p.x, p.y);
        // lastSeenMs still holds the track's previous frame here: the confirmation asks
        // whether that was the counter's previous frame, so it is only moved below.
        const bool seenLastFrame = lastFrameMs_ && *lastFrameMs_ == track.lastSeenMs;
        if (c != kUnknown && !created && c != track.state && track.pending == c && seenLastFrame) {
            if (track.state != kUnknown) {
                const int32_t direction = c == kInside ? kCrossingIn : kCrossingOut;
                crossings.push_back(Crossing {p.id, direction, nowMs});
                ++(direction == kCrossingIn ? entries_ : exits_);
            }
            track.state = c;
        }
        track.pending = c == track.state ? kUnknown : c;
        track.lastSeenMs = nowMs;
        if (track.state == kInside)
            ++inside_;
    }
    lastFrameMs_ = nowMs;
    return crossings;
}

} // namespace VextoraAnalytics
