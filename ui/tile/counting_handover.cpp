// The counting tap's frames into the counting pool, from whichever thread has one.
#include "ui/tile/counting_handover.h"

#include "analytics/live_counting_preview.h"
#include "media/player/latest_video_frame.h"
#include "ui/tile/analytics_pools.h"

namespace CountingHandover {

void handOver(VextoraAnalytics::LatestVideoFrame& tap,
              const std::shared_ptr<VextoraAnalytics::LiveCountingPreview>& preview, uint64_t generation)
{
    VextoraAnalytics::handOverNewest(tap, preview, generation, AnalyticsPools::tryStartCounting);
}

void arm(VextoraAnalytics::LatestVideoFrame& tap, std::shared_ptr<VextoraAnalytics::LiveCountingPreview> preview,
         uint64_t generation)
{
    // The tap outlives the hook: it runs only on the decode thread of the tap's player.
    tap.onStored = [&tap, preview = std::move(preview), generation] { handOver(tap, preview, generation); };
}

void disarm(VextoraAnalytics::LatestVideoFrame& tap)
{
    tap.onStored = nullptr;
}

} // namespace CountingHandover
