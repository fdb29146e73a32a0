// The RTSP client against the hostile RTSP peer (tests/peers/hostile_rtsp.py):
// every mode ends with the client's event within the reply deadline or plays,
// and a 401 that does not ask for Basic is never answered with the password.
#include "media/media_startup.h"
#include "media/rtsp/rtsp_client.h"
#include "tests/base/kit_log_capture.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"
#include "tests/media/rtsp_client_helper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

struct HostileRtsp {
    vxtest::TempDir dir;
    vxtest::PeerProcess peer;
    std::string log;
    HostileRtsp(const char* mode, const std::vector<std::string>& more = {})
    {
        log = dir.file("requests.jsonl");
        std::vector<std::string> args = {"--mode", mode, "--log", log};
        args.insert(args.end(), more.begin(), more.end());
        EXPECT_TRUE(peer.start("hostile_rtsp.py", args));
    }
    std::string url() const { return "rtsp://127.0.0.1:" + std::to_string(peer.port()) + "/live"; }
    std::string requests() const { return vxtest::read_file(log); }
};

class RtspHostile : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(1, media_startup()); }
};

} // namespace

TEST_F(RtspHostile, ControlModesEndWithTheClientsEvent)
{
    const struct {
        const char* mode;
        int event;
    } rows[] = {
        {"silent", RTSP_EVE_CONNFAIL},          // never answers
        {"trickle-reply", RTSP_EVE_CONNFAIL},   // one byte every half second
        {"endless-headers", RTSP_EVE_STOPPED},  // the reply limit ends the connection
        {"401-none", RTSP_EVE_AUTHFAILED},
        {"401-garbage", RTSP_EVE_AUTHFAILED},
        {"401-sha512", RTSP_EVE_AUTHFAILED},
        {"401-bare-digest", RTSP_EVE_AUTHFAILED},
        {"401-unterminated", RTSP_EVE_AUTHFAILED},
    };
    for (const auto& row : rows) {
        for (bool udp : {false, true}) {
            SCOPED_TRACE(std::string(row.mode) + (udp ? " udp" : " tcp"));
            HostileRtsp peer(row.mode);
            CRtspClient client;
            vxtest::RtspObserver obs;
            obs.attach(client);
            client.set_conn_timeout(1);
            client.set_rtp_over_udp(udp ? 1 : 0);
            auto start = std::chrono::steady_clock::now();
            ASSERT_EQ(1, client.rtsp_start(peer.url().c_str(), "admin", "s3cret"));
            EXPECT_TRUE(obs.wait_code(row.event, 8));
            double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_LT(took, 4.0);
            EXPECT_FALSE(obs.has(RTSP_EVE_PLAYING));
            client.rtsp_close();
            std::string log = peer.requests();
            EXPECT_EQ(log.find("Basic"), std::string::npos) << log;
            EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
        }
    }
}

TEST_F(RtspHostile, GarbageOnEveryDepacketiserIsSurvived)
{
    for (const char* mode : {"garbage-h264", "garbage-h265", "garbage-jpeg", "garbage-mp4v", "garbage-aac",
                             "garbage-pcma"}) {
        SCOPED_TRACE(mode);
        HostileRtsp peer(mode, {"--seconds", "1.5"});
        CRtspClient client;
        vxtest::RtspObserver obs;
        obs.attach(client);
        client.set_conn_timeout(2);
        ASSERT_EQ(1, client.rtsp_start(peer.url().c_str(), "", ""));
        EXPECT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 5));
        // Garbage may or may not make whole units; the session must simply go on.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        client.rtsp_close();
        EXPECT_FALSE(obs.has(RTSP_EVE_CONNFAIL));
    }
}

TEST_F(RtspHostile, RefusedAddressesAreLoggedWithoutTheirPassword)
{
    vxtest::KitLogCapture log;
    ASSERT_TRUE(log.ok());
    CRtspClient client;
    EXPECT_EQ(0, client.rtsp_start("rtspx://admin:s3cret@127.0.0.1:9/live", "", ""));
    EXPECT_TRUE(log.has("ERROR", "rtsp_start, unsupported scheme in rtspx://admin:***@127.0.0.1:9/live")) << log.text();
    EXPECT_FALSE(log.mentions("s3cret"));
}
