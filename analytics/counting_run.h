// A counting run: named lanes (one line or zone counter each), the analysed frames,
// the intervals without analysis, and the report built from them.
#pragma once

#include "analytics/counting_geometry.h"
#include "analytics/counting_records.h"
#include "analytics/line_counter.h"
#include "analytics/zone_counter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace VextoraAnalytics {

// What a run's report is made of, copied out of the run in one piece: the totals, the
// gaps and the times, without the counters' track state. Cheap to copy once a frame,
// so a report can be made while the run itself is busy with the next frame.
struct CountingRunTally {
    uint64_t startMs = 0;
    uint64_t maxGapMs = 0;
    uint64_t resumeMs = 0;
    uint64_t analyzedFrames = 0;
    std::optional<uint64_t> lastFrameMs;
    std::vector<LaneTotal> lanes;   // in lane order
    std::vector<AnalysisGap> gaps;  // ascending, disjoint

    // The counts at endMs; nothing for an end before the last frame or the resume time.
    std::optional<CountingReport> report(uint64_t endMs) const;
};

class CountingRun {
public:
    struct Lane {
        std::string name;
        std::variant<LineCounter, ZoneCounter> counter;
    };

    // Times are steady-clock milliseconds. maxGapMs is the longest interval between two
    // analysed frames that still counts as continuous analysis.
    CountingRun(uint64_t startMs, uint64_t maxGapMs);

    // Lanes are added before the first observed frame; false (nothing added) for an
    // empty or taken name, an invalid counter, or a run that has already observed a frame.
    bool addLane(const std::string& name, Point first, Point second, double hysteresis, uint64_t expiryMs);
    bool addZone(const std::string& name, CountingZone zone, double margin, uint64_t expiryMs);
    template <typename Counter>
    bool addCounter(const std::string& name, Counter counter);

    // The points of one frame through every lane; frames before the resume time or not
    // after the last one count nothing. A pause longer than maxGapMs becomes a gap.
    std::vector<LaneCrossing> observeFrame(uint64_t nowMs, const std::vector<TrackedPoint>& points);
    // Analysis stopped at fromMs and resumes at toMs: a gap, and the tracks are forgotten.
    bool recordInterruption(uint64_t fromMs, uint64_t toMs);
    // The counts at endMs; nothing for an end before the last frame or the resume time.
    std::optional<CountingReport> report(uint64_t endMs) const;
    // The run's totals, gaps and times as they stand now.
    CountingRunTally tally() const;
    // Forgets the track state of every lane; the counts stay.
    void resetTracks();

    uint64_t startMs() const { return startMs_; }
    uint64_t maxGapMs() const { return maxGapMs_; }
    uint64_t resumeMs() const { return resumeMs_; }
    uint64_t analyzedFrames() const { return analyzedFrames_; }
    std::optional<uint64_t> lastFrameMs() const { return lastFrameMs_; }
    const std::vector<Lane>& lanes() const { return lanes_; }
    const std::vector<AnalysisGap>& gaps() const { return gaps_; }

private:
    uint64_t startMs_;
    uint64_t maxGapMs_;
    uint64_t resumeMs_;
    uint64_t analyzedFrames_ = 0;
    std::optional<uint64_t> lastFrameMs_;
    std::vector<Lane> lanes_;
    std::vector<AnalysisGap> gaps_;
};

template <typename Counter>
bool CountingRun::addCounter(const std::string& name, Counter counter)
{
    if (lastFrameMs_ || name.empty() || !counter.valid())
        return false;
    for (const Lane& lane : lanes_) {
        if (lane.name == name)
            return false;
    }
    lanes_.push_back(Lane{name, std::move(counter)});
    return true;
}

} // namespace VextoraAnalytics
