// Tracker and counters together on synthetic walkers: a tenth of the boxes dropped and
// every edge jittered by up to 2 % of the picture, yet exact counts and one id per walker.
#include "analytics/line_counter.h"
#include "analytics/native_byte_tracker.h"
#include "analytics/zone_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace {

using namespace VextoraAnalytics;

// Deterministic on every platform (std distributions are not).
class SplitMix {
public:
    explicit SplitMix(uint64_t seed) : state_(seed) {}
    double unit()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) / static_cast<double>(1ULL << 53);
    }

private:
    uint64_t state_;
};

struct Walker {
    int firstFrame;
    double startX;
    double speed;   // picture widths per frame, signed
    double row;     // centre y
    double turnX;   // turns back here (NaN: walks on)
    int lastFrame;  // leaves after this frame
};

constexpr double kWidth = 0.08;
constexpr double kHeight = 0.14;

// Centre x of a walker in a frame, or NaN when it is not in the picture.
double walkerX(const Walker& w, int frame)
{
    if (frame < w.firstFrame || frame > w.lastFrame)
        return NAN;
    double x = w.startX + w.speed * (frame - w.firstFrame);
    if (!std::isnan(w.turnX) && (w.speed > 0 ? x > w.turnX : x < w.turnX))
        x = 2 * w.turnX - x;
    if (x - kWidth / 2 < 0.0 || x + kWidth / 2 > 1.0)
        return NAN;
    return x;
}

TEST(TrackedCounting, WalkersWithDroppedAndJitteredBoxes)
{
    const std::vector<Walker> walkers = {
        {1, 0.06, 0.015, 0.15, NAN, 70},  // right: OUT, through the zone
        {5, 0.94, -0.015, 0.38, NAN, 70}, // left: IN, through the zone
        {10, 0.06, 0.015, 0.62, 0.72, 110}, // right, turns inside the zone: OUT then IN
        {20, 0.06, 0.012, 0.85, NAN, 45}, // stops short of the line
    };
    // The line runs downward through the middle: IN is to the screen's left.
    const Point lineTop {0.5, 0.05};
    const Point lineBottom {0.5, 0.95};
    const CountingZone zone {0.6, 0.02, 0.85, 0.98};

    for (uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        SplitMix rng(seed);
        NativeByteTracker tracker(10, 0U);
        LineCounter line(lineTop, lineBottom, 0.015, 400);
        ZoneCounter zoneCounter(zone, 0.015, 400);
        std::map<size_t, std::set<uint64_t>> idsOfWalker;
        std::set<uint64_t> allIds;
        size_t dropped = 0;
        size_t shown = 0;

        for (int frame = 1; frame <= 120; ++frame) {
            std::vector<ObjectDetection> detections;
            std::vector<size_t> owner;
            for (size_t k = 0; k < walkers.size(); ++k) {
                const double x = walkerX(walkers[k], frame);
                if (std::isnan(x))
                    continue;
                ++shown;
                if (rng.unit() < 0.10) {
                    ++dropped;
                    continue;
                }
                auto jitter = [&] { return (rng.unit() * 2 - 1) * 0.02; };
                ObjectDetection d;
                d.left = std::max(0.0, x - kWidth / 2 + jitter());
                d.right = std::min(1.0, x + kWidth / 2 + jitter());
                d.top = walkers[k].row - kHeight / 2 + jitter();
                d.bottom = walkers[k].row + kHeight / 2 + jitter();
                d.classId = 0;
                // Each walker wears its own colour, measured clean (nobody overlaps).
                d.appearance.bins[k] = 1.0F;
                d.appearance.valid = true;
                d.appearance.isolated = true;
                d.score = static_cast<float>(0.6 + 0.35 * rng.unit());
                detections.push_back(d);
                owner.push_back(k);
            }
            const uint64_t ms = static_cast<uint64_t>(frame) * 100;
            std::vector<TrackedPoint> points;
            for (const TrackedDetection& t : tracker.update(detections, ms)) {
                const ObjectDetection& b = t.detection;
                const double cx = (b.left + b.right) / 2;
                const double cy = (b.top + b.bottom) / 2;
                points.push_back({t.trackId, cx, cy});
                // The walker is the one whose row the box sits on.
                size_t nearest = 0;
                for (size_t k = 1; k < walkers.size(); ++k)
                    if (std::abs(walkers[k].row - cy) < std::abs(walkers[nearest].row - cy))
                        nearest = k;
                idsOfWalker[nearest].insert(t.trackId);
                allIds.insert(t.trackId);
            }
            line.observeFrame(ms, points);
            zoneCounter.observeFrame(ms, points);
        }

        EXPECT_GE(dropped, shown / 20) << "the run dropped too few boxes to mean anything";
        EXPECT_EQ(line.inCount(), 2U);
        EXPECT_EQ(line.outCount(), 2U);
        EXPECT_EQ(zoneCounter.entries(), 3U);
        EXPECT_EQ(zoneCounter.exits(), 3U);
        ASSERT_EQ(idsOfWalker.size(), walkers.size());
        for (const auto& [walker, ids] : idsOfWalker)
            EXPECT_EQ(ids.size(), 1U) << "walker " << walker;
        EXPECT_EQ(allIds.size(), walkers.size());
    }
}

} // namespace
