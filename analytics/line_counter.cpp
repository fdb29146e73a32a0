// Line crossing with hysteresis: side changes are only counted when they happen within
// the segment and are confirmed beyond the band.
#include "analytics/line_counter.h"

#include "analytics/counting_tracks.h"

#include <cmath>

namespace VextoraAnalytics {

namespace {

// signedDistance divides by the length, so a segment shorter than this makes the counter invalid.
constexpr double kMinLength = 1e-9;
// Tolerances at the segment's ends for the crossing point's position along the line.
constexpr double kAlongLow = -1e-9;
constexpr double kAlongHigh = 1.000000001;

int32_t sign(double v)
{
    return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0);
}

} // namespace

// Bad arguments do not throw; they clear valid_, and observeFrame then ignores every frame, so the
// division by length_ is not reached from there.
LineCounter::LineCounter(Point first, Point second, double hysteresis, uint64_t expiryMs)
    : start_(first), delta_ {second.x - first.x, second.y - first.y}, length_(std::hypot(delta_.x, delta_.y)),
      hysteresis_(hysteresis), expiryMs_(expiryMs),
      valid_(inUnitRange(first.x) && inUnitRange(first.y) && inUnitRange(second.x) && inUnitRange(second.y)
             && length_ > kMinLength && std::isfinite(hysteresis) && hysteresis >= 0.0 && expiryMs != 0)
{
}

double LineCounter::signedDistance(double x, double y) const
{
    // Cross product over length. For a line from (0.5, 0) to (0.5, 1), the point (0.4, 0.5) gives
    // 0.1, the IN side.
    return (delta_.x * (y - start_.y) - (x - start_.x) * delta_.y) / length_;
}

void LineCounter::resetTracks()
{
    tracks_.clear();
    // With the last time gone, the next frame is accepted whatever its time.
    lastFrameMs_.reset();
}

std::vector<Crossing> LineCounter::observeFrame(uint64_t nowMs, const std::vector<TrackedPoint>& points)
{
    std::vector<Crossing> crossings;
    if (!countsFrame(valid_, lastFrameMs_, nowMs))
        return crossings;
    // Kept before the overwrite, because the expiry step spares tracks last seen in that frame.
    const std::optional<uint64_t> previousFrameMs = lastFrameMs_;
    lastFrameMs_ = nowMs;

    visitTrackedPoints(tracks_, previousFrameMs, nowMs, expiryMs_, points, [&](const TrackedPoint& p, Track& track, bool) {
        track.lastSeenMs = nowMs;

        const double t = signedDistance(p.x, p.y);
        const int32_t v = sign(t);
        // A point exactly on the line keeps its old side, so touching the line is not yet a
        // change.
        if (v != 0) {
            if (track.side != 0 && v != track.side) {
                // Where did the path between the two positions cut the line?
                const double c = track.lastDistance / (track.lastDistance - t);
                // c is the share of the path before the cut: distances -0.02 and then 0.03 give
                // -0.02 / -0.05 = 0.4.
                const double qx = track.lastX + c * (p.x - track.lastX);
                const double qy = track.lastY + c * (p.y - track.lastY);
                const double u = ((qx - start_.x) * delta_.x + (qy - start_.y) * delta_.y) / (length_ * length_);
                // u is 0 at the first end and 1 at the second. A cut outside that range also
                // clears an earlier mark, so passing around an end is not counted.
                track.crossedSide = (u >= kAlongLow && u <= kAlongHigh) ? v : 0;
            }
            track.side = v;
        }
        track.lastX = p.x;
        track.lastY = p.y;
        track.lastDistance = t;

        const int32_t a = t > hysteresis_ ? 1 : (t < -hysteresis_ ? -1 : 0);
        if (a != 0) {
            // With a band of 0.01, distances -0.02, 0.005 and 0.02 count one IN: the second sets
            // crossedSide, the third confirms it. A new track has no confirmed side, so its first
            // position beyond the band counts nothing.
            if (track.confirmedSide != 0 && a != track.confirmedSide && track.crossedSide == a) {
                const int32_t direction = t > hysteresis_ ? kCrossingIn : kCrossingOut;
                crossings.push_back(Crossing {p.id, direction, nowMs});
                ++(direction == kCrossingIn ? inCount_ : outCount_);
            }
            track.confirmedSide = a;
            track.crossedSide = 0;
        }
    });
    return crossings;
}

} // namespace VextoraAnalytics
