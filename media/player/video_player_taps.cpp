// The player's analysis taps: offering decoded frames and switching the face tap.
#include "media/player/video_player_taps.h"

#include "media/player/latest_video_frame.h"
#include "media/player/video_player.h"

#include <chrono>

// Passes decoded frames to whichever taps are enabled, timed by a clock that does not jump when
// the system time is changed.
uint64_t player_steady_us()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

void player_offer_taps(VextoraAnalytics::LatestVideoFrame& counting, VextoraAnalytics::LatestVideoFrame& face,
                       const AVFrame& frame, uint64_t now_us)
{
    // The taps are tested separately, so both can take the same frame; a disabled one costs a
    // single atomic load.
    if (counting.enabled.load(std::memory_order_acquire))
        counting.offer(frame, now_us);
    if (face.enabled.load(std::memory_order_acquire))
        face.offer(frame, now_us);
}

void CVideoPlayer::setFaceSnapshotPending(bool pending)
{
    m_faceTap.setEnabled(pending);
}
