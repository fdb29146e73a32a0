// Streams over data channels end to end: a session with the node agent behind the
// signalling stand-in, the agent playing the GStreamer RTSP server's mounts through
// ffmpeg and sending their access units on "rtspch" channels, and the client's
// bridge reassembling them into a player. H.264 and H.265 pictures match FFmpeg's
// own decode of the mount; the agent's hostile stream modes; release sends
// "closeStream", a forced stop sends none; ten open/close cycles leave nothing; the
// players reach the session through the registry's route.
#include "p2p/session/p2p_rtc_peer.h"
#include "p2p/stream/p2p_stream_table.h"

#include "app/p2p_registry_hook.h"
#include "base/sys_log.h"
#include "media/codec/media_format.h"
#include "media/player/p2p_player_bridge.h"
#include "media/player/rtsp_player.h"
#include "p2p/stream/p2p_player_route.h"
#include "p2p/stream/p2p_rtsp_bridge.h"
#include "p2p/stream/stream_label.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"
#include "tests/p2p/stream_picture.h"
#include "tests/player/player_test_helper.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <unistd.h>

namespace {

constexpr const char* kAgent = "AGENT1";
constexpr const char* kCode = "123456";
constexpr const char* kCamera = "0b9f1c2e-aaaa-4bbb-8ccc-1234567890ab";
// Real time allowed for peers to act (a loaded machine is slow); not a measure.
constexpr int kPeerWaitMs = 60000;

bool waitUntil(const std::function<bool()>& done, int wait_ms = kPeerWaitMs)
{
    for (int waited = 0; waited < wait_ms; waited += 5) {
        if (done())
            return true;
        usleep(5000);
    }
    return done();
}

std::string streamAddress(const char* path)
{
    return std::string("rtsp://p2p://") + kCamera + path;
}

int countLines(const std::string& text, const std::string& needle)
{
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        n += line.find(needle) != std::string::npos;
    return n;
}

// The registry as the device store sees it: one camera, served by the session.
class OneCameraRegistry : public P2PRegistry {
public:
    explicit OneCameraRegistry(std::shared_ptr<P2PRtcPeer> peer) : peer_(std::move(peer)) {}
    int listDevices(p2p_device_info*, int) override { return 0; }
    std::shared_ptr<P2PPeerLink> peerForUuid(const std::string& uuid) override
    {
        return uuid == kCamera ? peer_ : nullptr;
    }

private:
    std::shared_ptr<P2PRtcPeer> peer_;
};

} // namespace

class P2PStreamTest : public testing::Test {
protected:
    void SetUp() override
    {
        log_set_level(LL_DEBUG);
        log_init(dir_.file("client.log").c_str());
    }
    void TearDown() override
    {
        if (peer_)
            peer_->stopP2PSession();
        peer_.reset();
        log_close();
    }
    std::string logText() const { return vxtest::read_file(dir_.file("client.log")); }

    // The RTSP server, signalling, the agent (with extra options) and a connected session.
    void connect(const std::vector<std::string>& agentOptions = {})
    {
        ASSERT_TRUE(rtsp_.start("rtsp_server.py"));
        ASSERT_TRUE(signal_.start("p2p/signal.mjs"));
        const std::string signalUrl = "ws://127.0.0.1:" + std::to_string(signal_.port()) + "/";
        std::vector<std::string> args = {"--loopback", "--signal", signalUrl, "--id", kAgent, "--rtsp-base",
                                         rtspBase()};
        args.insert(args.end(), agentOptions.begin(), agentOptions.end());
        ASSERT_TRUE(agent_.start("p2p/agent.mjs", args));
        P2PSessionConfig config;
        config.signalServer = signalUrl;
        config.ice.loopback_only = true;
        config.replyWaitMs = 2000;
        peer_ = std::make_shared<P2PRtcPeer>(kAgent, kCode, config);
        peer_->startSupervised();
        ASSERT_TRUE(waitUntil([&] { return peer_->overallSessionState() == P2PSessionConnected; }))
            << "state " << peer_->overallSessionState() << "\n" << logText();
    }
    // Ends the session and every peer, and connects anew with other agent options.
    void reconnect(const std::vector<std::string>& agentOptions)
    {
        TearDown();
        peer_.reset();
        agent_.stop();
        signal_.stop();
        rtsp_.stop();
        SetUp();
        connect(agentOptions);
    }
    std::string rtspBase() const { return "rtsp://127.0.0.1:" + std::to_string(rtsp_.port()); }

    // Opens the player on address and attaches it; 0 when submitted.
    int attach(CRtspPlayer& player, const std::string& address)
    {
        player.setPlayerStatistics(true);
        if (!player.open(QString::fromStdString(address), 0) || !player.play())
            return -1;
        return peer_->streams().attachPlayerToRtspToken(address, &player, peer_->controlToken());
    }

    // At least n frames decoded by the player.
    bool waitDecoded(CRtspPlayer& player, uint64_t n)
    {
        return waitUntil([&] { return player.decodedFrames() >= n; });
    }

    std::shared_ptr<P2PRtspClientBridge> waitBridge(const std::string& address)
    {
        std::shared_ptr<P2PRtspClientBridge> bridge;
        waitUntil([&] { return (bridge = peer_->streams().bridgeFor(address)) != nullptr; });
        return bridge;
    }

    vxtest::TempDir dir_;
    vxtest::PeerProcess rtsp_;
    vxtest::PeerProcess signal_;
    vxtest::PeerProcess agent_;
    std::shared_ptr<P2PRtcPeer> peer_;
};

TEST_F(P2PStreamTest, H264AndH265PlayAsFFmpegDecodesThemAndReleaseSendsCloseStream)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    struct Case {
        const char* path;
        int codec;
    };
    int released = 0;
    for (Case c : {Case{"/h264", VIDEO_CODEC_H264}, Case{"/h265", VIDEO_CODEC_H265}}) {
        SCOPED_TRACE(c.path);
        const std::string address = streamAddress(c.path);
        CRtspPlayer player;
        vxtest::PlayerObserver obs(&player);
        player.setWindowSize(QSize(vxtest::kStreamWidth, vxtest::kStreamHeight));
        ASSERT_EQ(0, attach(player, address));
        EXPECT_TRUE(peer_->streams().hasRtspPlayback(address, player.p2pDelivery()));
        // A second attach of the same address, pending or running, is refused.
        CRtspPlayer other;
        EXPECT_EQ(2, peer_->streams().attachPlayerToRtspToken(address, &other, peer_->controlToken()));
        auto bridge = waitBridge(address);
        ASSERT_TRUE(bridge) << logText();
        EXPECT_EQ(streamLabelFor(address), bridge->label());
        ASSERT_TRUE(waitDecoded(player, 3)) << "delivered " << bridge->counters().framesDelivered << " undecoded "
                                            << player.undecodedUnits();
        EXPECT_EQ(2, peer_->streams().state(address));
        EXPECT_EQ(2, peer_->streams().attachPlayerToRtspToken(address, &other, peer_->controlToken()));
        player.presentation().take();
        const int seen = obs.frames();
        ASSERT_TRUE(obs.waitFrames(seen + 1, 30));
        const QImage image = player.presentation().take();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(c.codec, player.getVideoCodec());
        vxtest::expectPictureAsFFmpegDecodes(image, rtspBase() + c.path);
        const auto k = bridge->counters();
        EXPECT_EQ(1u, k.configs);
        EXPECT_EQ(c.codec, k.lastConfigCodec);
        EXPECT_GT(k.lastConfigBytes, 10u);
        EXPECT_GE(k.framesDelivered, 3u);
        EXPECT_EQ(0u, k.framesCorrupted + k.framesOverBounds + k.fragmentsDuplicate + k.fragmentsOutOfRange);
        EXPECT_EQ(0u, player.undecodedUnits());

        // Release: "closeStream" goes out, the agent answers "streamClosed", the entries go.
        peer_->streams().releaseRtspPlayback(address, player.p2pDelivery(), peer_->controlToken());
        released++;
        EXPECT_EQ(released, peer_->streams().counters().closeStreamsSent.load());
        EXPECT_TRUE(bridge->stopped());
        EXPECT_EQ(0, peer_->streams().state(address));
        EXPECT_FALSE(peer_->streams().hasRtspPlayback(address, player.p2pDelivery()));
        ASSERT_TRUE(waitUntil([&] { return peer_->streams().counters().noticesClosed.load() == released; }));
        EXPECT_GE(peer_->streams().counters().noticesOpened.load(), released);
        // A handle that owns nothing changes nothing and sends nothing.
        peer_->streams().releaseRtspPlayback(address, other.p2pDelivery(), peer_->controlToken());
        EXPECT_EQ(released, peer_->streams().counters().closeStreamsSent.load());
        player.setClosing();
        player.close();
    }
    EXPECT_EQ(released, countLines(logText(), "[P2P-RTSP] streamClosed"));
    EXPECT_EQ(0, peer_->streams().counters().refusedChannels.load());
}

TEST_F(P2PStreamTest, ForcedStopSendsNoCloseStream)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    const std::string address = streamAddress("/h264");
    CRtspPlayer player;
    vxtest::PlayerObserver obs(&player);
    ASSERT_EQ(0, attach(player, address));
    auto bridge = waitBridge(address);
    ASSERT_TRUE(bridge);
    ASSERT_TRUE(waitDecoded(player, 2));
    peer_->streams().stopRtspStream(address);
    EXPECT_EQ(0, peer_->streams().counters().closeStreamsSent.load());
    EXPECT_TRUE(bridge->stopped());
    EXPECT_EQ(0, peer_->streams().state(address));
    EXPECT_FALSE(peer_->streams().hasRtspPlayback(address, player.p2pDelivery()));
    // The entries are gone: the address can be attached again at once.
    CRtspPlayer again;
    EXPECT_EQ(0, attach(again, address));
    EXPECT_EQ(0, peer_->streams().counters().closeStreamsSent.load());
    peer_->streams().requestCloseRtspStream(address);
    peer_->streams().stopRtspStream(address);
    EXPECT_EQ(1, peer_->streams().counters().closeStreamsSent.load());

    // The session's stop ends a running stream and a pending one, and sends nothing.
    CRtspPlayer running;
    CRtspPlayer pending;
    ASSERT_EQ(0, attach(running, address));
    auto last = waitBridge(address);
    ASSERT_TRUE(last) << logText();
    ASSERT_EQ(0, attach(pending, streamAddress("/no-such-mount")));
    peer_->stopP2PSession();
    EXPECT_TRUE(last->stopped());
    EXPECT_EQ(0, peer_->streams().state(address));
    EXPECT_FALSE(peer_->streams().hasRtspPlayback(streamAddress("/no-such-mount"), pending.p2pDelivery()));
    EXPECT_EQ(1, peer_->streams().counters().closeStreamsSent.load());
    for (CRtspPlayer* p : {&player, &again, &running, &pending}) {
        p->setClosing();
        p->close();
    }
}

// The agent opens a channel for every request, all with the address's label, even
// for a request the client ended before that channel came. Holding the requests in
// a batch makes the ended request's channel arrive while the next request of the
// address waits: it binds first, and then gives way to the request's own channel
// (or closes, and the request waits again), so the next player still plays.
// A tile knows the control channel by its token only. The token names the channel it
// was given for: once the session's channel is another, the old token attaches
// nothing, and a release on it unbinds the stream without telling the agent.
TEST_F(P2PStreamTest, AControlTokenNamesOnlyTheChannelItWasGivenFor)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    const uint64_t token = peer_->controlToken();
    ASSERT_NE(0u, token);
    EXPECT_TRUE(peer_->controlTokenOpen(token));
    EXPECT_FALSE(peer_->controlTokenOpen(0));
    EXPECT_FALSE(peer_->controlTokenOpen(token + 1));
    const std::string address = streamAddress("/h264");
    CRtspPlayer player;
    vxtest::PlayerObserver obs(&player);
    ASSERT_EQ(0, attach(player, address));
    ASSERT_TRUE(waitBridge(address)) << logText();

    // The session reconnects: its new control channel has a token of its own.
    peer_->stop();
    EXPECT_EQ(0u, peer_->controlToken());
    EXPECT_FALSE(peer_->controlTokenOpen(token));
    peer_->start();
    ASSERT_TRUE(waitUntil([&] { return peer_->overallSessionState() == P2PSessionConnected; })) << logText();
    const uint64_t next = peer_->controlToken();
    EXPECT_NE(0u, next);
    EXPECT_NE(token, next);
    EXPECT_FALSE(peer_->controlTokenOpen(token));
    EXPECT_TRUE(peer_->controlTokenOpen(next));

    CRtspPlayer late;
    vxtest::PlayerObserver lateObs(&late);
    late.setPlayerStatistics(true);
    ASSERT_TRUE(late.open(QString::fromStdString(address), 0) && late.play());
    const P2PStreamCounters& counters = peer_->streams().counters();
    const int opens = counters.openStreamsSent.load();
    EXPECT_EQ(1, peer_->streams().attachPlayerToRtspToken(address, &late, token));
    EXPECT_FALSE(peer_->streams().hasRtspPlayback(address, late.p2pDelivery()));
    EXPECT_EQ(opens, counters.openStreamsSent.load());

    ASSERT_EQ(0, peer_->streams().attachPlayerToRtspToken(address, &late, next));
    EXPECT_TRUE(peer_->streams().hasRtspPlayback(address, late.p2pDelivery()));
    const int closes = counters.closeStreamsSent.load();
    peer_->streams().releaseRtspPlayback(address, late.p2pDelivery(), token);
    EXPECT_FALSE(peer_->streams().hasRtspPlayback(address, late.p2pDelivery()));
    EXPECT_EQ(closes, counters.closeStreamsSent.load());
}

TEST_F(P2PStreamTest, ChannelOfAnEndedRequestGivesWayToTheNextRequest)
{
    struct Case {
        const char* name;
        const char* batch; // the requests the agent holds: open, (close,) open
        bool release;
    };
    for (Case c : {Case{"released, \"closeStream\" sent", "3", true}, Case{"forced stop, nothing sent", "2", false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(reconnect({"--stream-batch", c.batch}));
        const std::string address = streamAddress("/h264");
        CRtspPlayer first;
        CRtspPlayer second;
        ASSERT_EQ(0, attach(first, address));
        if (c.release)
            peer_->streams().releaseRtspPlayback(address, first.p2pDelivery(), peer_->controlToken());
        else
            peer_->streams().stopRtspStream(address);
        EXPECT_FALSE(peer_->streams().hasRtspPlayback(address, first.p2pDelivery()));
        ASSERT_EQ(0, attach(second, address)); // completes the batch
        ASSERT_TRUE(waitDecoded(second, 5)) << logText();
        EXPECT_EQ(0u, first.decodedFrames());
        EXPECT_TRUE(peer_->streams().hasRtspPlayback(address, second.p2pDelivery()));
        EXPECT_EQ(0, peer_->streams().counters().refusedChannels.load());
        ASSERT_TRUE(waitUntil([&] {
            const std::string log = logText();
            return countLines(log, "replaces the stale one") + countLines(log, "waits for its own") == 1;
        })) << logText();
        // A replaced stale channel whose request was sent "closeStream" is the agent's
        // to close: closed from both ends at once, its stream id stays taken.
        const int replaced = countLines(logText(), "replaces the stale one");
        EXPECT_EQ(c.release ? replaced : 0, peer_->streams().counters().staleChannelsLeftToAgent.load()) << logText();
        peer_->streams().releaseRtspPlayback(address, second.p2pDelivery(), peer_->controlToken());
        EXPECT_EQ(0, peer_->streams().state(address));
        EXPECT_EQ(c.release ? 2 : 1, peer_->streams().counters().closeStreamsSent.load());
        for (CRtspPlayer* p : {&first, &second}) {
            p->setClosing();
            p->close();
        }
    }
}

// A channel of an ended request that comes with no request waiting: the agent was
// sent "closeStream" for it and closes it itself, so the session leaves it alone (a
// close from both ends at once keeps the stream id taken in the library, and the
// agent's next channel on that id is refused); after a forced stop the agent was told
// nothing and the session closes it. Either way the address plays again. The agent
// holds the first two requests, so the channel is opened only after the stop.
TEST_F(P2PStreamTest, AStaleChannelIsClosedOnlyWhenTheAgentWasNotToldToCloseIt)
{
    struct Case {
        const char* name;
        bool closeStream; // the tile's forced stop: "closeStream" first
        int leftToAgent;
        int closedBySession;
    };
    for (Case c : {Case{"\"closeStream\" then the stop", true, 1, 0}, Case{"the stop alone", false, 0, 1}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(reconnect({"--stream-batch", "2"}));
        const std::string address = streamAddress("/h264");
        CRtspPlayer first;
        CRtspPlayer other;
        ASSERT_EQ(0, attach(first, address));
        if (c.closeStream)
            peer_->streams().requestCloseRtspStream(address);
        peer_->streams().stopRtspStream(address);
        if (!c.closeStream)
            ASSERT_EQ(0, attach(other, streamAddress("/h265"))); // completes the batch
        ASSERT_TRUE(waitUntil([&] { return peer_->streams().counters().staleChannelsLeftToAgent.load() + peer_->streams().counters().staleChannelsClosed.load() == 1; }))
            << logText();
        EXPECT_EQ(c.leftToAgent, peer_->streams().counters().staleChannelsLeftToAgent.load());
        EXPECT_EQ(c.closedBySession, peer_->streams().counters().staleChannelsClosed.load());
        EXPECT_EQ(0, peer_->streams().counters().refusedChannels.load());
        CRtspPlayer again;
        ASSERT_EQ(0, attach(again, address));
        ASSERT_TRUE(waitDecoded(again, 2)) << logText();
        EXPECT_EQ(0u, first.decodedFrames());
        for (CRtspPlayer* p : {&first, &other, &again}) {
            p->setClosing();
            p->close();
        }
    }
}

TEST_F(P2PStreamTest, TenOpenCloseCyclesLeaveNothingBehind)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    const std::string address = streamAddress("/h264");
    for (int cycle = 0; cycle < 10; cycle++) {
        SCOPED_TRACE(cycle);
        CRtspPlayer player;
        vxtest::PlayerObserver obs(&player);
        ASSERT_EQ(0, attach(player, address));
        auto bridge = waitBridge(address);
        ASSERT_TRUE(bridge);
        ASSERT_TRUE(waitDecoded(player, 1));
        peer_->streams().releaseRtspPlayback(address, player.p2pDelivery(), peer_->controlToken());
        EXPECT_EQ(0, peer_->streams().state(address));
        EXPECT_FALSE(peer_->streams().hasRtspPlayback(address, player.p2pDelivery()));
        player.setClosing();
        player.close();
        bridge.reset();
    }
    EXPECT_EQ(10, peer_->streams().counters().closeStreamsSent.load());
    ASSERT_TRUE(waitUntil([&] { return peer_->streams().counters().noticesClosed.load() == 10; }));
    // The session stops with nothing left to stop.
    peer_->stopP2PSession();
    EXPECT_EQ(0, peer_->streams().state(address));
}

// The hostile modes of the agent: frames over the bounds are dropped with one
// WARN, the assembly stays within one frame, and the next frames play; duplicate
// and out-of-range fragments are ignored; "stop" ends the stream and keeps it
// entered until released; a label with a wrong or upper-case hash is closed.
TEST_F(P2PStreamTest, HostileStreamModes)
{
    const std::vector<std::string> modes = {"count65535", "total-over", "dup", "out-of-range",
                                            "stop-text",  "wrong-hash", "upper-hash"};
    for (const std::string& mode : modes) {
        SCOPED_TRACE(mode);
        ASSERT_NO_FATAL_FAILURE(reconnect({"--stream-mode", mode}));
        const std::string address = streamAddress("/h264");
        CRtspPlayer player;
        vxtest::PlayerObserver obs(&player);
        ASSERT_EQ(0, attach(player, address));

        if (mode == "wrong-hash" || mode == "upper-hash") {
            ASSERT_TRUE(waitUntil([&] { return peer_->streams().counters().refusedChannels.load() == 1; })) << logText();
            EXPECT_EQ(0, peer_->streams().state(address));
            // Still pending: the right channel may yet come; the same address is refused.
            EXPECT_TRUE(peer_->streams().hasRtspPlayback(address, player.p2pDelivery()));
            CRtspPlayer other;
            EXPECT_EQ(2, peer_->streams().attachPlayerToRtspToken(address, &other, peer_->controlToken()));
            peer_->streams().releaseRtspPlayback(address, player.p2pDelivery(), peer_->controlToken());
            EXPECT_FALSE(peer_->streams().hasRtspPlayback(address, player.p2pDelivery()));
            EXPECT_EQ(1, peer_->streams().counters().closeStreamsSent.load());
            EXPECT_EQ(1, countLines(logText(), "matches no pending stream; closed"));
        } else if (mode == "stop-text") {
            auto bridge = waitBridge(address);
            ASSERT_TRUE(bridge);
            ASSERT_TRUE(waitUntil([&] { return bridge->stopped(); })) << logText();
            EXPECT_EQ(1u, bridge->counters().stopTexts);
            EXPECT_EQ(3, peer_->streams().state(address));
            EXPECT_FALSE(peer_->streams().hasRtspPlayback(address, player.p2pDelivery()));
            CRtspPlayer other;
            EXPECT_EQ(2, peer_->streams().attachPlayerToRtspToken(address, &other, peer_->controlToken()));
            peer_->streams().releaseRtspPlayback(address, player.p2pDelivery(), peer_->controlToken());
            EXPECT_EQ(0, peer_->streams().state(address));
            EXPECT_EQ(0, attach(other, address));
            other.setClosing();
            other.close();
        } else {
            auto bridge = waitBridge(address);
            ASSERT_TRUE(bridge);
            ASSERT_TRUE(waitDecoded(player, 1)) << logText();
            const uint64_t decodedAtFirst = player.decodedFrames();
            ASSERT_TRUE(waitUntil([&] { return player.decodedFrames() >= decodedAtFirst + 5; })) << logText();
            const auto k = bridge->counters();
            EXPECT_LE(k.peakAssemblyBytes, P2PRtspClientBridge::kMaxFrameBytes);
            EXPECT_EQ(0u, k.framesCorrupted);
            EXPECT_EQ(0u, player.undecodedUnits());
            if (mode == "count65535" || mode == "total-over") {
                EXPECT_GE(k.framesOverBounds, 1u);
                EXPECT_EQ(1, k.boundWarnings);
                EXPECT_EQ(1, countLines(logText(), "Frame dropped:"));
                // The hostile run was 400 fragments of 64 KiB: the assembly never took one
                // beyond what a single frame may announce.
                EXPECT_LT(k.peakAssemblyBytes, size_t{1} << 20);
            } else if (mode == "dup") {
                // Fragments came twice: every frame's copies were ignored.
                EXPECT_GE(k.fragmentsDuplicate, k.framesDelivered - 1);
                EXPECT_GT(k.fragmentsDuplicate, 0u);
            } else {
                EXPECT_GE(k.fragmentsOutOfRange, k.framesDelivered - 1);
                EXPECT_GT(k.fragmentsOutOfRange, 0u);
            }
            peer_->streams().releaseRtspPlayback(address, player.p2pDelivery(), peer_->controlToken());
        }
        player.setClosing();
        player.close();
    }
}

TEST_F(P2PStreamTest, PlayersReachTheSessionThroughTheRegistry)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    auto registry = std::make_shared<OneCameraRegistry>(peer_);
    p2p_register_registry(registry);
    p2p_stream_register_player_bridge();
    const std::string address = streamAddress("/h265");
    {
        CRtspPlayer player;
        vxtest::PlayerObserver obs(&player);
        player.setPlayerStatistics(true);
        ASSERT_TRUE(player.open(QString::fromStdString(address), 0));
        ASSERT_TRUE(player.play());
        EXPECT_EQ(P2P_ATTACH_NO_PEER, p2p_player_attach("rtsp://p2p://another-camera/h265", player.p2pDelivery()));
        ASSERT_EQ(P2P_ATTACH_SUBMITTED, p2p_player_attach(address.c_str(), player.p2pDelivery()));
        EXPECT_EQ(P2P_ATTACH_ALREADY_OPEN, p2p_player_attach(address.c_str(), player.p2pDelivery()));
        ASSERT_TRUE(waitDecoded(player, 2)) << logText();
        EXPECT_EQ(VIDEO_CODEC_H265, player.getVideoCodec());
        p2p_player_release(address.c_str(), player.p2pDelivery());
        EXPECT_EQ(1, peer_->streams().counters().closeStreamsSent.load());
        EXPECT_EQ(0, peer_->streams().state(address));
        player.setClosing();
        player.close();
    }
    p2p_stream_unregister_player_bridge();
    p2p_register_registry(nullptr);
    EXPECT_EQ(kCamera, p2pStreamUuid(address));
    EXPECT_EQ("", p2pStreamUuid("rtsp://127.0.0.1/h264"));
}
