// Pacing of the player's video thread: the position of a frame against the
// audio clock, the delay each frame is shown for, and the sleep that keeps it.
#include "media/player/video_player_pacing.h"

namespace {

constexpr int32_t SYNC_NEAR_US = 200000;
constexpr int32_t SYNC_FAR_US = 180000000;
constexpr int64_t AHEAD_DELAY_US = 100000;
constexpr int64_t UNKNOWN_RATE_DELAY_US = 33333;
constexpr int64_t MIN_SLEEP_US = 1000;
// A frame is never held longer than this: a stream that claims a rate far
// below one frame a second (or a broken one) would otherwise stall the thread.
constexpr int64_t MAX_DELAY_US = 1000000;

} // namespace

int player_av_sync(int64_t frame_pts_us, int64_t audio_pts_us, uint32_t audio_taken_ms, uint32_t now_ms)
{
    uint32_t audio_now = static_cast<uint32_t>(audio_pts_us) + (now_ms - audio_taken_ms) * 1000u;
    int32_t d = static_cast<int32_t>(static_cast<uint32_t>(frame_pts_us) - audio_now);
    if (d >= SYNC_NEAR_US && d <= SYNC_FAR_US)
        return PLAYER_AV_AHEAD;
    if (d <= -SYNC_NEAR_US && d >= -SYNC_FAR_US)
        return PLAYER_AV_BEHIND;
    return PLAYER_AV_IN_STEP;
}

int64_t player_target_delay_us(int sync, double frame_rate)
{
    if (sync == PLAYER_AV_AHEAD)
        return AHEAD_DELAY_US;
    if (sync == PLAYER_AV_BEHIND)
        return 0;
    float rate = static_cast<float>(frame_rate);
    if (!(rate > 0.0f))
        return UNKNOWN_RATE_DELAY_US;
    float delay = 1000000.0f / rate;
    if (!(delay < static_cast<float>(MAX_DELAY_US)))
        return MAX_DELAY_US;
    return static_cast<int64_t>(delay);
}

namespace {

// The sleep after an earlier pass: the target less the time spent beyond the last sleep.
int64_t sleep_after_pass(const PlayerPacing* pacing, int64_t target_us, uint32_t now_ms)
{
    int64_t spent_us = static_cast<int64_t>(static_cast<uint32_t>(now_ms - pacing->last_pass_ms)) * 1000;
    int64_t delay = target_us + pacing->last_sleep_us - spent_us;
    return delay >= MIN_SLEEP_US ? delay : 0;
}

} // namespace

bool player_pacing_behind(const PlayerPacing* pacing, int64_t target_us, uint32_t now_ms)
{
    return pacing->last_pass_ms != 0 && sleep_after_pass(pacing, target_us, now_ms) == 0;
}

int64_t player_pacing_next(PlayerPacing* pacing, int64_t target_us, uint32_t now_ms)
{
    int64_t sleep_us;
    if (pacing->last_pass_ms != 0) {
        sleep_us = sleep_after_pass(pacing, target_us, now_ms);
    } else {
        sleep_us = target_us >= 1 ? target_us : 0;
    }
    pacing->last_sleep_us = sleep_us;
    pacing->last_pass_ms = now_ms;
    return sleep_us;
}
