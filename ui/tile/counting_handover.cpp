// The counting tap's frames into the counting pool, from whichever thread has one.
#include "ui/tile/counting_handover.h"

#include "analytics/live_counting_preview.h"
#include "media/player/latest_video_frame.h"
#include "ui/tile/analytics_pools.h"

#include <utility>

namespace CountingHandover {

void handOver(VextoraAnalytics::LatestVideoFrame& tap,
              const std::shared_ptr<VextoraAnalytics::LiveCountingPreview>& preview, uint64_t generation)
{
    if (!preview || !preview->tryStart())
        return;
    // take() holds the tap's lock while it moves the sample out.
    VextoraAnalytics::VideoSample sample = tap.take();
    bool queued = false;
    if (sample.frame) {
        auto held = std::make_shared<VextoraAnalytics::VideoSample>(std::move(sample));
        queued = AnalyticsPools::tryStartCounting([analysed = preview, held, generation]() mutable {
            analysed->process(std::move(*held), generation);
            held.reset();
            analysed->finish();
            analysed.reset();
        });
    }
    if (!queued)
        preview->finish();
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
