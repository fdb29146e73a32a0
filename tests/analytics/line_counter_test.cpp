// Line crossings: the band, the segment's ends, duplicates, expiry and validity.
#include "analytics/line_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using VextoraAnalytics::Crossing;
using VextoraAnalytics::LineCounter;
using VextoraAnalytics::Point;
using VextoraAnalytics::TrackedPoint;

// Points are given as track id, x and y, in fractions of the picture with y growing downwards.
// Their order matters, since crossings are expected in the order of the points.
struct Frame {
    uint64_t ms;
    std::vector<TrackedPoint> points;
    std::string expected; // crossings of the frame as "id:IN id:OUT", in order
};

// Turns a frame's crossings into one string, empty when there are none, so a single comparison
// checks ids, directions, order and number.
std::string describe(const std::vector<Crossing>& crossings)
{
    std::string out;
    for (const Crossing& c : crossings) {
        if (!out.empty())
            out += ' ';
        out += std::to_string(c.trackId) + (c.direction == 0 ? ":IN" : ":OUT");
    }
    return out;
}

// One scenario played through a fresh counter; in and out are the totals after its last frame.
struct Walk {
    const char* name;
    Point first;
    Point second;
    std::vector<Frame> frames;
    uint64_t in;
    uint64_t out;
};

TEST(LineCounter, Walks)
{
    // A horizontal line from left to right: positive (IN) is below it.
    const Point left {0.0, 0.5};
    const Point right {1.0, 0.5};
    // The positions and times are chosen for the band of 0.015 and the expiry of 1000 ms set in
    // the loop below. For example, y = 0.486 and 0.514 lie 0.014 from the line and stay inside the
    // band, while 0.53 lies 0.03 away and confirms a side. In the expiry walks the empty frame at
    // 600 makes the track absent from the previous frame; from 100 to 1101 is 1001 ms and too
    // long, to 1100 is exactly 1000 and still kept.
    const std::vector<Walk> walks = {
        {"-0.05, +0.01, +0.03 counts IN on the third frame", left, right,
         {{100, {{1, 0.5, 0.45}}, ""}, {200, {{1, 0.5, 0.51}}, ""}, {300, {{1, 0.5, 0.53}}, "1:IN"}}, 1, 0},
        {"staying within the band counts nothing", left, right,
         {{100, {{1, 0.5, 0.49}}, ""},
          {200, {{1, 0.5, 0.51}}, ""},
          {300, {{1, 0.5, 0.486}}, ""},
          {400, {{1, 0.5, 0.514}}, ""}},
         0, 0},
        {"first seen at +0.2, then -0.2: OUT on the second frame", left, right,
         {{100, {{4, 0.5, 0.7}}, ""}, {200, {{4, 0.5, 0.3}}, "4:OUT"}}, 0, 1},
        {"back and forth counts each confirmed crossing", left, right,
         {{100, {{1, 0.5, 0.3}}, ""},
          {200, {{1, 0.5, 0.7}}, "1:IN"},
          {300, {{1, 0.5, 0.3}}, "1:OUT"},
          {400, {{1, 0.5, 0.7}}, "1:IN"}},
         2, 1},
        {"passing beyond an end of the segment counts nothing", {0.2, 0.5}, {0.8, 0.5},
         {{100, {{1, 0.9, 0.3}, {2, 0.5, 0.3}}, ""}, {200, {{1, 0.9, 0.7}, {2, 0.5, 0.7}}, "2:IN"}}, 1, 0},
        {"a cut just inside the end counts", {0.2, 0.5}, {0.8, 0.5},
         {{100, {{1, 0.7999, 0.3}}, ""}, {200, {{1, 0.7999, 0.7}}, "1:IN"}}, 1, 0},
        {"a second point with the same id in one frame is ignored", left, right,
         {{100, {{1, 0.5, 0.4}}, ""}, {200, {{1, 0.5, 0.6}, {1, 0.5, 0.4}}, "1:IN"}, {300, {{1, 0.5, 0.6}}, ""}}, 1,
         0},
        {"a frame not newer than the last one is ignored", left, right,
         {{100, {{1, 0.5, 0.4}}, ""}, {200, {{1, 0.5, 0.6}}, "1:IN"}, {200, {{1, 0.5, 0.4}}, ""},
          {150, {{1, 0.5, 0.4}}, ""}},
         1, 0},
        {"a track unseen for longer than the expiry starts again", left, right,
         {{100, {{1, 0.5, 0.4}}, ""}, {600, {}, ""}, {1101, {{1, 0.5, 0.6}}, ""}}, 0, 0},
        {"a track unseen for exactly the expiry is kept", left, right,
         {{100, {{1, 0.5, 0.4}}, ""}, {600, {}, ""}, {1100, {{1, 0.5, 0.6}}, "1:IN"}}, 1, 0},
        // A slow analysis spaces its frames beyond the expiry: the object did not vanish.
        {"a track seen in the previous frame is kept however long ago", left, right,
         {{100, {{1, 0.5, 0.4}}, ""}, {1500, {{1, 0.5, 0.6}}, "1:IN"}, {3000, {{1, 0.5, 0.4}}, "1:OUT"}}, 1, 1},
        {"points outside the picture are skipped", left, right,
         {{100, {{1, 0.5, 0.4}}, ""}, {200, {{1, 1.01, 0.6}}, ""}, {300, {{1, 0.5, 0.6}}, "1:IN"}}, 1, 0},
        {"a downward line: IN is to the screen's left", {0.5, 0.0}, {0.5, 1.0},
         {{100, {{1, 0.6, 0.5}, {2, 0.4, 0.5}}, ""}, {200, {{1, 0.4, 0.5}, {2, 0.6, 0.5}}, "1:IN 2:OUT"}}, 1, 1},
        {"two tracks count independently", left, right,
         {{100, {{1, 0.2, 0.4}, {2, 0.8, 0.6}}, ""}, {200, {{2, 0.8, 0.4}, {1, 0.2, 0.6}}, "2:OUT 1:IN"}}, 1, 1},
    };
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.name);
        // A new counter for each walk keeps tracks, totals and the last frame time of one from
        // reaching the next, whose times start at 100 again.
        LineCounter counter(walk.first, walk.second, 0.015, 1000);
        ASSERT_TRUE(counter.valid());
        for (const Frame& frame : walk.frames) {
            const auto crossings = counter.observeFrame(frame.ms, frame.points);
            EXPECT_EQ(describe(crossings), frame.expected) << "at " << frame.ms << " ms";
            // A crossing carries the time of the frame that confirmed it, not of the one where the
            // point first passed the line: in the first walk that is 300, although the point is
            // already across at 200.
            for (const Crossing& c : crossings)
                EXPECT_EQ(c.timestampMs, frame.ms);
        }
        EXPECT_EQ(counter.inCount(), walk.in);
        EXPECT_EQ(counter.outCount(), walk.out);
    }
}

// After the reset the track must be unknown, not merely old. Had its side been kept, the point at
// 0.4 would count as an OUT at once, and had the last time of 200 been kept, the frame at 50 would
// be ignored.
TEST(LineCounter, ResetForgetsTracksButKeepsCounts)
{
    LineCounter counter({0.0, 0.5}, {1.0, 0.5}, 0.015, 1000);
    counter.observeFrame(100, {{1, 0.5, 0.4}});
    counter.observeFrame(200, {{1, 0.5, 0.6}});
    ASSERT_EQ(counter.inCount(), 1U);
    counter.resetTracks();
    EXPECT_TRUE(counter.tracks().empty());
    EXPECT_FALSE(counter.lastFrameMs().has_value());
    EXPECT_EQ(counter.inCount(), 1U);
    // An earlier time is accepted again, and the track starts without a side.
    EXPECT_TRUE(counter.observeFrame(50, {{1, 0.5, 0.4}}).empty());
    // The frame at 50 only gave the track its side, above the line, so this one, below it, makes
    // the crossing.
    EXPECT_EQ(counter.observeFrame(60, {{1, 0.5, 0.6}}).size(), 1U);
}

TEST(LineCounter, Validity)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Point first;
        Point second;
        double hysteresis;
        uint64_t expiryMs;
        bool valid;
    };
    // The picture's edges, a hysteresis of zero and an expiry of 1 ms are still accepted.
    // Not-a-number has its own case because every ordering comparison with it is false, so a test
    // for values below zero alone would let it through.
    const Case cases[] = {
        {"plain", {0.1, 0.1}, {0.9, 0.9}, 0.015, 400, true},
        {"corners of the picture", {0.0, 0.0}, {1.0, 1.0}, 0.0, 1, true},
        {"an end point outside", {0.1, 0.1}, {1.01, 0.9}, 0.015, 400, false},
        {"a negative coordinate", {-0.1, 0.1}, {0.9, 0.9}, 0.015, 400, false},
        {"zero length", {0.3, 0.3}, {0.3, 0.3}, 0.015, 400, false},
        {"negative hysteresis", {0.1, 0.1}, {0.9, 0.9}, -0.001, 400, false},
        {"hysteresis not a number", {0.1, 0.1}, {0.9, 0.9}, nan, 400, false},
        {"no expiry", {0.1, 0.1}, {0.9, 0.9}, 0.015, 0, false},
    };
    for (const Case& c : cases) {
        LineCounter counter(c.first, c.second, c.hysteresis, c.expiryMs);
        EXPECT_EQ(counter.valid(), c.valid) << c.name;
        // An invalid counter takes no frames. A first sighting gives no crossing in a valid
        // counter either, so it is the unset last frame time that shows the frame was turned away.
        if (!c.valid) {
            EXPECT_TRUE(counter.observeFrame(100, {{1, 0.5, 0.5}}).empty()) << c.name;
            EXPECT_FALSE(counter.lastFrameMs().has_value()) << c.name;
        }
    }
}

} // namespace
