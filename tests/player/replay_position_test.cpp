// Where a replay stands in its range: the answered PLAY's point moved on by the
// stream's RTP clock; a pause keeps it, a resume goes on from it, a seek starts
// from its point; and the RTSP player following its client's PLAY answers.
#include "media/player/replay_position.h"
#include "media/player/rtsp_player.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t kSecond = ReplayPosition::kVideoRate;

// One step: a PLAY answer (kind, offset, rtptime) or a video payload (ts), then
// the position expected after it.
struct Step {
    enum { Answer, Video } what;
    ReplayPosition::Play kind;
    int64_t offsetMs;
    int64_t rtptime; // answers; -1: RTP-Info gave none
    uint32_t ts;     // payloads
    int64_t expectMs;
};

Step answer(ReplayPosition::Play kind, int64_t offsetMs, int64_t rtptime, int64_t expectMs)
{
    return {Step::Answer, kind, offsetMs, rtptime, 0, expectMs};
}

Step video(uint32_t ts, int64_t expectMs)
{
    return {Step::Video, ReplayPosition::Play::Start, 0, 0, ts, expectMs};
}

using P = ReplayPosition::Play;

} // namespace

TEST(ReplayPosition, FollowsTheAnsweredPointAndTheStreamClock)
{
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"start, RTP-Info anchors the range's start",
         {answer(P::Start, 0, 1000, 0), video(1000, 0), video(1000 + 15 * kSecond, 15000),
          video(1000 + 15 * kSecond + kSecond / 2, 15500)}},
        {"start without RTP-Info: the first payload is the start",
         {answer(P::Start, 0, -1, 0), video(777777, 0), video(777777 + 3 * kSecond, 3000)}},
        {"a seek to the middle starts there, whatever the clock said before",
         {answer(P::Start, 0, 0, 0), video(4 * kSecond, 4000), answer(P::Seek, 150000, 90000000, 150000),
          video(4 * kSecond + 1, 150000), video(90000000, 150000), video(90000000 + 2 * kSecond, 152000)}},
        {"a payload from before the seek's point does not go back",
         {answer(P::Seek, 60000, 50 * kSecond, 60000), video(49 * kSecond, 60000), video(51 * kSecond, 61000)}},
        {"pause keeps the position; resume goes on from it with the answer's new RTP time",
         {answer(P::Start, 0, 0, 0), video(10 * kSecond, 10000), answer(P::Resume, 0, 500 * kSecond, 10000),
          video(500 * kSecond, 10000), video(505 * kSecond, 15000)}},
        {"resume without RTP-Info: on from the first payload after it",
         {answer(P::Start, 0, 0, 0), video(7 * kSecond, 7000), answer(P::Resume, 0, -1, 7000),
          video(123 * kSecond, 7000), video(124 * kSecond, 8000)}},
        {"a resume after a seek goes on from the seek's position",
         {answer(P::Seek, 150000, 0, 150000), video(3 * kSecond, 153000), answer(P::Resume, 0, 9 * kSecond, 153000),
          video(10 * kSecond, 154000)}},
        {"the RTP clock wraps around",
         {answer(P::Start, 0, 0xFFFFFFFFll - kSecond + 1, 0), video(0xFFFFFFFFu - kSecond + 1, 0),
          video(kSecond, 2000)}},
        {"an RTP time out of range counts as none",
         {answer(P::Start, 0, 0x100000000ll, 0), video(5, 0), video(5 + kSecond, 1000)}},
        {"a negative offset is the range's start",
         {answer(P::Seek, -5000, 0, 0), video(kSecond, 1000)}},
        {"a range hours long (a recording of a day)",
         {answer(P::Seek, 20 * 3600 * 1000ll, 0, 72000000), video(2000000000u, 72000000 + 2000000000ll * 1000 / kSecond)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplayPosition position;
        EXPECT_EQ(0, position.positionMs());
        int i = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(i++);
            if (step.what == Step::Answer)
                position.answered(step.kind, step.offsetMs, step.rtptime);
            else
                position.video(step.ts);
            EXPECT_EQ(step.expectMs, position.positionMs());
        }
        position.reset();
        EXPECT_EQ(0, position.positionMs());
    }
}

// The player takes each PLAY answer of its client once, before the next payload:
// a replay's elapsed time is its position in the range; a live stream's is not.
TEST(ReplayPosition, TheRtspPlayerFollowsItsClientsPlayAnswers)
{
    CRtspPlayer player;
    ASSERT_TRUE(player.open("rtsp://127.0.0.1:1/replay/Recording_1", 0));
    player.setReplayFlag(1);
    player.setReplayRange(2000000000L, 2000000300L);
    rtsp_client_user_agent& rua = player.rtspClient().m_rua;
    auto answered = [&rua](int32_t startMs, int32_t resumed, int32_t rtptime) {
        rua.play_video_rtptime = rtptime;
        rua.last_play_start_ms = startMs;
        rua.last_play_resumed = resumed;
        __atomic_add_fetch(&rua.play_answers, 1u, __ATOMIC_RELEASE);
    };
    uint8_t none[1] = {0};
    auto payload = [&](uint32_t ts) { CRtspPlayer::rtsp_video_cb(none, 0, ts, 1, &player); };

    EXPECT_EQ(300000, player.getDuration());
    EXPECT_EQ(0, player.getElapse());
    answered(0, 0, static_cast<int32_t>(3000000000u)); // an rtptime above 2^31
    payload(3000000000u);
    payload(3000000000u + 20 * kSecond);
    EXPECT_EQ(20000, player.getElapse());
    // Read again without news: the same answer is not taken twice.
    EXPECT_EQ(20000, player.getElapse());

    // A seek to the middle: from 150 s, read before any payload of it arrived.
    answered(150000, 0, 42);
    EXPECT_EQ(150000, player.getElapse());
    payload(42 + 2 * kSecond);
    EXPECT_EQ(152000, player.getElapse());

    // Paused: no payloads, the position stays. The resume answer names no point.
    EXPECT_EQ(152000, player.getElapse());
    answered(150000, 1, 9000);
    payload(9000 + kSecond);
    EXPECT_EQ(153000, player.getElapse());

    // Closing forgets the position with the client's record.
    player.close();
    EXPECT_EQ(0u, player.rtspClient().m_rua.play_answers);
    ASSERT_TRUE(player.open("rtsp://127.0.0.1:1/live", 0));
    EXPECT_EQ(0, player.getReplayFlag());
    answered(0, 0, 0);
    rua.video_rtptime = 0;
    payload(5 * kSecond);
    // Live: the video clock against RTP-Info's rtptime, as before.
    EXPECT_EQ(5000, player.getElapse());
}
