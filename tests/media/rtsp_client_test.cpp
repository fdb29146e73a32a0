// The RTSP client session against the GStreamer test server: negotiation over
// TCP interleaved and UDP, access units of each codec delivered, parameter
// sets, authentication, keep-alive, a frozen server and the end of the session
// when the server goes away.
#include "media/codec/video_size.h"
#include "media/media_startup.h"
#include "media/rtsp/rtsp_client.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"
#include "tests/media/rtsp_client_helper.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Collects the notify codes and the video access units of one client.
struct Observer {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<int> codes;
    int units = 0;
    bool start_code_ok = true;

    static int on_notify(int code, void* user)
    {
        auto* o = static_cast<Observer*>(user);
        std::lock_guard<std::mutex> lock(o->mu);
        o->codes.push_back(code);
        o->cv.notify_all();
        return 0;
    }
    static int on_video(uint8_t* data, int len, uint32_t, uint16_t, void* user)
    {
        auto* o = static_cast<Observer*>(user);
        std::lock_guard<std::mutex> lock(o->mu);
        if (len < 5 || data[0] != 0 || data[1] != 0)
            o->start_code_ok = false;
        o->units++;
        o->cv.notify_all();
        return 0;
    }
    bool wait_code(int code, int seconds)
    {
        std::unique_lock<std::mutex> lock(mu);
        return cv.wait_for(lock, std::chrono::seconds(seconds), [&] {
            for (int c : codes)
                if (c == code)
                    return true;
            return false;
        });
    }
    bool wait_units(int n, int seconds)
    {
        std::unique_lock<std::mutex> lock(mu);
        return cv.wait_for(lock, std::chrono::seconds(seconds), [&] { return units >= n; });
    }
    bool has(int code)
    {
        std::lock_guard<std::mutex> lock(mu);
        for (int c : codes)
            if (c == code)
                return true;
        return false;
    }
};

std::string url(const vxtest::PeerProcess& peer, const char* path)
{
    return "rtsp://127.0.0.1:" + std::to_string(peer.port()) + path;
}

class RtspClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(1, media_startup()); }
    void attach(CRtspClient& client, Observer& obs)
    {
        client.set_notify_cb(Observer::on_notify, &obs);
        client.set_video_cb(Observer::on_video);
    }
};

} // namespace

TEST_F(RtspClientTest, PlaysEachCodecOverEachTransport)
{
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("rtsp_server.py"));
    const struct {
        const char* path;
        int udp;
        int codec;
        int transport;
    } cases[] = {{"/h264", 0, 1, 1}, {"/h264", 1, 1, 2}, {"/h265", 0, 4, 1}, {"/h265", 1, 4, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.udp ? " udp" : " tcp"));
        Observer obs;
        CRtspClient client;
        attach(client, obs);
        client.set_rtp_over_udp(c.udp);
        ASSERT_EQ(1, client.rtsp_start(url(peer, c.path).c_str(), "", ""));
        EXPECT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 15));
        EXPECT_TRUE(obs.wait_units(5, 15));
        EXPECT_TRUE(obs.start_code_ok);
        EXPECT_EQ(c.codec, client.m_rua.video_codec);
        EXPECT_EQ(c.transport, client.negotiatedVideoTransport());
        EXPECT_EQ(obs.codes.front(), RTSP_EVE_CONNECTING);
        client.rtsp_stop();
        client.rtsp_close();
        EXPECT_EQ(0u, client.m_rua.state);
    }
}

TEST_F(RtspClientTest, AuthenticatesAndReportsAWrongPassword)
{
    const struct {
        const char* auth;
        const char* password;
        int expected;
    } cases[] = {{"digest", "secret", RTSP_EVE_PLAYING},
                 {"basic", "secret", RTSP_EVE_PLAYING},
                 {"digest", "wrong", RTSP_EVE_AUTHFAILED},
                 {"basic", "wrong", RTSP_EVE_AUTHFAILED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.auth) + " " + c.password);
        vxtest::PeerProcess peer;
        ASSERT_TRUE(peer.start("rtsp_server.py", {"--auth", c.auth, "--user", "admin", "--password", "secret"}));
        Observer obs;
        CRtspClient client;
        attach(client, obs);
        ASSERT_EQ(1, client.rtsp_start(url(peer, "/h264").c_str(), "admin", c.password));
        EXPECT_TRUE(obs.wait_code(c.expected, 15));
        if (c.expected == RTSP_EVE_AUTHFAILED) {
            EXPECT_TRUE(obs.wait_code(RTSP_EVE_STOPPED, 10));
            EXPECT_FALSE(obs.has(RTSP_EVE_PLAYING));
        } else {
            EXPECT_TRUE(obs.wait_units(3, 15));
        }
        client.rtsp_close();
    }
}

TEST_F(RtspClientTest, CredentialsInTheUrlWin)
{
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("rtsp_server.py", {"--auth", "digest", "--user", "admin", "--password", "secret"}));
    Observer obs;
    CRtspClient client;
    attach(client, obs);
    std::string u = "rtsp://admin:secret@127.0.0.1:" + std::to_string(peer.port()) + "/h264";
    ASSERT_EQ(1, client.rtsp_start(u.c_str(), "other", "nope"));
    EXPECT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 15));
    client.rtsp_close();
}

TEST_F(RtspClientTest, KillingTheServerEndsTheSessionWithStopped)
{
    for (int udp : {0, 1}) {
        SCOPED_TRACE(udp ? "udp" : "tcp");
        vxtest::PeerProcess peer;
        ASSERT_TRUE(peer.start("rtsp_server.py"));
        Observer obs;
        CRtspClient client;
        attach(client, obs);
        client.set_rtp_over_udp(udp);
        client.set_nodata_waits(2);
        ASSERT_EQ(1, client.rtsp_start(url(peer, "/h264").c_str(), "", ""));
        ASSERT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 15));
        peer.stop();
        EXPECT_TRUE(obs.wait_code(RTSP_EVE_STOPPED, 10));
        if (udp) {
            EXPECT_TRUE(obs.wait_code(RTSP_EVE_NODATA, 10)); // the UDP thread runs until close
        }
        client.rtsp_close();
    }
}

TEST_F(RtspClientTest, KeepAliveHoldsAShortSession)
{
    // A 10-second session time-out (the shortest the client accepts): keep-alive
    // every 5 s; without it the server would drop the session and the stream.
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("rtsp_server.py", {"--timeout", "10"}));
    Observer obs;
    CRtspClient client;
    attach(client, obs);
    client.set_rtp_over_udp(1);
    ASSERT_EQ(1, client.rtsp_start(url(peer, "/h264").c_str(), "", ""));
    ASSERT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 15));
    EXPECT_EQ(10u, client.m_rua.session_timeout);
    // The receive thread sends the keep-alives: the count is read under the request lock.
    auto cseq = [&client] {
        rcua_tx_lock(&client.m_rua);
        uint32_t value = client.m_rua.cseq;
        rcua_tx_unlock(&client.m_rua);
        return value;
    };
    uint32_t cseq_before = cseq();
    std::this_thread::sleep_for(std::chrono::seconds(13));
    EXPECT_GE(cseq(), cseq_before + 2);
    int units;
    {
        std::lock_guard<std::mutex> lock(obs.mu);
        units = obs.units;
    }
    EXPECT_TRUE(obs.wait_units(units + 5, 5));
    EXPECT_FALSE(obs.has(RTSP_EVE_STOPPED));
    client.rtsp_close();
}

TEST_F(RtspClientTest, RefusesOtherSchemesAndReportsConnectFailure)
{
    CRtspClient client;
    EXPECT_EQ(0, client.rtsp_start("ftp://127.0.0.1/x", "", ""));
    EXPECT_EQ(0, client.rtsp_start("rtsp:///x", "", ""));
    // A port nobody listens on.
    Observer obs;
    attach(client, obs);
    ASSERT_EQ(1, client.rtsp_start("rtsp://127.0.0.1:1/x", "", ""));
    EXPECT_TRUE(obs.wait_code(RTSP_EVE_CONNFAIL, 10));
    client.rtsp_close();
    EXPECT_FALSE(obs.has(RTSP_EVE_STOPPED));
}

TEST_F(RtspClientTest, SecureSchemesReportConnectFailureNotSuccess)
{
    for (const char* u : {"rtsps://127.0.0.1:1/x", "http://127.0.0.1:1/x", "ws://127.0.0.1:1/x"}) {
        SCOPED_TRACE(u);
        Observer obs;
        CRtspClient client;
        attach(client, obs);
        ASSERT_EQ(1, client.rtsp_start(u, "", ""));
        EXPECT_TRUE(obs.wait_code(RTSP_EVE_CONNFAIL, 10));
        client.rtsp_close();
        EXPECT_FALSE(obs.has(RTSP_EVE_PLAYING));
    }
}

TEST_F(RtspClientTest, AskingForTlsOnAPlainUrlFailsInsteadOfPlayingInTheClear)
{
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("rtsp_server.py"));
    Observer obs;
    CRtspClient client;
    attach(client, obs);
    client.set_rtsp_over_ssl(1);
    ASSERT_EQ(1, client.rtsp_start(url(peer, "/h264").c_str(), "", ""));
    EXPECT_TRUE(obs.wait_code(RTSP_EVE_CONNFAIL, 10));
    client.rtsp_close();
    EXPECT_FALSE(obs.has(RTSP_EVE_PLAYING));
}

TEST_F(RtspClientTest, MjpegAacAndPcmaMountsDeliverUnitsOfTheirCodec)
{
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("rtsp_server.py"));
    const struct {
        const char* path;
        int udp;
        int video_codec;
        int audio_codec;
        int sample_rate;
    } cases[] = {{"/mjpeg", 0, 3, 0, 8000}, {"/mjpeg", 1, 3, 0, 8000}, {"/aac", 0, 0, 4, 16000},
                 {"/pcma", 0, 0, 1, 8000},  {"/pcma", 1, 0, 1, 8000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.udp ? " udp" : " tcp"));
        vxtest::RtspObserver obs;
        CRtspClient client;
        obs.attach(client);
        client.set_rtp_over_udp(c.udp);
        ASSERT_EQ(1, client.rtsp_start(url(peer, c.path).c_str(), "", ""));
        ASSERT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 15));
        EXPECT_EQ(c.video_codec, client.m_rua.video_codec);
        EXPECT_EQ(c.audio_codec, client.m_rua.audio_codec);
        EXPECT_EQ(c.sample_rate, client.m_rua.sample_rate);
        if (c.video_codec == 3) {
            ASSERT_TRUE(obs.wait_video(3, 15));
            const std::string image = obs.video().back().bytes;
            EXPECT_EQ(0xFF, static_cast<uint8_t>(image[0]));
            EXPECT_EQ(0xD8, static_cast<uint8_t>(image[1]));
            int w = 0, h = 0;
            EXPECT_EQ(1, avc_parse_video_size(3, reinterpret_cast<const unsigned char*>(image.data()),
                                              static_cast<int>(image.size()), &w, &h));
            EXPECT_EQ(320, w);
            EXPECT_EQ(240, h);
        } else {
            if (c.audio_codec == 4) {
                ASSERT_TRUE(obs.wait_audio(5, 15));
                // AAC-LC, 16 kHz (index 8), one channel: 0001 0 | 1000 | 0001 ...
                ASSERT_GE(client.m_rua.audio_config_len, 2u);
                EXPECT_EQ(0x14, client.m_rua.audio_config[0]);
                EXPECT_EQ(0x08, client.m_rua.audio_config[1]);
                // A raw AAC frame, not an ADTS one.
                EXPECT_NE(0xFF, static_cast<uint8_t>(obs.audio()[0].bytes[0]));
            } else {
                // G.711 A-law in 20 ms packets of 160 bytes at 8 kHz: the first
                // (marked) packet goes on alone, later ones gather until the
                // receiver's area is full (about a second).
                ASSERT_TRUE(obs.wait_audio(2, 15));
                EXPECT_EQ(160u, obs.audio()[0].bytes.size());
                EXPECT_EQ(0u, obs.audio()[1].bytes.size() % 160);
                EXPECT_GT(obs.audio()[1].bytes.size(), 160u);
            }
        }
        client.rtsp_stop();
        client.rtsp_close();
    }
}

TEST_F(RtspClientTest, ParameterSetsAndPictureSizeFromTheServer)
{
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("rtsp_server.py"));
    for (const char* path : {"/h264", "/h265"}) {
        SCOPED_TRACE(path);
        vxtest::RtspObserver obs;
        CRtspClient client;
        obs.attach(client);
        ASSERT_EQ(1, client.rtsp_start(url(peer, path).c_str(), "", ""));
        ASSERT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 15));
        ASSERT_TRUE(obs.wait_video(3, 15));
        // The SDP's sets come first, stamped 0.
        const vxtest::RtspUnit first = obs.video()[0];
        EXPECT_EQ(0u, first.ts);
        uint8_t a[512], b[512], c[512];
        int a_len = sizeof(a), b_len = sizeof(b), c_len = sizeof(c);
        int ok = client.m_rua.video_codec == 1 ? client.get_h264_params(a, &a_len, b, &b_len)
                                                : client.get_h265_params(a, &a_len, b, &b_len, c, &c_len);
        ASSERT_EQ(1, ok);
        int w = 0, h = 0;
        EXPECT_EQ(1, avc_parse_video_size(client.m_rua.video_codec, a, a_len, &w, &h));
        EXPECT_EQ(320, w);
        EXPECT_EQ(240, h);
        client.rtsp_close();
    }
}

TEST_F(RtspClientTest, AFrozenServerGivesNoDataThenResumed)
{
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("rtsp_server.py"));
    for (int udp : {0, 1}) {
        SCOPED_TRACE(udp ? "udp" : "tcp");
        vxtest::RtspObserver obs;
        CRtspClient client;
        obs.attach(client);
        client.set_rtp_over_udp(udp);
        client.set_nodata_waits(2);
        ASSERT_EQ(1, client.rtsp_start(url(peer, "/h264").c_str(), "", ""));
        ASSERT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 15));
        ASSERT_TRUE(obs.wait_video(5, 15));
        ASSERT_TRUE(peer.signal(SIGSTOP));
        EXPECT_TRUE(obs.wait_code(RTSP_EVE_NODATA, 10));
        EXPECT_FALSE(obs.has(RTSP_EVE_RESUME));
        ASSERT_TRUE(peer.signal(SIGCONT));
        // Code 5 is given when data arrives again after the code 7.
        EXPECT_TRUE(obs.wait_code(RTSP_EVE_RESUME, 10));
        std::vector<int> codes = obs.codes();
        auto seven = std::find(codes.begin(), codes.end(), RTSP_EVE_NODATA);
        auto five = std::find(codes.begin(), codes.end(), RTSP_EVE_RESUME);
        EXPECT_LT(seven - codes.begin(), five - codes.begin());
        EXPECT_EQ(1, obs.count(RTSP_EVE_NODATA));
        EXPECT_EQ(1, obs.count(RTSP_EVE_RESUME));
        EXPECT_FALSE(obs.has(RTSP_EVE_STOPPED));
        size_t seen = obs.video().size();
        EXPECT_TRUE(obs.wait_video(seen + 5, 10));
        client.rtsp_stop();
        client.rtsp_close();
    }
}

TEST_F(RtspClientTest, RepeatedOpenCloseLeavesNoDescriptors)
{
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("rtsp_server.py"));
    int fds = vxtest::open_fd_count();
    for (int i = 0; i < 20; i++) {
        Observer obs;
        CRtspClient client;
        attach(client, obs);
        client.set_rtp_over_udp(i % 2);
        ASSERT_EQ(1, client.rtsp_start(url(peer, "/h264").c_str(), "", ""));
        ASSERT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 15));
        client.rtsp_stop();
        client.rtsp_close();
    }
    EXPECT_EQ(fds, vxtest::open_fd_count());
}
