// Pacing of the player's video thread: the position of a frame against the
// audio clock, the delay each frame is shown for, and the sleep that keeps that
// delay when the work between sleeps takes time.
#pragma once

#include <cstdint>

enum PlayerAvSync {
    PLAYER_AV_IN_STEP = 0, // no audio reference, or within 200 ms, or too far apart to mean anything
    PLAYER_AV_AHEAD = 1,   // video 200 ms to 180 s ahead of the audio
    PLAYER_AV_BEHIND = 2,  // video 200 ms to 180 s behind
};

// Where a frame with presentation time frame_pts_us stands against the audio
// presentation time taken at audio_taken_ms (both sys_os_get_ms milliseconds,
// like now_ms). Computed on the low 32 bits, wrapping.
int player_av_sync(int64_t frame_pts_us, int64_t audio_pts_us, uint32_t audio_taken_ms, uint32_t now_ms);

// How long a frame is shown: 100 ms when ahead, 0 when behind, else one frame
// period (33333 us when the rate is unknown, at most 1 s for very low rates).
int64_t player_target_delay_us(int sync, double frame_rate);

// State kept from one pass of the video thread to the next.
struct PlayerPacing {
    uint32_t last_pass_ms; // 0: none yet
    int64_t last_sleep_us;
};

// The sleep for this pass (0: none) given the target delay and the time now;
// updates the state. The time spent since the last pass beyond the last sleep
// is taken off; sleeps under 1 ms are skipped.
int64_t player_pacing_next(PlayerPacing* pacing, int64_t target_us, uint32_t now_ms);
// Whether this pass would not sleep (player_pacing_next would return 0): the
// thread is behind and shows the next frame at once. Changes nothing; false
// before the first pass.
bool player_pacing_behind(const PlayerPacing* pacing, int64_t target_us, uint32_t now_ms);
