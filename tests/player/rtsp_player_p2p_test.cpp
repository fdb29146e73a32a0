// P2P delivery: a fake remote-access bridge registered through the hook pushes
// FFmpeg-encoded access units into the player, which presents pictures that
// match the encoded ones; retiring
// the handle drops later deliveries; without a bridge there is no peer.
#include "base/sys_os.h"
#include "media/codec/media_format.h"
#include "media/player/p2p_player_bridge.h"
#include "media/player/rtsp_player.h"
#include "tests/media/av_encode.h"
#include "tests/player/player_test_helper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

const int W = 320;
const int H = 240;

// Delivers a stream the way the bridge does: the configuration, then access
// units at 25 per second, repeated until stopped, each under the handle's mutex.
class FakeBridge {
public:
    FakeBridge(int codec, std::vector<std::vector<uint8_t>> units) : m_codec(codec), m_units(std::move(units))
    {
        P2PPlayerBridgeOps ops{attach, release, this};
        p2p_player_register_bridge(&ops);
    }
    ~FakeBridge()
    {
        p2p_player_register_bridge(nullptr);
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    std::string attachedUrl;
    std::atomic<int> delivered{0};
    std::atomic<int> dropped{0};
    std::atomic<bool> released{false};
    std::shared_ptr<P2PPlayerDelivery> delivery; // the bridge's own copy

private:
    static int attach(const char* url, const std::shared_ptr<P2PPlayerDelivery>& d, void* user)
    {
        auto* self = static_cast<FakeBridge*>(user);
        if (self->m_thread.joinable())
            return P2P_ATTACH_ALREADY_OPEN;
        self->attachedUrl = url;
        self->delivery = d;
        self->m_thread = std::thread([self] { self->run(); });
        return P2P_ATTACH_SUBMITTED;
    }
    static void release(const char*, const std::shared_ptr<P2PPlayerDelivery>&, void* user)
    {
        static_cast<FakeBridge*>(user)->released = true;
    }
    void run()
    {
        p2p_delivery_config(delivery.get(), m_codec, nullptr, 0);
        for (size_t i = 0; !m_stop; i = (i + 1) % m_units.size()) {
            if (p2p_delivery_push(delivery.get(), m_units[i].data(), static_cast<int>(m_units[i].size())))
                delivered++;
            else
                dropped++;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    }

    int m_codec;
    std::vector<std::vector<uint8_t>> m_units;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

vxtest::EncodedVideo encode(const char* encoder, int count)
{
    vxtest::VideoEncodeOptions options;
    options.width = W;
    options.height = H;
    options.count = count;
    vxtest::EncodedVideo video;
    EXPECT_TRUE(vxtest::encode_video(encoder, options, &video)) << encoder;
    return video;
}

} // namespace

TEST(RtspPlayerP2P, FakeBridgePushesAccessUnitsThatArePresented)
{
    struct Case {
        const char* encoder;
        int code;
    };
    for (Case c : {Case{"libx264", VIDEO_CODEC_H264}, Case{"libx265", VIDEO_CODEC_H265}}) {
        SCOPED_TRACE(c.encoder);
        vxtest::EncodedVideo video = encode(c.encoder, 10);
        ASSERT_GE(video.units.size(), 10u);
        FakeBridge bridge(c.code, video.units);
        CRtspPlayer player;
        vxtest::PlayerObserver obs(&player);
        player.setPlayerStatistics(true);
        player.setWindowSize(QSize(W, H));
        const char* url = "rtsp://p2p://agent-1/camera/1";
        ASSERT_TRUE(player.open(url, 0));
        EXPECT_TRUE(player.isP2PMode());
        EXPECT_TRUE(player.isPlaying());
        ASSERT_EQ(P2P_ATTACH_SUBMITTED, p2p_player_attach(url, player.p2pDelivery()));
        EXPECT_EQ(url, bridge.attachedUrl);
        ASSERT_TRUE(player.play());
        // The slot signals when it goes from empty to full: take, and the next
        // picture signals again.
        ASSERT_TRUE(obs.waitFrames(1, 20));
        ASSERT_FALSE(player.presentation().take().isNull());
        ASSERT_TRUE(obs.waitFrames(2, 20));
        QImage image = player.presentation().take();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(W, image.width());
        EXPECT_EQ(H, image.height());
        // One of the encoded pictures, through decoding and RGB conversion.
        EXPECT_GE(vxtest::best_psnr(vxtest::image_luma(image), video.source_luma), 30.0);
        EXPECT_EQ(c.code, player.getVideoCodec());
        EXPECT_EQ(W, player.getVideoWidth());
        EXPECT_EQ(H, player.getVideoHeight());
        EXPECT_DOUBLE_EQ(25.0, player.getFrameRate());
        EXPECT_GE(player.decodedFrames(), 2u);
        EXPECT_GT(player.getElapse(), 0); // units 40 ms apart have arrived

        // Retired: the bridge's copy no longer reaches the player.
        player.retireP2PDelivery();
        int before = bridge.delivered.load();
        for (int i = 0; i < 200 && bridge.dropped.load() < 2; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GE(bridge.dropped.load(), 2);
        EXPECT_LE(bridge.delivered.load(), before + 1);
        p2p_player_release(url, bridge.delivery);
        EXPECT_TRUE(bridge.released.load());
        player.setClosing();
        player.close();
    }
}

TEST(RtspPlayerP2P, WithoutABridgeThereIsNoPeer)
{
    p2p_player_register_bridge(nullptr);
    CRtspPlayer player;
    ASSERT_TRUE(player.open("rtsp://p2p://agent-1/camera/1", 0));
    EXPECT_EQ(P2P_ATTACH_NO_PEER, p2p_player_attach("rtsp://p2p://agent-1/camera/1", player.p2pDelivery()));
    p2p_player_release("rtsp://p2p://agent-1/camera/1", player.p2pDelivery()); // nothing to release
}

TEST(RtspPlayerP2P, HandleOutlivesThePlayer)
{
    std::vector<std::vector<uint8_t>> units = encode("libx264", 2).units;
    ASSERT_EQ(2u, units.size());
    std::shared_ptr<P2PPlayerDelivery> kept;
    {
        CRtspPlayer player;
        ASSERT_TRUE(player.open("rtsp://p2p://agent/x", 0));
        kept = player.p2pDelivery();
        EXPECT_EQ(kept, player.p2pDelivery()); // the same handle until retired
        EXPECT_EQ(1, p2p_delivery_config(kept.get(), VIDEO_CODEC_H264, nullptr, 0));
        EXPECT_EQ(1, p2p_delivery_push(kept.get(), units[0].data(), static_cast<int>(units[0].size())));
        EXPECT_TRUE(player.isVideoOpen());
    }
    EXPECT_EQ(nullptr, kept->player);
    EXPECT_EQ(0, p2p_delivery_push(kept.get(), units[1].data(), static_cast<int>(units[1].size())));
    EXPECT_EQ(0, p2p_delivery_config(kept.get(), VIDEO_CODEC_H264, nullptr, 0));
}

TEST(RtspPlayerP2P, SoftPauseHoldsPresentation)
{
    std::vector<std::vector<uint8_t>> units = encode("libx264", 6).units;
    ASSERT_EQ(6u, units.size());
    CRtspPlayer player;
    vxtest::PlayerObserver obs(&player);
    player.setPlayerStatistics(true);
    player.setWindowSize(QSize(W, H));
    ASSERT_TRUE(player.open("rtsp://p2p://agent/x", 0));
    std::shared_ptr<P2PPlayerDelivery> d = player.p2pDelivery();
    EXPECT_EQ(0, player.getElapse()); // nothing arrived yet
    EXPECT_TRUE(player.pause());
    EXPECT_TRUE(player.isPaused());
    EXPECT_FALSE(player.isPlaying());
    for (auto& u : units)
        p2p_delivery_push(d.get(), u.data(), static_cast<int>(u.size()));
    EXPECT_GE(player.decodedFrames(), 5u);
    EXPECT_FALSE(obs.waitFrames(1, 1)); // decoded, queued, not presented
    // The P2P timer runs from the first delivery; let it pass 20 ms so a restart
    // shows.
    for (int i = 0; i < 1000 && player.getElapse() < 20; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(player.getElapse(), 20);
    const uint32_t resumed_after = sys_os_get_ms();
    EXPECT_FALSE(player.pause());
    EXPECT_TRUE(player.isPlaying());
    EXPECT_TRUE(obs.waitFrames(1, 10));
    // Restarted on resume: it counts no more than the time since then, on the same
    // clock, however long the wait for the picture took.
    const long long elapse = player.getElapse();
    EXPECT_LE(elapse, static_cast<long long>(static_cast<uint32_t>(sys_os_get_ms() - resumed_after)));
}
