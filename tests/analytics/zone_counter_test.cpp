// Zone entries and exits: confirmation over consecutive frames, the band, expiry, validity.
#include "analytics/zone_counter.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using VextoraAnalytics::CountingZone;
using VextoraAnalytics::Crossing;
using VextoraAnalytics::TrackedPoint;
using VextoraAnalytics::ZoneCounter;

// Covers 0.3 to 0.7 on both axes, in fractions of the picture, so every edge is well clear of the
// picture's border and the 0.015 margin fits on both sides.
const CountingZone kZone {0.3, 0.3, 0.7, 0.7};
const TrackedPoint kIn {1, 0.5, 0.5};
const TrackedPoint kOut {1, 0.1, 0.5};
// At x 0.71 the point is 0.01 past the edge at 0.7, less than the margin, so it counts as neither
// in nor out: a confirmed state stays, but a pending change starts over.
const TrackedPoint kBand {1, 0.71, 0.5}; // within 0.015 of the right edge
// Has another id, so a frame holding only this point is one in which track 1 is missing.
const TrackedPoint kOther {9, 0.9, 0.9};

// One step of a pass: the points fed at a time, then the crossings and the inside count expected
// right after it.
struct Frame {
    uint64_t ms;
    std::vector<TrackedPoint> points;
    std::string expected; // "id:ENTRY id:EXIT"
    uint64_t inside;
};

// Flattens crossings to text in the order reported, so one string comparison checks ids,
// directions, order and count; no crossings give an empty string.
std::string describe(const std::vector<Crossing>& crossings)
{
    std::string out;
    for (const Crossing& c : crossings) {
        if (!out.empty())
            out += ' ';
        // Direction 0 is an entry; any other value prints as an exit.
        out += std::to_string(c.trackId) + (c.direction == 0 ? ":ENTRY" : ":EXIT");
    }
    return out;
}

TEST(ZoneCounter, Passes)
{
    struct Pass {
        const char* name;
        std::vector<Frame> frames;
        uint64_t entries;
        uint64_t exits;
    };
    // A change needs two consecutive sightings. In the expiry pass track 1 is last seen at 200 and
    // returns at 1201, a gap of 1001 ms against an expiry of 1000, so its old inside state is gone
    // and no exit is counted. In the last pass the gap is 1300 ms, but no frame came between, so
    // the state survives.
    const std::vector<Pass> passes = {
        {"inside for one frame, then gone: nothing", {{100, {kIn}, "", 0}, {200, {}, "", 0}, {300, {}, "", 0}}, 0,
         0},
        {"inside twice sets the state without counting; outside twice counts one exit",
         {{100, {kIn}, "", 0}, {200, {kIn}, "", 1}, {300, {kOut}, "", 1}, {400, {kOut}, "1:EXIT", 0}}, 0, 1},
        {"a walk through the zone counts an entry and an exit",
         {{100, {kOut}, "", 0},
          {200, {kOut}, "", 0},
          {300, {kIn}, "", 0},
          {400, {kIn}, "1:ENTRY", 1},
          {500, {kIn}, "", 1},
          {600, {kOut}, "", 1},
          {700, {kOut}, "1:EXIT", 0}},
         1, 1},
        {"a skipped frame between two outside positions: confirmed on the next consecutive one",
         {{100, {kIn}, "", 0},
          {200, {kIn}, "", 1},
          {300, {kOut}, "", 1},
          {400, {kOther}, "", 0},
          {500, {kOut}, "", 1},
          {600, {kOut}, "1:EXIT", 0}},
         0, 1},
        {"a band position clears a pending change",
         {{100, {kIn}, "", 0},
          {200, {kIn}, "", 1},
          {300, {kOut}, "", 1},
          {400, {kBand}, "", 1},
          {500, {kOut}, "", 1},
          {600, {kOut}, "1:EXIT", 0}},
         0, 1},
        {"a second point with the same id in one frame is ignored",
         {{100, {kOut}, "", 0}, {200, {kOut}, "", 0}, {300, {kIn, kOut}, "", 0}, {400, {kIn}, "1:ENTRY", 1}}, 1, 0},
        {"a frame not newer than the last one is ignored",
         {{100, {kIn}, "", 0}, {200, {kIn}, "", 1}, {300, {kOut}, "", 1}, {300, {kOut}, "", 1}, {400, {kIn}, "", 1}},
         0, 0},
        {"a track unseen for longer than the expiry starts unknown",
         {{100, {kIn}, "", 0}, {200, {kIn}, "", 1}, {700, {}, "", 0}, {1201, {kOut}, "", 0}, {1300, {kOut}, "", 0}},
         0, 0},
        {"a track seen in the previous frame is kept however long ago",
         {{100, {kIn}, "", 0}, {200, {kIn}, "", 1}, {1500, {kOut}, "", 1}, {3000, {kOut}, "1:EXIT", 0}}, 0, 1},
    };
    for (const Pass& pass : passes) {
        SCOPED_TRACE(pass.name);
        // A new counter for each pass, so neither track states nor totals carry over.
        ZoneCounter counter(kZone, 0.015, 1000);
        ASSERT_TRUE(counter.valid());
        for (const Frame& frame : pass.frames) {
            // Must run before the inside check, which reads the state this frame leaves behind.
            EXPECT_EQ(describe(counter.observeFrame(frame.ms, frame.points)), frame.expected) << "at " << frame.ms;
            EXPECT_EQ(counter.inside(), frame.inside) << "inside at " << frame.ms;
        }
        EXPECT_EQ(counter.entries(), pass.entries);
        EXPECT_EQ(counter.exits(), pass.exits);
    }
}

TEST(ZoneCounter, ResetForgetsTracksAndInsideButKeepsCounts)
{
    ZoneCounter counter(kZone, 0.015, 1000);
    // Two outside frames settle the state first; without them the inside frames would only set it
    // and count no entry.
    for (uint64_t ms : {100, 200})
        counter.observeFrame(ms, {kOut});
    for (uint64_t ms : {300, 400})
        counter.observeFrame(ms, {kIn});
    // Makes sure there is something to forget, or the zero after the reset would prove nothing.
    ASSERT_EQ(counter.entries(), 1U);
    ASSERT_EQ(counter.inside(), 1U);
    counter.resetTracks();
    EXPECT_EQ(counter.inside(), 0U);
    EXPECT_TRUE(counter.tracks().empty());
    EXPECT_FALSE(counter.lastFrameMs().has_value());
    EXPECT_EQ(counter.entries(), 1U);
}

TEST(ZoneCounter, Validity)
{
    // Every ordered comparison with NaN is false, so a plain test for a negative margin would not
    // catch it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        CountingZone zone;
        double margin;
        uint64_t expiryMs;
        bool valid;
    };
    // The narrow and low zones measure 0.02 across, less than the two margins of 0.015 together
    // (0.03). The whole picture passes because edges at exactly 0 and 1, a zero margin and an
    // expiry of 1 ms are all allowed.
    const Case cases[] = {
        {"plain", kZone, 0.015, 400, true},
        {"whole picture", {0, 0, 1, 1}, 0.0, 1, true},
        {"an edge outside", {0.3, 0.3, 1.2, 0.7}, 0.015, 400, false},
        {"narrower than both margins", {0.3, 0.3, 0.32, 0.7}, 0.015, 400, false},
        {"lower than both margins", {0.3, 0.3, 0.7, 0.32}, 0.015, 400, false},
        {"left of right reversed", {0.7, 0.3, 0.3, 0.7}, 0.015, 400, false},
        {"negative margin", kZone, -0.01, 400, false},
        {"margin not a number", kZone, nan, 400, false},
        {"no expiry", kZone, 0.015, 0, false},
    };
    for (const Case& c : cases) {
        ZoneCounter counter(c.zone, c.margin, c.expiryMs);
        EXPECT_EQ(counter.valid(), c.valid) << c.name;
    }
}

} // namespace
