// Hands the counting tap's newest frame to the counting pool. The player's decode
// thread does it as soon as the tap stores a frame, so the analysis never waits for
// the interface thread: a stalled window lets the overlay lag, never the counts. The
// tile's tick takes the same road for a frame that waited while a job ran.
#pragma once

#include <cstdint>
#include <memory>

namespace VextoraAnalytics {
class LiveCountingPreview;
struct LatestVideoFrame;
}

namespace CountingHandover {

// Hands the tap's sample to the counting pool with the stream generation: to analyse
// when the preview is free, to prepare ahead while its job runs the detector;
// otherwise nothing (see VextoraAnalytics::handOverNewest). Any thread.
void handOver(VextoraAnalytics::LatestVideoFrame& tap,
              const std::shared_ptr<VextoraAnalytics::LiveCountingPreview>& preview, uint64_t generation);

// Caller holds the tap's mutex. Makes the tap hand over each frame it stores to
// preview, with generation; disarm stops that.
void arm(VextoraAnalytics::LatestVideoFrame& tap, std::shared_ptr<VextoraAnalytics::LiveCountingPreview> preview,
         uint64_t generation);
void disarm(VextoraAnalytics::LatestVideoFrame& tap);

} // namespace CountingHandover
