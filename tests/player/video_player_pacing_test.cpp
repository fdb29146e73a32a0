// Video pacing: position against the audio clock, the delay per frame and the
// sleep that absorbs the time spent between sleeps.
#include "media/player/video_player_pacing.h"

#include <gtest/gtest.h>

#include <limits>

TEST(PlayerPacing, PositionAgainstTheAudioClock)
{
    const int64_t audio = 1700000000LL * 1000000 + 123456;
    struct Case {
        const char* what;
        int64_t frame_minus_audio_us;
        uint32_t audio_age_ms;
        int want;
    };
    const Case cases[] = {
        {"0.5 s ahead", 500000, 0, PLAYER_AV_AHEAD},
        {"0.5 s behind", -500000, 0, PLAYER_AV_BEHIND},
        {"exactly 200 ms ahead", 200000, 0, PLAYER_AV_AHEAD},
        {"exactly 200 ms behind", -200000, 0, PLAYER_AV_BEHIND},
        {"150 ms apart", 150000, 0, PLAYER_AV_IN_STEP},
        {"180 s ahead", 180000000, 0, PLAYER_AV_AHEAD},
        {"200 s ahead: too far to mean anything", 200000000, 0, PLAYER_AV_IN_STEP},
        {"200 s behind", -200000000, 0, PLAYER_AV_IN_STEP},
        {"0.5 s ahead of audio taken 300 ms ago", 500000, 300, PLAYER_AV_AHEAD},
        {"0.4 s ahead of audio taken 300 ms ago", 400000, 300, PLAYER_AV_IN_STEP},
        {"audio taken 700 ms ago, frame at its time", 0, 700, PLAYER_AV_BEHIND},
    };
    const uint32_t now = 5000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.want, player_av_sync(audio + c.frame_minus_audio_us, audio, now - c.audio_age_ms, now));
    }
}

TEST(PlayerPacing, PositionWrapsOnTheLow32Bits)
{
    // The audio time sits just below a multiple of 2^32 microseconds; the
    // frame's is past it. The low 32 bits still give +0.5 s.
    const int64_t audio = (int64_t{397} << 32) - 100;
    EXPECT_EQ(PLAYER_AV_AHEAD, player_av_sync(audio + 500000, audio, 10, 10));
    EXPECT_EQ(PLAYER_AV_BEHIND, player_av_sync(audio - 500000, audio + 0, 10, 10));
    // sys_os_get_ms wrapped between taking the audio time and now.
    EXPECT_EQ(PLAYER_AV_BEHIND, player_av_sync(audio, audio, 0xFFFFFF00u, 200));
}

TEST(PlayerPacing, DelayPerFrame)
{
    struct Case {
        const char* what;
        int sync;
        double rate;
        int64_t want_us;
    };
    const Case cases[] = {
        {"ahead: hold 100 ms", PLAYER_AV_AHEAD, 25.0, 100000},
        {"behind: catch up", PLAYER_AV_BEHIND, 25.0, 0},
        {"25 fps", PLAYER_AV_IN_STEP, 25.0, 40000},
        {"29.97 fps", PLAYER_AV_IN_STEP, 30000.0 / 1001.0, 33366},
        {"unknown rate", PLAYER_AV_IN_STEP, 0.0, 33333},
        {"negative rate", PLAYER_AV_IN_STEP, -5.0, 33333},
        {"not a number", PLAYER_AV_IN_STEP, std::numeric_limits<double>::quiet_NaN(), 33333},
        {"one frame in ten seconds: capped", PLAYER_AV_IN_STEP, 0.1, 1000000},
        {"rate whose period overflows: capped", PLAYER_AV_IN_STEP, 1e-38, 1000000},
        {"rate below single precision: unknown", PLAYER_AV_IN_STEP, 1e-300, 33333},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.want_us, player_target_delay_us(c.sync, c.rate));
    }
}

TEST(PlayerPacing, SleepTakesOffTheTimeSpentOutsideIt)
{
    struct Pass {
        int64_t target_us;
        uint32_t now_ms;
        int64_t want_sleep_us;
    };
    // Passes of a 25 fps stream; each now is taken before that pass's sleep.
    const Pass passes[] = {
        {40000, 1000, 40000}, // first pass: the whole target
        {40000, 1045, 35000}, // 40 ms slept + 5 ms of work: 5 ms taken off
        {40000, 1080, 40000}, // 35 ms slept, no work
        {40000, 1200, 0},     // a long stall: no sleep at all
        {40000, 1240, 0},     // 40 ms of work after not sleeping: still nothing to wait for
        {40000, 1240, 40000}, // no time passed
        {0, 1280, 0},         // behind: catch up
        {40000, 1320, 0},     // 40 ms spent while not sleeping eats the target
        {40000, 1320 + 39, 1000},  // exactly 1 ms left: slept
        {40000, 1320 + 39 + 40, 1000},
        {40500, 1320 + 39 + 40 + 41, 0}, // 500 us left: skipped
    };
    PlayerPacing pacing{0, 0};
    int i = 0;
    for (const Pass& p : passes) {
        SCOPED_TRACE(i++);
        PlayerPacing before = pacing;
        // Asking whether the pass is behind tells the same and changes nothing.
        EXPECT_EQ(i > 1 && p.want_sleep_us == 0, player_pacing_behind(&pacing, p.target_us, p.now_ms));
        EXPECT_EQ(before.last_pass_ms, pacing.last_pass_ms);
        EXPECT_EQ(before.last_sleep_us, pacing.last_sleep_us);
        EXPECT_EQ(p.want_sleep_us, player_pacing_next(&pacing, p.target_us, p.now_ms));
        EXPECT_EQ(p.want_sleep_us, pacing.last_sleep_us);
        EXPECT_EQ(p.now_ms, pacing.last_pass_ms);
    }
}
