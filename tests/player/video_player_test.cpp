// The player core through its P2P input (no network): snapshots pending and
// requested, nothing presented before a viewport, statistics, the closing flag,
// the face tap switch, and what is not available in this build.
#include "media/codec/media_format.h"
#include "media/player/rtsp_player.h"
#include "media/player/video_player_snapshot.h"
#include "tests/media/av_encode.h"
#include "tests/player/player_test_helper.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

const int W = 320;
const int H = 240;

class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vxtest::VideoEncodeOptions options;
        options.width = W;
        options.height = H;
        options.count = 6;
        ASSERT_TRUE(vxtest::encode_video("libx264", options, &video));
        units = video.units;
        ASSERT_EQ(6u, units.size());
        ASSERT_TRUE(player.open("rtsp://p2p://agent/cam", 0));
        delivery = player.p2pDelivery();
    }
    void push(size_t i) { p2p_delivery_push(delivery.get(), units[i].data(), static_cast<int>(units[i].size())); }

    vxtest::EncodedVideo video;
    std::vector<std::vector<uint8_t>> units;
    CRtspPlayer player;
    std::shared_ptr<P2PPlayerDelivery> delivery;
};

} // namespace

TEST_F(VideoPlayerTest, SnapshotBeforeTheDecoderIsTakenOnTheFirstFrame)
{
    vxtest::PlayerObserver obs(&player);
    EXPECT_FALSE(player.isVideoOpen());
    player.snapshot(VIDEO_FMT_RGB24);
    push(0); // opens the decoder, decodes the first picture
    ASSERT_TRUE(obs.waitSnapshots(1, 10));
    EXPECT_EQ(W, obs.snapshotWidth);
    EXPECT_EQ(H, obs.snapshotHeight);
    EXPECT_EQ(AV_PIX_FMT_RGB24, obs.snapshotFormat);
    // The first encoded picture.
    EXPECT_GE(vxtest::psnr(vxtest::packed_luma(obs.snapshotPixels, false), video.source_luma[0]), 30.0);
    // One request, one snapshot.
    push(1);
    push(2);
    EXPECT_FALSE(obs.waitSnapshots(2, 0));
    // A request while video is open is taken on the next frame, in the new format.
    player.snapshot(VIDEO_FMT_BGR24);
    push(3);
    ASSERT_TRUE(obs.waitSnapshots(2, 10));
    EXPECT_EQ(AV_PIX_FMT_BGR24, obs.snapshotFormat);
    // The fourth picture, blue first: read as RGB it would not match.
    double as_bgr = vxtest::psnr(vxtest::packed_luma(obs.snapshotPixels, true), video.source_luma[3]);
    double as_rgb = vxtest::psnr(vxtest::packed_luma(obs.snapshotPixels, false), video.source_luma[3]);
    EXPECT_GE(as_bgr, 30.0);
    EXPECT_GT(as_bgr, as_rgb + 3.0);
}

TEST_F(VideoPlayerTest, SnapshotThatCannotConvertIsRetried)
{
    vxtest::PlayerObserver obs(&player);
    push(0);
    player.snapshot(9999); // no such format: the conversion fails
    push(1);
    push(2);
    EXPECT_FALSE(obs.waitSnapshots(1, 0));
    player.snapshot(VIDEO_FMT_RGB24); // the request is still there; now it can be served
    push(3);
    EXPECT_TRUE(obs.waitSnapshots(1, 10));
}

TEST_F(VideoPlayerTest, NothingIsPresentedBeforeAViewport)
{
    vxtest::PlayerObserver obs(&player);
    player.setPlayerStatistics(true);
    for (size_t i = 0; i < units.size(); i++)
        push(i);
    EXPECT_EQ(units.size(), player.decodedFrames());
    EXPECT_FALSE(obs.waitFrames(1, 1));
    EXPECT_TRUE(player.presentation().take().isNull());
    player.setWindowSize(QSize(160, 160)); // 320 x 240 into 160 x 160: 160 x 120
    push(0);
    ASSERT_TRUE(obs.waitFrames(1, 10));
    QImage image = player.presentation().take();
    EXPECT_EQ(160, image.width());
    EXPECT_EQ(120, image.height());
}

TEST_F(VideoPlayerTest, CountsPayloadAndFrames)
{
    player.setPlayerStatistics(true);
    uint64_t global_bytes = CVideoPlayer::s_payloadBytes.load();
    uint64_t global_frames = CVideoPlayer::s_networkDecodedFrames.load();
    uint64_t bytes = 0;
    for (size_t i = 0; i < units.size(); i++) {
        push(i);
        bytes += units[i].size();
    }
    EXPECT_EQ(bytes, player.payloadBytes());
    EXPECT_EQ(units.size(), player.decodedFrames());
    // An RTSP player counts into the process-wide totals too.
    EXPECT_EQ(global_bytes + bytes, CVideoPlayer::s_payloadBytes.load());
    EXPECT_EQ(global_frames + units.size(), CVideoPlayer::s_networkDecodedFrames.load());
    // Frame-time tracking records the steady clock of the last frame.
    EXPECT_EQ(0, player.lastFrameTimeMs());
    player.setFrameTimeTracking(true);
    push(0);
    EXPECT_GT(player.lastFrameTimeMs(), 0);
}

TEST_F(VideoPlayerTest, ClosingFlagStopsAllMedia)
{
    vxtest::PlayerObserver obs(&player);
    player.setPlayerStatistics(true);
    player.setWindowSize(QSize(W, H));
    push(0);
    ASSERT_TRUE(obs.waitFrames(1, 10));
    player.setClosing();
    uint64_t bytes = player.payloadBytes();
    uint64_t frames = player.decodedFrames();
    int presented = obs.frames();
    for (size_t i = 1; i < units.size(); i++)
        push(i);
    EXPECT_EQ(bytes, player.payloadBytes());
    EXPECT_EQ(frames, player.decodedFrames());
    EXPECT_FALSE(obs.waitFrames(presented + 1, 1));
}

TEST_F(VideoPlayerTest, FaceTapSwitchTakesTheNextFrameAtOnce)
{
    VextoraAnalytics::LatestVideoFrame& face = player.faceTap();
    EXPECT_FALSE(face.enabled.load());
    EXPECT_EQ(1000000u, face.minIntervalUs);
    EXPECT_EQ(100000u, player.countingTap().minIntervalUs);
    player.setFaceSnapshotPending(true);
    push(0);
    VextoraAnalytics::VideoSample sample = face.take();
    ASSERT_FALSE(sample.empty());
    EXPECT_EQ(W, sample.frame->width);
    // Within the second interval the next frame is refused, unless the tap is
    // switched off and on again, which forgets the last accepted time.
    push(1);
    EXPECT_TRUE(face.take().empty());
    player.setFaceSnapshotPending(false);
    player.setFaceSnapshotPending(true);
    push(2);
    EXPECT_FALSE(face.take().empty());
    // The counting tap stays off until the analysis enables it.
    EXPECT_TRUE(player.countingTap().take().empty());
}

// A new player records nothing, and without an open file there is no header to set
// up (recording itself: video_player_record_test.cpp, rtsp_player_record_test.cpp).
TEST_F(VideoPlayerTest, NotRecordingUntilAsked)
{
    EXPECT_FALSE(player.isRecording());
    EXPECT_FALSE(player.isLocalRecording());
    EXPECT_FALSE(player.localRecordingFailed());
    RecordStreamFormat format;
    EXPECT_FALSE(player.recordFormat(format));
}

TEST(PlayerSnapshotFrame, InitKeepsOrRenewsTheFrame)
{
    AVFrame* frame = nullptr;
    EXPECT_FALSE(player_init_frame(frame, 0, 240, AV_PIX_FMT_RGB24));
    EXPECT_FALSE(player_init_frame(frame, 320, 240, -1));
    EXPECT_EQ(nullptr, frame);
    ASSERT_TRUE(player_init_frame(frame, 320, 240, AV_PIX_FMT_RGB24));
    AVFrame* object = frame;
    uint8_t* plane = frame->data[0];
    ASSERT_TRUE(player_init_frame(frame, 320, 240, AV_PIX_FMT_RGB24));
    EXPECT_EQ(plane, frame->data[0]); // unchanged: reused as it is
    ASSERT_TRUE(player_init_frame(frame, 64, 48, AV_PIX_FMT_BGRA));
    EXPECT_EQ(object, frame); // same object, new picture
    EXPECT_EQ(64, frame->width);
    EXPECT_EQ(AV_PIX_FMT_BGRA, frame->format);
    av_frame_free(&frame);
}

TEST(PlayerSnapshotFrame, ConvertsAtTheSameSizeOnly)
{
    AVFrame* src = nullptr;
    AVFrame* dst = nullptr;
    ASSERT_TRUE(player_init_frame(src, 32, 16, AV_PIX_FMT_YUV420P));
    // Limited-range mid grey.
    memset(src->data[0], 126, static_cast<size_t>(src->linesize[0]) * 16);
    memset(src->data[1], 128, static_cast<size_t>(src->linesize[1]) * 8);
    memset(src->data[2], 128, static_cast<size_t>(src->linesize[2]) * 8);
    src->pts = 42;
    ASSERT_TRUE(player_init_frame(dst, 32, 16, AV_PIX_FMT_RGB24));
    ASSERT_EQ(dst, player_convert_frame(src, dst));
    EXPECT_EQ(42, dst->pts);
    EXPECT_NEAR(128, dst->data[0][0], 3);
    EXPECT_NEAR(128, dst->data[0][3 * 31 + 1], 3);
    AVFrame* other = nullptr;
    ASSERT_TRUE(player_init_frame(other, 16, 16, AV_PIX_FMT_RGB24));
    EXPECT_EQ(nullptr, player_convert_frame(src, other));
    av_frame_free(&src);
    av_frame_free(&dst);
    av_frame_free(&other);
}
