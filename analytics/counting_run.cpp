/*
 * Runs all lanes and zones of a count over one stream of timed frames and keeps track of the time
 * that was not analysed. Each accepted frame first settles whether a gap lies before it and then
 * goes to every counter. Interruptions reported from outside enter the same gap list and move the
 * time from which frames are accepted again. A report is made from a tally, a copy of the totals
 * and times that no longer depends on the counters.
 */
#include "analytics/counting_run.h"

#include <algorithm>

namespace VextoraAnalytics {

namespace {

// Merges [s, e] into gaps kept ascending and disjoint: every gap from the back that
// reaches s (or later) is absorbed.
void mergeGap(std::vector<AnalysisGap>& gaps, uint64_t s, uint64_t e)
{
    // Intervals that only touch are joined too: [8, 12] and a new [12, 20] become [8, 20].
    while (!gaps.empty() && gaps.back().endOffsetMs >= s) {
        s = std::min(s, gaps.back().startOffsetMs);
        e = std::max(e, gaps.back().endOffsetMs);
        gaps.pop_back();
    }
    gaps.push_back(AnalysisGap{s, e});
}

} // namespace

CountingRun::CountingRun(uint64_t startMs, uint64_t maxGapMs)
    : startMs_(startMs), maxGapMs_(maxGapMs), resumeMs_(startMs)
{
}

bool CountingRun::addLane(const std::string& name, Point first, Point second, double hysteresis, uint64_t expiryMs)
{
    return addCounter(name, LineCounter(first, second, hysteresis, expiryMs));
}

bool CountingRun::addZone(const std::string& name, CountingZone zone, double margin, uint64_t expiryMs)
{
    return addCounter(name, ZoneCounter(zone, margin, expiryMs));
}

std::vector<LaneCrossing> CountingRun::observeFrame(uint64_t nowMs, const std::vector<TrackedPoint>& points)
{
    // Late, repeated or out-of-order frames are ignored entirely and do not count as analysed.
    if (nowMs < resumeMs_ || (lastFrameMs_ && nowMs <= *lastFrameMs_))
        return {};
    // The first frame is measured from the run start, so a late beginning is recorded as a gap.
    const uint64_t prev = lastFrameMs_.value_or(startMs_);
    // nowMs >= resumeMs >= startMs, and nowMs > lastFrameMs: no wrap below.
    if (nowMs - prev > maxGapMs_) {
        // After an interruption prev is still the last frame. With a start of 0, a limit of 2000,
        // a last frame at 1000 and an interruption from 1500 to 4000, a frame at 4100 records
        // [1000, 4100], which absorbs the shorter gap.
        mergeGap(gaps_, prev - startMs_, nowMs - startMs_);
        // The reset must come before the counters receive this frame's points.
        resetTracks();
    }
    lastFrameMs_ = nowMs;
    ++analyzedFrames_;
    std::vector<LaneCrossing> out;
    for (size_t i = 0; i < lanes_.size(); ++i) {
        const std::vector<Crossing> crossings =
            std::visit([&](auto& counter) { return counter.observeFrame(nowMs, points); }, lanes_[i].counter);
        for (const Crossing& c : crossings)
            out.push_back(LaneCrossing{i, c});
    }
    return out;
}

bool CountingRun::recordInterruption(uint64_t fromMs, uint64_t toMs)
{
    // Empty intervals and those reaching back before the last frame or the previous resume time
    // are refused, which keeps the gaps in ascending order.
    if (fromMs >= toMs || fromMs < resumeMs_ || (lastFrameMs_ && fromMs < *lastFrameMs_))
        return false;
    mergeGap(gaps_, fromMs - startMs_, toMs - startMs_);
    resumeMs_ = toMs;
    resetTracks();
    return true;
}

std::optional<CountingReport> CountingRunTally::report(uint64_t endMs) const
{
    const uint64_t last = lastFrameMs.value_or(startMs);
    if (endMs < last || endMs < resumeMs)
        return std::nullopt;
    CountingReport out;
    out.endOffsetMs = endMs - startMs;
    out.analyzedFrames = analyzedFrames;
    out.gaps = gaps;
    out.lanes = lanes;
    // The stretch after the last frame becomes a gap only beyond the limit, but a run without
    // frames is a gap from start to end, however short. It goes into the report's copy, so later
    // reports can use another end.
    if (endMs > last && (!lastFrameMs || endMs - last > maxGapMs))
        mergeGap(out.gaps, last - startMs, endMs - startMs);
    return out;
}

CountingRunTally CountingRun::tally() const
{
    CountingRunTally out;
    out.startMs = startMs_;
    out.maxGapMs = maxGapMs_;
    out.resumeMs = resumeMs_;
    out.analyzedFrames = analyzedFrames_;
    out.lastFrameMs = lastFrameMs_;
    out.gaps = gaps_;
    out.lanes.reserve(lanes_.size());
    for (const Lane& lane : lanes_) {
        LaneTotal total;
        total.name = lane.name;
        if (const auto* line = std::get_if<LineCounter>(&lane.counter)) {
            total.in = line->inCount();
            total.out = line->outCount();
        } else {
            // A further counter type would pass through std::visit elsewhere but throw
            // std::bad_variant_access here.
            const auto& zone = std::get<ZoneCounter>(lane.counter);
            total.in = zone.entries();
            total.out = zone.exits();
        }
        out.lanes.push_back(std::move(total));
    }
    return out;
}

std::optional<CountingReport> CountingRun::report(uint64_t endMs) const
{
    const uint64_t last = lastFrameMs_.value_or(startMs_);
    // The tally repeats these checks; made here first, they refuse a bad end before the lanes and
    // gaps are copied.
    if (endMs < last || endMs < resumeMs_)
        return std::nullopt;
    return tally().report(endMs);
}

void CountingRun::resetTracks()
{
    for (Lane& lane : lanes_)
        std::visit([](auto& counter) { counter.resetTracks(); }, lane.counter);
}

} // namespace VextoraAnalytics
