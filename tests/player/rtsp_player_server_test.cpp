// The RTSP player against the GStreamer test server: H.264 and H.265 reach
// "playing" and present pictures of the stream's size that match what FFmpeg
// decodes from the same stream, at full size and at a tile's size; credentials; pause flags; a server killed mid-stream
// (code 0) and one that goes silent (code 7, then 5 when it speaks again).
#include "media/codec/media_format.h"
#include "media/player/rtsp_player.h"
#include "tests/common/peer_process.h"
#include "tests/player/player_test_helper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <set>
#include <thread>

namespace {

const int W = 320;
const int H = 240;

std::string url(const vxtest::PeerProcess& peer, const char* path)
{
    return "rtsp://127.0.0.1:" + std::to_string(peer.port()) + path;
}

// Starts the test server and opens its stream at `path` in `player`.
testing::AssertionResult open_served(vxtest::PeerProcess& peer, CRtspPlayer& player, const char* path)
{
    if (!peer.start("rtsp_server.py"))
        return testing::AssertionFailure() << "rtsp_server.py did not start";
    if (!player.open(QString::fromStdString(url(peer, path)), 0))
        return testing::AssertionFailure() << "open " << path << " failed";
    return testing::AssertionSuccess();
}

// Takes the next picture the slot signals.
QImage next_picture(CRtspPlayer& player, vxtest::PlayerObserver& obs)
{
    player.presentation().take();
    int seen = obs.frames();
    if (!obs.waitFrames(seen + 1, 10))
        return QImage();
    return player.presentation().take();
}

struct StreamCase {
    const char* path;
    int codec;
};

void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.path;
}

} // namespace

class RtspPlayerStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(RtspPlayerStream, PresentsTheTestPatternAsFFmpegDecodesIt)
{
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("rtsp_server.py"));
    {
        const StreamCase c = GetParam();
        CRtspPlayer player;
        vxtest::PlayerObserver obs(&player);
        // Larger than the picture: it is presented at its own size, never enlarged.
        player.setWindowSize(QSize(2 * W, 2 * H));
        ASSERT_TRUE(player.open(QString::fromStdString(url(peer, c.path)), 0));
        ASSERT_TRUE(player.play());
        ASSERT_TRUE(obs.waitCode(PLAYER_EVE_PLAYING, 15));
        EXPECT_EQ(c.codec, player.getVideoCodec());
        EXPECT_EQ(1, player.negotiatedVideoTransport());
        ASSERT_TRUE(obs.waitFrames(1, 15));
        QImage image = next_picture(player, obs);
        ASSERT_FALSE(image.isNull());
        ASSERT_EQ(W, image.width());
        ASSERT_EQ(H, image.height());
        EXPECT_EQ(W, player.getVideoWidth());
        EXPECT_EQ(H, player.getVideoHeight());
        EXPECT_NEAR(10.0, player.getFrameRate(), 0.01);
        // A tile half the picture's size: the pictures converted from then on have
        // that size; one in conversion as the size changed keeps the old one.
        player.setWindowSize(QSize(W / 2, H / 2));
        QImage tile = next_picture(player, obs);
        if (!tile.isNull() && tile.width() == W)
            tile = next_picture(player, obs);
        ASSERT_FALSE(tile.isNull());
        ASSERT_EQ(W / 2, tile.width());
        ASSERT_EQ(H / 2, tile.height());

        // Each session of the server starts the pattern (a white ball moving
        // on black) afresh, so one of the first pictures FFmpeg decodes shows
        // the ball where the player's picture does.
        std::vector<std::vector<uint8_t>> reference;
        ASSERT_TRUE(vxtest::ffmpeg_decode_rgb24(url(peer, c.path), W, H, 20, &reference));
        double best = 0;
        size_t best_index = 0;
        for (size_t i = 0; i < reference.size(); i++) {
            double overlap = vxtest::bright_overlap(image, reference[i]);
            if (overlap > best) {
                best = overlap;
                best_index = i;
            }
        }
        EXPECT_GE(best, 0.9) << "best at picture " << best_index;
        // A few pixels: the corners are black in both, and the ball's centre is white in both.
        const std::vector<uint8_t>& ref = reference[best_index];
        long sx = 0, sy = 0, n = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                if (qGray(image.pixel(x, y)) > 200) {
                    sx += x;
                    sy += y;
                    n++;
                }
        ASSERT_GT(n, 100);
        const int points[][2] = {{2, 2}, {W - 3, 2}, {2, H - 3}, {W - 3, H - 3}, {int(sx / n), int(sy / n)}};
        for (const auto& p : points) {
            const uint8_t* q = &ref[(static_cast<size_t>(p[1]) * W + p[0]) * 3];
            uint32_t rgb = (uint32_t{q[0]} << 16) | (uint32_t{q[1]} << 8) | q[2];
            EXPECT_LE(vxtest::colour_distance(image, p[0], p[1], rgb), 24) << p[0] << "," << p[1];
        }
        EXPECT_LE(vxtest::colour_distance(image, sx / n, sy / n, 0xFFFFFF), 24);
        EXPECT_LE(vxtest::colour_distance(image, 2, 2, 0x000000), 24);

        // The tile against FFmpeg's pictures reduced to its size (2 × 2 averages).
        double tile_best = 0;
        size_t tile_index = 0;
        std::vector<std::vector<uint8_t>> halves;
        for (const std::vector<uint8_t>& full : reference) {
            std::vector<uint8_t> half(static_cast<size_t>(W / 2) * (H / 2) * 3);
            for (int y = 0; y < H / 2; y++)
                for (int x = 0; x < W / 2; x++)
                    for (int k = 0; k < 3; k++) {
                        auto at = [&](int xx, int yy) { return int{full[(static_cast<size_t>(yy) * W + xx) * 3 + k]}; };
                        half[(static_cast<size_t>(y) * (W / 2) + x) * 3 + k] = static_cast<uint8_t>(
                            (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1) + 2) / 4);
                    }
            double overlap = vxtest::bright_overlap(tile, half);
            if (overlap > tile_best) {
                tile_best = overlap;
                tile_index = halves.size();
            }
            halves.push_back(std::move(half));
        }
        EXPECT_GE(tile_best, 0.85) << "best at picture " << tile_index;
        long tx = 0, ty = 0, tn = 0;
        for (int y = 0; y < H / 2; y++)
            for (int x = 0; x < W / 2; x++)
                if (qGray(tile.pixel(x, y)) > 200) {
                    tx += x;
                    ty += y;
                    tn++;
                }
        ASSERT_GT(tn, 25);
        const std::vector<uint8_t>& half = halves[tile_index];
        const int tile_points[][2] = {{1, 1}, {W / 2 - 2, 1}, {1, H / 2 - 2}, {W / 2 - 2, H / 2 - 2}, {int(tx / tn), int(ty / tn)}};
        for (const auto& p : tile_points) {
            const uint8_t* q = &half[(static_cast<size_t>(p[1]) * (W / 2) + p[0]) * 3];
            uint32_t rgb = (uint32_t{q[0]} << 16) | (uint32_t{q[1]} << 8) | q[2];
            EXPECT_LE(vxtest::colour_distance(tile, p[0], p[1], rgb), 32) << p[0] << "," << p[1];
        }

        // A snapshot of the same stream in 24-bit RGB.
        player.snapshot(VIDEO_FMT_RGB24);
        ASSERT_TRUE(obs.waitSnapshots(1, 10));
        EXPECT_EQ(W, obs.snapshotWidth);
        EXPECT_EQ(AV_PIX_FMT_RGB24, obs.snapshotFormat);
        player.setClosing();
        player.close();
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, RtspPlayerStream,
                         ::testing::Values(StreamCase{"/h264", VIDEO_CODEC_H264}, StreamCase{"/h265", VIDEO_CODEC_H265}),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.path + 1); });

TEST(RtspPlayerServer, CredentialsInTheAddressOverrideTheStoredOnes)
{
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("rtsp_server.py", {"--auth", "digest", "--user", "admin", "--password", "secret"}));
    std::string with_creds = "rtsp://admin:secret@127.0.0.1:" + std::to_string(peer.port()) + "/h264";
    struct Case {
        const char* what;
        std::string address;
        const char* user;
        const char* password;
        int want;
    };
    const Case cases[] = {
        {"stored credentials", url(peer, "/h264"), "admin", "secret", PLAYER_EVE_PLAYING},
        {"address overrides wrong stored ones", with_creds, "other", "wrong", PLAYER_EVE_PLAYING},
        {"wrong stored credentials", url(peer, "/h264"), "admin", "wrong", PLAYER_EVE_AUTHFAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRtspPlayer player;
        vxtest::PlayerObserver obs(&player);
        player.setAuthInfo(c.user, c.password);
        ASSERT_TRUE(player.open(QString::fromStdString(c.address), 0));
        ASSERT_TRUE(player.play());
        EXPECT_TRUE(obs.waitCode(c.want, 20));
        player.close();
    }
}

// The tile reads the codecs on its own thread (its info dialog, its sound controls)
// while the receive thread takes them from the description: each read gives none
// or the stream's codec. Under ThreadSanitizer an unguarded read shows too.
TEST(RtspPlayerServer, CodecsReadWhileTheDescriptionIsTaken)
{
    vxtest::PeerProcess peer;
    CRtspPlayer player;
    vxtest::PlayerObserver obs(&player);
    ASSERT_TRUE(open_served(peer, player, "/h264-pcma"));
    ASSERT_TRUE(player.play());
    std::set<int> video, audio;
    for (int i = 0; i < 15000 && !obs.has(PLAYER_EVE_PLAYING); i++) {
        video.insert(player.getVideoCodec());
        audio.insert(player.getAudioCodec());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(obs.waitCode(PLAYER_EVE_PLAYING, 15));
    video.insert(player.getVideoCodec());
    audio.insert(player.getAudioCodec());
    EXPECT_EQ(player.getVideoCodec(), VIDEO_CODEC_H264);
    EXPECT_EQ(player.getAudioCodec(), AUDIO_CODEC_G711A);
    video.erase(0);
    audio.erase(0);
    EXPECT_EQ(video, std::set<int>{VIDEO_CODEC_H264});
    EXPECT_EQ(audio, std::set<int>{AUDIO_CODEC_G711A});
}

TEST(RtspPlayerServer, PausesAndResumes)
{
    vxtest::PeerProcess peer;
    CRtspPlayer player;
    vxtest::PlayerObserver obs(&player);
    player.setWindowSize(QSize(W, H));
    ASSERT_TRUE(open_served(peer, player, "/h264"));
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(obs.waitCode(PLAYER_EVE_PLAYING, 15));
    ASSERT_TRUE(obs.waitFrames(1, 15));
    EXPECT_TRUE(player.pause());
    EXPECT_TRUE(player.isPaused());
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(player.pause()); // PLAY from the paused point
    EXPECT_TRUE(player.isPlaying());
    EXPECT_FALSE(player.isPaused());
    EXPECT_TRUE(player.stop());
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(player.isPaused());
    EXPECT_FALSE(player.pause()); // stopped: nothing to pause or resume
    EXPECT_FALSE(player.isPlaying());
}

TEST(RtspPlayerServer, ServerKilledMidStreamIsReportedAsStopped)
{
    vxtest::PeerProcess peer;
    CRtspPlayer player;
    vxtest::PlayerObserver obs(&player);
    player.setWindowSize(QSize(W, H));
    ASSERT_TRUE(open_served(peer, player, "/h265"));
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(obs.waitCode(PLAYER_EVE_PLAYING, 15));
    ASSERT_TRUE(obs.waitFrames(1, 15));
    EXPECT_FALSE(obs.has(PLAYER_EVE_STOPPED));
    peer.stop();
    EXPECT_TRUE(obs.waitCode(PLAYER_EVE_STOPPED, 10));
    EXPECT_EQ(0, player.negotiatedVideoTransport()); // cleared with the event
    player.close();
}

TEST(RtspPlayerServer, SilentServerIsReportedAsNoDataThenResumed)
{
    vxtest::PeerProcess peer;
    CRtspPlayer player;
    vxtest::PlayerObserver obs(&player);
    ASSERT_TRUE(open_served(peer, player, "/h264"));
    player.rtspClient().set_nodata_waits(2); // after open: opening resets the client
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(obs.waitCode(PLAYER_EVE_PLAYING, 15));
    ASSERT_EQ(0, kill(peer.pid(), SIGSTOP));
    bool nodata = obs.waitCode(PLAYER_EVE_NODATA, 10);
    kill(peer.pid(), SIGCONT);
    EXPECT_TRUE(nodata);
    EXPECT_EQ(1, player.negotiatedVideoTransport()); // "no data" keeps the negotiated values
    EXPECT_TRUE(obs.waitCode(PLAYER_EVE_RESUME, 10));
    EXPECT_FALSE(obs.has(PLAYER_EVE_STOPPED));
    player.close();
}
