// The counting run: lanes, analysed frames, gaps and the report built from them.
#include "analytics/counting_run.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using VextoraAnalytics::AnalysisGap;
using VextoraAnalytics::CountingReport;
using VextoraAnalytics::CountingRun;
using VextoraAnalytics::CountingRunTally;
using VextoraAnalytics::CountingZone;
using VextoraAnalytics::Point;
using VextoraAnalytics::TrackedPoint;

constexpr uint64_t kStart = 10000;

std::string gapsText(const std::vector<AnalysisGap>& gaps)
{
    std::string out;
    for (const AnalysisGap& g : gaps)
        out += "[" + std::to_string(g.startOffsetMs) + "," + std::to_string(g.endOffsetMs) + "]";
    return out;
}

// One step on a run with maxGapMs 600 and one line lane: a frame at an offset, or an
// interruption from one offset to another; each with its expected result.
struct Step {
    enum Kind { Frame, Interrupt } kind;
    uint64_t from = 0;
    uint64_t to = 0;       // interruptions only
    bool accepted = true;  // frame counted as analysed / interruption recorded
};

struct GapCase {
    const char* name;
    std::vector<Step> steps;
    std::string gaps;
    uint64_t frames;
};

TEST(CountingRun, GapsAndInterruptions)
{
    const std::vector<GapCase> cases = {
        {"pause over the limit is a gap",
         {{Step::Frame, 0}, {Step::Frame, 500}, {Step::Frame, 1500}}, "[500,1500]", 3},
        {"a touching interruption merges",
         {{Step::Frame, 0}, {Step::Frame, 500}, {Step::Frame, 1500}, {Step::Interrupt, 1500, 3000}},
         "[500,3000]", 3},
        {"an interruption before the last frame is refused",
         {{Step::Frame, 0}, {Step::Frame, 500}, {Step::Frame, 1500}, {Step::Interrupt, 1000, 3000, false}},
         "[500,1500]", 3},
        {"a pause of exactly the limit is continuous",
         {{Step::Frame, 0}, {Step::Frame, 600}, {Step::Frame, 1200}}, "", 3},
        {"the first frame late after the start",
         {{Step::Frame, 601}}, "[0,601]", 1},
        // The pause is measured from the last analysed frame, so it covers the interruption.
        {"frames before the resume time are ignored",
         {{Step::Frame, 0}, {Step::Interrupt, 100, 2000}, {Step::Frame, 1999, 0, false}, {Step::Frame, 2000}},
         "[0,2000]", 2},
        {"a frame not after the last is ignored",
         {{Step::Frame, 100}, {Step::Frame, 100, 0, false}, {Step::Frame, 50, 0, false}}, "", 1},
        {"an empty or reversed interruption is refused",
         {{Step::Frame, 0}, {Step::Interrupt, 300, 300, false}, {Step::Interrupt, 400, 300, false}}, "", 1},
        {"an interruption starting before the resume time is refused",
         {{Step::Interrupt, 100, 200}, {Step::Interrupt, 150, 400, false}}, "[100,200]", 0},
        {"separate gaps stay apart",
         {{Step::Frame, 0}, {Step::Frame, 1000}, {Step::Frame, 1100}, {Step::Frame, 2000}},
         "[0,1000][1100,2000]", 4},
    };
    for (const GapCase& c : cases) {
        SCOPED_TRACE(c.name);
        CountingRun run(kStart, 600);
        ASSERT_TRUE(run.addLane("L", {0.5, 0}, {0.5, 1}, 0.015, 400));
        for (const Step& s : c.steps) {
            if (s.kind == Step::Frame) {
                const uint64_t before = run.analyzedFrames();
                run.observeFrame(kStart + s.from, {});
                EXPECT_EQ(run.analyzedFrames() - before, s.accepted ? 1U : 0U) << "frame " << s.from;
            } else {
                EXPECT_EQ(run.recordInterruption(kStart + s.from, kStart + s.to), s.accepted)
                    << "interruption " << s.from << "-" << s.to;
            }
        }
        EXPECT_EQ(gapsText(run.gaps()), c.gaps);
        EXPECT_EQ(run.analyzedFrames(), c.frames);
    }
}

TEST(CountingRun, ReportTrailingGap)
{
    struct Case {
        const char* name;
        std::vector<uint64_t> frames;  // offsets
        uint64_t end;                  // offset
        std::optional<std::string> gaps;
    };
    const std::vector<Case> cases = {
        {"at the last frame: no trailing gap", {0, 500}, 500, ""},
        {"maxGapMs after the last frame: none", {0, 500}, 1100, ""},
        {"maxGapMs + 1 after it: one", {0, 500}, 1101, "[500,1101]"},
        {"no frame at all: one gap to the end", {}, 300, "[0,300]"},
        {"no frame, ending at the start: no gap", {}, 0, ""},
        {"an end before the last frame: no report", {0, 500}, 499, std::nullopt},
        {"a trailing gap merges with a touching one", {0, 1000}, 1700, "[0,1700]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingRun run(kStart, 600);
        ASSERT_TRUE(run.addLane("L", {0.5, 0}, {0.5, 1}, 0.015, 400));
        for (uint64_t f : c.frames)
            run.observeFrame(kStart + f, {});
        const std::vector<AnalysisGap> before = run.gaps();
        const std::optional<CountingReport> report = run.report(kStart + c.end);
        ASSERT_EQ(report.has_value(), c.gaps.has_value());
        if (!report)
            continue;
        EXPECT_EQ(report->endOffsetMs, c.end);
        EXPECT_EQ(report->analyzedFrames, c.frames.size());
        EXPECT_EQ(gapsText(report->gaps), *c.gaps);
        // The run itself is not changed by a report.
        EXPECT_EQ(gapsText(run.gaps()), gapsText(before));
        // A tally copied out of the run makes the same report.
        const std::optional<CountingReport> fromTally = run.tally().report(kStart + c.end);
        ASSERT_TRUE(fromTally);
        EXPECT_EQ(fromTally->endOffsetMs, report->endOffsetMs);
        EXPECT_EQ(fromTally->analyzedFrames, report->analyzedFrames);
        EXPECT_EQ(gapsText(fromTally->gaps), *c.gaps);
        ASSERT_EQ(fromTally->lanes.size(), 1U);
        EXPECT_EQ(fromTally->lanes[0].name, "L");
    }
    // A report before the resume time is refused as well.
    CountingRun run(kStart, 600);
    ASSERT_TRUE(run.recordInterruption(kStart + 100, kStart + 900));
    EXPECT_FALSE(run.report(kStart + 800));
    EXPECT_TRUE(run.report(kStart + 900));
}

TEST(CountingRun, LanesAreAddedOnlyBeforeTheFirstFrame)
{
    struct Case {
        const char* name;
        bool observeFirst;
        const char* laneName;
        bool zone;
        bool valid;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"a line", false, "Door", false, true, true},
        {"a zone", false, "Hall", true, true, true},
        {"an empty name", false, "", false, true, false},
        {"a taken name", false, "Existing", true, true, false},
        {"the taken name differs in case", false, "existing", false, true, true},
        {"an invalid line", false, "Bad", false, false, false},
        {"an invalid zone", false, "Bad", true, false, false},
        {"after the first frame", true, "Late", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingRun run(kStart, 600);
        ASSERT_TRUE(run.addLane("Existing", {0, 0.5}, {1, 0.5}, 0.015, 400));
        if (c.observeFirst)
            run.observeFrame(kStart + 10, {});
        bool added;
        if (c.zone) {
            const CountingZone zone = c.valid ? CountingZone{0.2, 0.2, 0.8, 0.8} : CountingZone{0.5, 0.2, 0.51, 0.8};
            added = run.addZone(c.laneName, zone, 0.015, 400);
        } else {
            // An invalid line has no length.
            const Point second = c.valid ? Point{1, 0.7} : Point{0, 0.7};
            added = run.addLane(c.laneName, {0, 0.7}, second, 0.015, 400);
        }
        EXPECT_EQ(added, c.accepted);
        EXPECT_EQ(run.lanes().size(), c.accepted ? 2U : 1U);
    }
}

// Crossings of every lane come out tagged with the lane index, in lane order; a gap
// forgets the tracks (a walker seen on both sides of a long pause counts nothing), and
// the counts survive it.
TEST(CountingRun, LanesCountAndGapsForgetTracks)
{
    CountingRun run(kStart, 600);
    ASSERT_TRUE(run.addLane("Vertical", {0.5, 0}, {0.5, 1}, 0.015, 2000));
    ASSERT_TRUE(run.addZone("Right", {0.6, 0.2, 0.9, 0.8}, 0.015, 2000));
    const std::vector<std::vector<TrackedPoint>> walk = {
        {{7, 0.40, 0.5}}, {{7, 0.48, 0.5}}, {{7, 0.55, 0.5}}, {{7, 0.70, 0.5}}, {{7, 0.75, 0.5}}};
    std::vector<std::string> seen;
    uint64_t t = kStart;
    for (const auto& points : walk) {
        t += 100;
        for (const auto& lc : run.observeFrame(t, points))
            seen.push_back(std::to_string(lc.lane) + ":" + std::to_string(lc.crossing.direction) + "@" +
                           std::to_string(lc.crossing.timestampMs - kStart));
    }
    // Drawn downwards, the line's positive side is on the left: x growing past 0.5 is OUT
    // at 300. The zone's first confirmed place (outside, at 200) only sets its state; the
    // entry seen at 400 is confirmed at 500.
    EXPECT_EQ(seen, (std::vector<std::string>{"0:1@300", "1:0@500"}));

    // Back over the line after a long pause: the track was forgotten, nothing counts.
    EXPECT_TRUE(run.observeFrame(t + 1000, {{7, 0.40, 0.5}}).empty());
    EXPECT_TRUE(run.observeFrame(t + 1100, {{7, 0.30, 0.5}}).empty());
    const auto report = run.report(t + 1100);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->lanes.size(), 2U);
    EXPECT_EQ(report->lanes[0].name, "Vertical");
    EXPECT_EQ(report->lanes[0].in, 0U);
    EXPECT_EQ(report->lanes[0].out, 1U);
    EXPECT_EQ(report->lanes[1].name, "Right");
    EXPECT_EQ(report->lanes[1].in, 1U);
    EXPECT_EQ(report->lanes[1].out, 0U);
    EXPECT_EQ(gapsText(report->gaps), "[500,1500]");
    EXPECT_EQ(report->analyzedFrames, 7U);
}

TEST(CountingRun, ResetTracksKeepsCountsAndClearsInside)
{
    CountingRun run(kStart, 600);
    ASSERT_TRUE(run.addZone("Z", {0.2, 0.2, 0.8, 0.8}, 0.015, 2000));
    run.observeFrame(kStart + 100, {{1, 0.5, 0.5}});
    run.observeFrame(kStart + 200, {{1, 0.5, 0.5}});
    const auto& zone = std::get<VextoraAnalytics::ZoneCounter>(run.lanes()[0].counter);
    EXPECT_EQ(zone.inside(), 1U);
    run.resetTracks();
    EXPECT_EQ(zone.inside(), 0U);
    EXPECT_TRUE(zone.tracks().empty());
    EXPECT_FALSE(zone.lastFrameMs());
    // The run's own last frame stays: the next frame must still be newer.
    run.observeFrame(kStart + 200, {{1, 0.5, 0.5}});
    EXPECT_EQ(run.analyzedFrames(), 2U);
}

} // namespace

// A tally is the run at the moment it was taken: later frames, crossings and gaps
// change the run, not the tally, and it refuses an end before its own last frame.
TEST(CountingRun, ATallyKeepsItsMoment)
{
    CountingRun run(kStart, 600);
    ASSERT_TRUE(run.addLane("Door", {0.5, 0}, {0.5, 1}, 0.015, 2000));
    run.observeFrame(kStart + 100, {{3, 0.40, 0.5}});
    const CountingRunTally early = run.tally();
    run.observeFrame(kStart + 200, {{3, 0.48, 0.5}});
    ASSERT_EQ(run.observeFrame(kStart + 300, {{3, 0.60, 0.5}}).size(), 1U);
    run.observeFrame(kStart + 1300, {});
    const auto now = run.report(kStart + 1300);
    const auto then = early.report(kStart + 1300);
    ASSERT_TRUE(now);
    ASSERT_TRUE(then);
    EXPECT_EQ(now->lanes[0].out, 1U);
    EXPECT_EQ(now->analyzedFrames, 4U);
    EXPECT_EQ(gapsText(now->gaps), "[300,1300]");
    EXPECT_EQ(then->lanes[0].out, 0U);
    EXPECT_EQ(then->analyzedFrames, 1U);
    // From its own last frame the whole time to the end is without analysis.
    EXPECT_EQ(gapsText(then->gaps), "[100,1300]");
    EXPECT_FALSE(early.report(kStart + 99));
    EXPECT_TRUE(early.report(kStart + 100));
}
