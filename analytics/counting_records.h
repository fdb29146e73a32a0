// Events and report records of counting: crossings, lane totals, analysis gaps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VextoraAnalytics {

// The centre of one tracked object in one frame.
struct TrackedPoint {
    uint64_t id = 0;
    double x = 0.0;
    double y = 0.0;
};

enum CrossingDirection : int32_t {
    kCrossingIn = 0, // line: onto the positive side; zone: entry
    kCrossingOut = 1 // line: onto the negative side; zone: exit
};

struct Crossing {
    uint64_t trackId = 0;
    int32_t direction = kCrossingIn;
    uint64_t timestampMs = 0; // the frame's time
};

struct LaneCrossing {
    size_t lane = 0; // index of the lane in its run
    Crossing crossing;
};

struct LaneTotal {
    std::string name;
    uint64_t in = 0;
    uint64_t out = 0;
};

// An interval without analysis, in milliseconds after the run start.
struct AnalysisGap {
    uint64_t startOffsetMs = 0;
    uint64_t endOffsetMs = 0;
};

struct CountingReport {
    uint64_t endOffsetMs = 0;
    uint64_t analyzedFrames = 0;
    std::vector<LaneTotal> lanes;   // in lane order
    std::vector<AnalysisGap> gaps;  // ascending, disjoint
};

// What the report was made of; written after the counts.
struct CountingReportContext {
    std::string objectClass;
    std::string mode;
    std::string startedAtUtc;
    std::string endedAtUtc;
    uint32_t occupancyLimit = 0;   // 0: none
    bool previewClass = false;
    uint32_t analysisFpsLimit = 0; // 0: not written
};

} // namespace VextoraAnalytics
