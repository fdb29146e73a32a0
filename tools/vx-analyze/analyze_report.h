// What vx-analyze prints: detections, tracks and crossings as tab-separated lines,
// and the closing counts.
#pragma once

#include "analytics/counting_run.h"
#include "analytics/detection_tracker.h"

#include <cstdint>
#include <string>

// detection<TAB>MS<TAB>CLASS<TAB>SCORE<TAB>L,T,R,B
std::string detectionLine(uint64_t ms, const VextoraAnalytics::ObjectDetection& d);
// track<TAB>MS<TAB>ID<TAB>CLASS<TAB>SCORE<TAB>L,T,R,B (ID packed with its class)
std::string trackLine(uint64_t ms, const VextoraAnalytics::TrackedDetection& t);
// crossing<TAB>MS<TAB>LANE<TAB>IN|OUT|ENTRY|EXIT<TAB>ID
std::string crossingLine(const VextoraAnalytics::CountingRun& run, const VextoraAnalytics::LaneCrossing& c);
// "analysed: N frames, G gaps" and "counts: ..." of the run's first lane, with the
// report's gaps (ending at endMs).
std::string closingLines(const VextoraAnalytics::CountingRun& run, const VextoraAnalytics::CountingReport& report);
