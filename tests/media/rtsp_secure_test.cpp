// The RTSP client over its secure and tunnelled carriers against the GStreamer
// test server: RTSPS, RTSP over HTTP and HTTPS, over WebSocket and secure
// WebSocket (through the relay), SRTP keyed by MIKEY over RTSPS, trust on first
// use with a changed certificate refused, and a long HTTP tunnel session that
// outgrows its POST connection.
#include "base/tls_client.h"
#include "media/codec/video_size.h"
#include "media/media_startup.h"
#include "media/rtsp/rtsp_client.h"
#include "media/rtsp/rtsp_send.h"
#include "tests/base/kit_log_capture.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_cert.h"
#include "tests/common/test_util.h"
#include "tests/media/rtsp_client_helper.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// What one play showed.
struct PlayResult {
    bool playing = false;
    int width = 0;
    int height = 0;
    int transport = 0;
    int protection = 0;
    int cipher = 0;
};

// Plays url until a picture size is known from the units (at most 20 s), with
// the client set up by configure first.
template <typename Configure>
PlayResult play(const std::string& url, Configure configure, vxtest::RtspObserver* observer = nullptr)
{
    vxtest::RtspObserver own;
    vxtest::RtspObserver& obs = observer != nullptr ? *observer : own;
    PlayResult result;
    CRtspClient client;
    obs.attach(client);
    configure(client);
    if (client.rtsp_start(url.c_str(), "", "") != 1)
        return result;
    result.playing = obs.wait_code(RTSP_EVE_PLAYING, 20);
    for (size_t seen = 0; result.playing && result.width == 0 && obs.wait_video(seen + 1, 10); seen++) {
        std::vector<vxtest::RtspUnit> units = obs.video();
        const std::string& u = units[seen].bytes;
        avc_parse_video_size(1, reinterpret_cast<const unsigned char*>(u.data()), static_cast<int>(u.size()),
                             &result.width, &result.height);
    }
    result.transport = client.negotiatedVideoTransport();
    result.protection = client.negotiatedVideoProtection();
    result.cipher = client.negotiatedVideoCipher();
    client.rtsp_stop();
    client.rtsp_close();
    return result;
}

PlayResult play(const std::string& url)
{
    return play(url, [](CRtspClient&) {});
}

class RtspSecureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(1, media_startup());
        dir_ = new vxtest::TempDir();
        cert_ = new vxtest::TestCert();
        ASSERT_TRUE(vxtest::make_test_cert(dir_->path(), "server", "localhost", "DNS:localhost,IP:127.0.0.1", cert_));
        tls_ = new vxtest::PeerProcess();
        ASSERT_TRUE(tls_->start("rtsp_server.py",
                                {"--tls-cert", cert_->cert_path, "--tls-key", cert_->key_path, "--savp"}));
        plain_ = new vxtest::PeerProcess();
        ASSERT_TRUE(plain_->start("rtsp_server.py", {"--savp"}));
    }
    static void TearDownTestSuite()
    {
        delete plain_;
        delete tls_;
        delete cert_;
        delete dir_;
        plain_ = tls_ = nullptr;
        cert_ = nullptr;
        dir_ = nullptr;
    }
    void SetUp() override { tls_set_pin_folder(nullptr); }

    static std::string url(const char* scheme, const vxtest::PeerProcess* peer, const char* path)
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(peer->port()) + path;
    }
    // A relay in front of the plain server with extra arguments.
    static bool start_relay(vxtest::PeerProcess& relay, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args = {"--target", "127.0.0.1:" + std::to_string(plain_->port())};
        args.insert(args.end(), extra.begin(), extra.end());
        return relay.start("ws_relay.py", args);
    }

    static vxtest::TempDir* dir_;
    static vxtest::TestCert* cert_;
    static vxtest::PeerProcess* tls_;
    static vxtest::PeerProcess* plain_;
};

vxtest::TempDir* RtspSecureTest::dir_ = nullptr;
vxtest::TestCert* RtspSecureTest::cert_ = nullptr;
vxtest::PeerProcess* RtspSecureTest::tls_ = nullptr;
vxtest::PeerProcess* RtspSecureTest::plain_ = nullptr;

} // namespace

// Every carrier reaches "playing" with pictures of the stream's size and
// reports its transport and protection; the self-signed server certificate
// is trusted on first use and its fingerprint pinned.
TEST_F(RtspSecureTest, EachCarrierPlaysPicturesAndReportsItself)
{
    vxtest::PeerProcess ws_relay, wss_relay;
    ASSERT_TRUE(start_relay(ws_relay));
    ASSERT_TRUE(start_relay(wss_relay, {"--tls-cert", cert_->cert_path, "--tls-key", cert_->key_path}));
    const struct {
        std::string url;
        int transport;
        int protection;
    } cases[] = {
        {url("rtsps", tls_, "/h264"), 3, 1},
        {url("http", plain_, "/h264"), 5, 0},
        {url("https", tls_, "/h264"), 6, 1},
        {url("ws", &ws_relay, "/h264"), 7, 0},
        {url("wss", &wss_relay, "/h264"), 8, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        PlayResult r = play(c.url);
        EXPECT_TRUE(r.playing);
        EXPECT_EQ(r.width, 320);
        EXPECT_EQ(r.height, 240);
        EXPECT_EQ(r.transport, c.transport);
        EXPECT_EQ(r.protection, c.protection);
        EXPECT_EQ(r.cipher, 0);
    }
    char pinned[80];
    EXPECT_EQ(tls_get_pinned_fingerprint("127.0.0.1", tls_->port(), pinned, sizeof(pinned)), 1);
    EXPECT_EQ(std::string(pinned), vxtest::openssl_fingerprint_sha256(cert_->cert_path));
}

// An "rtsp" URL tunnelled by the client's setting: the URL's own port is tried
// first and, when nothing answers there, the configured tunnel port.
TEST_F(RtspSecureTest, RtspUrlTunnelTriesItsPortThenTheTunnelPort)
{
    PlayResult r = play("rtsp://127.0.0.1:1/h264",
                        [](CRtspClient& c) { c.set_rtsp_over_http(1, plain_->port()); });
    EXPECT_TRUE(r.playing);
    EXPECT_EQ(r.transport, 5);
    EXPECT_EQ(r.width, 320);
}

// SRTP with the key in a MIKEY offer over RTSPS: the video is unprotected and
// decodes; the same offer over plain RTSP or a secure WebSocket is refused
// (notify 8), never played.
TEST_F(RtspSecureTest, MikeyOverRtspsPlaysAndElsewhereIsRefused)
{
    PlayResult r = play(url("rtsps", tls_, "/h264-savp"));
    EXPECT_TRUE(r.playing);
    EXPECT_EQ(r.width, 320);
    EXPECT_EQ(r.height, 240);
    EXPECT_EQ(r.transport, 3);
    EXPECT_EQ(r.protection, 2);
    EXPECT_EQ(r.cipher, 1);

    // Plain RTSP, and a secure WebSocket (whose relay hides who holds the key).
    vxtest::PeerProcess wss_relay;
    ASSERT_TRUE(start_relay(wss_relay, {"--tls-cert", cert_->cert_path, "--tls-key", cert_->key_path}));
    for (const std::string& u : {url("rtsp", plain_, "/h264-savp"), url("wss", &wss_relay, "/h264-savp")}) {
        SCOPED_TRACE(u);
        vxtest::KitLogCapture log(LL_ERROR);
        vxtest::RtspObserver obs;
        CRtspClient client;
        obs.attach(client);
        ASSERT_EQ(1, client.rtsp_start(u.c_str(), "", ""));
        EXPECT_TRUE(obs.wait_code(RTSP_EVE_SRTP_FAILED, 15));
        EXPECT_TRUE(obs.wait_code(RTSP_EVE_STOPPED, 10));
        client.rtsp_close();
        EXPECT_FALSE(obs.has(RTSP_EVE_PLAYING));
        EXPECT_TRUE(log.mentions("RTSP: This MIKEY profile requires an active TLS connection."));
    }
}

// A server that presents another certificate than the one pinned for its host
// and port is refused with a clear error and its own event (not a passing
// connection failure), on every TLS carrier.
TEST_F(RtspSecureTest, ChangedCertificateIsRefused)
{
    vxtest::TestCert other;
    ASSERT_TRUE(vxtest::make_test_cert(dir_->path(), "other", "localhost", "DNS:localhost,IP:127.0.0.1", &other));
    vxtest::PeerProcess impostor;
    ASSERT_TRUE(impostor.start("rtsp_server.py", {"--tls-cert", other.cert_path, "--tls-key", other.key_path}));
    // Pin the real server's certificate for the impostor's address first.
    ASSERT_TRUE(play(url("rtsps", tls_, "/h264")).playing);
    char real[80];
    ASSERT_EQ(tls_get_pinned_fingerprint("127.0.0.1", tls_->port(), real, sizeof(real)), 1);
    vxtest::TempDir pins;
    std::string pin_line = std::string("127.0.0.1 ") + std::to_string(impostor.port()) + " " + real + "\n";
    FILE* f = fopen(pins.file(TLS_PIN_FILE_NAME).c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(pin_line.c_str(), f);
    fclose(f);
    tls_set_pin_folder(pins.path().c_str());
    for (const char* scheme : {"rtsps", "https"}) {
        SCOPED_TRACE(scheme);
        vxtest::KitLogCapture log(LL_ERROR);
        vxtest::RtspObserver obs;
        CRtspClient client;
        obs.attach(client);
        ASSERT_EQ(1, client.rtsp_start(url(scheme, &impostor, "/h264").c_str(), "", ""));
        EXPECT_TRUE(obs.wait_code(RTSP_EVE_CERT_CHANGED, 15));
        client.rtsp_close();
        EXPECT_FALSE(obs.has(RTSP_EVE_PLAYING));
        EXPECT_FALSE(obs.has(RTSP_EVE_CONNFAIL));
        EXPECT_TRUE(log.mentions("certificate of 127.0.0.1:" + std::to_string(impostor.port()) + " changed"));
    }
    tls_set_pin_folder(nullptr);
}

// A WebSocket ping is answered with a pong of the same payload and the stream
// goes on; an upgrade answer whose Sec-WebSocket-Accept does not match the key
// fails the start with a clear error.
TEST_F(RtspSecureTest, WebSocketPingIsAnsweredAndAWrongAcceptRefused)
{
    vxtest::TempDir report_dir;
    std::string report = report_dir.file("report.txt");
    vxtest::PeerProcess pinger, liar;
    ASSERT_TRUE(start_relay(pinger, {"--ping", "--report", report}));
    ASSERT_TRUE(start_relay(liar, {"--bad-accept"}));

    vxtest::RtspObserver obs;
    PlayResult r = play(url("ws", &pinger, "/h264"), [](CRtspClient&) {}, &obs);
    EXPECT_TRUE(r.playing);
    EXPECT_EQ(r.width, 320);
    EXPECT_NE(vxtest::read_file(report).find("pong vextora-ping\n"), std::string::npos);

    vxtest::KitLogCapture log(LL_ERROR);
    vxtest::RtspObserver refused;
    CRtspClient client;
    refused.attach(client);
    ASSERT_EQ(1, client.rtsp_start(url("ws", &liar, "/h264").c_str(), "", ""));
    EXPECT_TRUE(refused.wait_code(RTSP_EVE_CONNFAIL, 15));
    client.rtsp_close();
    EXPECT_FALSE(refused.has(RTSP_EVE_PLAYING));
    EXPECT_TRUE(log.mentions("wrong Sec-WebSocket-Accept"));
}

// With keep-alives every few milliseconds, more requests than the POST
// connection's declared 32767 bytes go through the tunnel: the client opens a
// fresh POST connection before the limit and the stream keeps playing.
TEST_F(RtspSecureTest, LongHttpTunnelSessionReopensItsPostConnection)
{
    vxtest::RtspObserver obs;
    CRtspClient client;
    obs.attach(client);
    client.set_keepalive_interval_ms(5);
    ASSERT_EQ(1, client.rtsp_start(url("http", plain_, "/h264").c_str(), "", ""));
    ASSERT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 20));
    // About 200 Base64 bytes per request: the keep-alives run every 5 ms, and
    // the owner's side sends requests of its own meanwhile.
    auto opens = [&] { return __atomic_load_n(&client.m_rua.http_post_opens, __ATOMIC_ACQUIRE); };
    for (int i = 0; i < 400 && opens() < 3; i++)
        ASSERT_GT(rcua_send_request(&client.m_rua, RTSP_MT_GET_PARAMETER, 0), 0);
    EXPECT_GE(opens(), 3u);
    size_t before = obs.video().size();
    EXPECT_TRUE(obs.wait_video(before + 10, 10));
    EXPECT_FALSE(obs.has(RTSP_EVE_STOPPED));
    client.rtsp_stop();
    client.rtsp_close();
}
