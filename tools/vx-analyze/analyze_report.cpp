/*
 * Turns a detection, a track or a crossing into one tab-separated line, and a finished run into
 * its closing summary. The functions build strings and leave the printing to the caller; the
 * one-event lines come without a newline, while the closing text carries its own. A crossing holds
 * a lane index, so it is formatted with the run that produced it, which supplies the lane's name
 * and whether it is a zone or a line.
 */
#include "tools/vx-analyze/analyze_report.h"

#include <cstdio>
#include <variant>

using namespace VextoraAnalytics;

namespace {

std::string box(double l, double t, double r, double b)
{
    // Rounded to four decimals, so 0.123456 prints as 0.1235; snprintf cuts off a longer text
    // instead of writing past the buffer.
    char text[96];
    std::snprintf(text, sizeof(text), "%.4f,%.4f,%.4f,%.4f", l, t, r, b);
    return text;
}

std::string score(float s)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f", static_cast<double>(s));
    return text;
}

} // namespace

std::string detectionLine(uint64_t ms, const ObjectDetection& d)
{
    return "detection\t" + std::to_string(ms) + "\t" + std::to_string(d.classId) + "\t" + score(d.score) + "\t" +
           box(d.left, d.top, d.right, d.bottom);
}

std::string trackLine(uint64_t ms, const TrackedDetection& t)
{
    const ObjectDetection& d = t.detection;
    return "track\t" + std::to_string(ms) + "\t" + std::to_string(t.trackId) + "\t" + std::to_string(d.classId) +
           "\t" + score(d.score) + "\t" + box(d.left, d.top, d.right, d.bottom);
}

std::string crossingLine(const CountingRun& run, const LaneCrossing& c)
{
    // at() throws for an index the run does not have, so the crossing must come from this same
    // run.
    const CountingRun::Lane& lane = run.lanes().at(c.lane);
    const bool zone = std::holds_alternative<ZoneCounter>(lane.counter);
    const bool in = c.crossing.direction == kCrossingIn;
    const char* what = zone ? (in ? "ENTRY" : "EXIT") : (in ? "IN" : "OUT");
    return "crossing\t" + std::to_string(c.crossing.timestampMs) + "\t" + lane.name + "\t" + what + "\t" +
           std::to_string(c.crossing.trackId);
}

std::string closingLines(const CountingRun& run, const CountingReport& report)
{
    std::string out = "analysed: " + std::to_string(report.analyzedFrames) + " frames, " +
                      std::to_string(report.gaps.size()) + " gaps\n";
    if (run.lanes().empty() || report.lanes.empty())
        return out;
    const LaneTotal& total = report.lanes.front();
    if (const auto* zone = std::get_if<ZoneCounter>(&run.lanes().front().counter)) {
        out += "counts: ENTRY " + std::to_string(total.in) + " EXIT " + std::to_string(total.out) + " INSIDE " +
               std::to_string(zone->inside()) + "\n";
    } else {
        out += "counts: IN " + std::to_string(total.in) + " OUT " + std::to_string(total.out) + "\n";
    }
    return out;
}
