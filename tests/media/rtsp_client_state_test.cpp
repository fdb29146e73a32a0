// The RTSP client's negotiation and framing against a server whose bytes the
// test writes: 401 caps, the fall-back to UDP, rejected answers, server
// requests, silence, stray bytes between interleaved frames and large frames.
#include "media/media_startup.h"
#include "media/rtsp/rtsp_client.h"
#include "tests/media/rtsp_fake_server_helper.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace {

const char* const SDP = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=fake\r\nt=0 0\r\n"
                        "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:track1\r\n";

std::string answer(const std::string& head, const std::string& status, const std::string& extra = "",
                   const std::string& body = "")
{
    std::string a = "RTSP/1.0 " + status + "\r\nCSeq: " + vxtest::rtsp_cseq_of(head) + "\r\n" + extra;
    if (!body.empty())
        a += "Content-Type: application/sdp\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    return a + "\r\n" + body;
}

// The usual answer of a well-behaved camera to each method.
std::string normal(const std::string& head)
{
    if (head.rfind("OPTIONS", 0) == 0)
        return answer(head, "200 OK", "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN, GET_PARAMETER\r\n");
    if (head.rfind("DESCRIBE", 0) == 0)
        return answer(head, "200 OK", "", SDP);
    if (head.rfind("SETUP", 0) == 0) {
        if (head.find("interleaved") != std::string::npos)
            return answer(head, "200 OK", "Session: 1234;timeout=60\r\nTransport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n");
        return answer(head, "200 OK",
                      "Session: 1234;timeout=60\r\nTransport: RTP/AVP;unicast;client_port=40000-40001;server_port=6000-6001\r\n");
    }
    if (head.rfind("PLAY", 0) == 0)
        return answer(head, "200 OK", "Session: 1234\r\n");
    return answer(head, "200 OK");
}

std::string nal_frame(uint16_t seq, size_t size)
{
    std::string nal(size, 'x');
    nal[0] = 0x65;
    return vxtest::rtsp_interleaved(0, vxtest::rtp_packet(96, seq, 3000u * seq, nal));
}

struct Observer {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<int> codes;
    std::vector<int> unit_sizes;

    static int on_notify(int code, void* user)
    {
        auto* o = static_cast<Observer*>(user);
        std::lock_guard<std::mutex> lock(o->mu);
        o->codes.push_back(code);
        o->cv.notify_all();
        return 0;
    }
    static int on_video(uint8_t*, int len, uint32_t, uint16_t, void* user)
    {
        auto* o = static_cast<Observer*>(user);
        std::lock_guard<std::mutex> lock(o->mu);
        o->unit_sizes.push_back(len);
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
    bool has(int code)
    {
        std::lock_guard<std::mutex> lock(mu);
        for (int c : codes)
            if (c == code)
                return true;
        return false;
    }
};

class RtspClientStateTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(1, media_startup()); }
    void start(CRtspClient& client, Observer& obs, const vxtest::RtspFakeServer& server)
    {
        client.set_notify_cb(Observer::on_notify, &obs);
        client.set_video_cb(Observer::on_video);
        std::string url = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/cam";
        ASSERT_EQ(1, client.rtsp_start(url.c_str(), "admin", "pw"));
    }
    static int count_method(const std::vector<std::string>& reqs, const char* method)
    {
        int n = 0;
        for (const auto& r : reqs)
            n += r.rfind(method, 0) == 0;
        return n;
    }
};

} // namespace

TEST_F(RtspClientStateTest, FourChallengesInARowGiveAuthenticationFailed)
{
    vxtest::RtspFakeServer server([](const std::string& head, int) {
        if (head.rfind("DESCRIBE", 0) == 0)
            return answer(head, "401 Unauthorized", "WWW-Authenticate: Digest realm=\"cam\", nonce=\"abc\"\r\n");
        return normal(head);
    });
    Observer obs;
    CRtspClient client;
    start(client, obs, server);
    EXPECT_TRUE(obs.wait_code(RTSP_EVE_AUTHFAILED, 10));
    EXPECT_TRUE(obs.wait_code(RTSP_EVE_STOPPED, 10));
    auto reqs = server.requests();
    EXPECT_EQ(4, count_method(reqs, "DESCRIBE"));
    EXPECT_NE(std::string::npos, reqs.back().find("Authorization: Digest"));
    client.rtsp_close();
}

TEST_F(RtspClientStateTest, OneChallengeIsAnsweredOnce)
{
    vxtest::RtspFakeServer server([](const std::string& head, int) {
        if (head.rfind("DESCRIBE", 0) == 0 && head.find("Authorization") == std::string::npos)
            return answer(head, "401 Unauthorized", "WWW-Authenticate: Digest realm=\"cam\", nonce=\"abc\"\r\n");
        return normal(head);
    });
    Observer obs;
    CRtspClient client;
    start(client, obs, server);
    EXPECT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 10));
    EXPECT_EQ(2, count_method(server.requests(), "DESCRIBE"));
    EXPECT_FALSE(obs.has(RTSP_EVE_AUTHFAILED));
    client.rtsp_close();
}

TEST_F(RtspClientStateTest, InterleavedSetupRefusedFallsBackToUdp)
{
    vxtest::RtspFakeServer server([](const std::string& head, int) {
        if (head.rfind("SETUP", 0) == 0 && head.find("interleaved") != std::string::npos)
            return answer(head, "461 Unsupported Transport");
        return normal(head);
    });
    Observer obs;
    CRtspClient client;
    start(client, obs, server);
    EXPECT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 10));
    auto reqs = server.requests();
    ASSERT_EQ(2, count_method(reqs, "SETUP"));
    std::vector<std::string> setups;
    for (const auto& r : reqs)
        if (r.rfind("SETUP", 0) == 0)
            setups.push_back(r);
    EXPECT_NE(std::string::npos, setups[1].find("client_port="));
    EXPECT_EQ(2, client.negotiatedVideoTransport());
    client.rtsp_close();
}

TEST_F(RtspClientStateTest, RejectedAnswersEndTheSessionWithRejected)
{
    for (const char* method : {"DESCRIBE", "PLAY"}) {
        SCOPED_TRACE(method);
        vxtest::RtspFakeServer server([method](const std::string& head, int) {
            if (head.rfind(method, 0) == 0)
                return answer(head, "403 Forbidden");
            return normal(head);
        });
        Observer obs;
        CRtspClient client;
        start(client, obs, server);
        EXPECT_TRUE(obs.wait_code(RTSP_EVE_REJECTED, 10));
        EXPECT_TRUE(obs.wait_code(RTSP_EVE_STOPPED, 10));
        EXPECT_FALSE(obs.has(RTSP_EVE_PLAYING));
        client.rtsp_close();
    }
}

TEST_F(RtspClientStateTest, AServerRequestEndsTheSession)
{
    vxtest::RtspFakeServer server([](const std::string& head, int) {
        std::string out = normal(head);
        if (head.rfind("PLAY", 0) == 0)
            out += "SET_PARAMETER rtsp://127.0.0.1/cam RTSP/1.0\r\nCSeq: 1\r\n\r\n";
        return out;
    });
    Observer obs;
    CRtspClient client;
    start(client, obs, server);
    EXPECT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 10));
    EXPECT_TRUE(obs.wait_code(RTSP_EVE_STOPPED, 10));
    client.rtsp_close();
}

TEST_F(RtspClientStateTest, SilenceGivesNoDataOnce)
{
    vxtest::RtspFakeServer server([](const std::string& head, int) { return normal(head); });
    Observer obs;
    CRtspClient client;
    client.set_nodata_waits(2);
    start(client, obs, server);
    EXPECT_TRUE(obs.wait_code(RTSP_EVE_NODATA, 10));
    client.rtsp_close();
    int sevens = 0;
    for (int c : obs.codes)
        sevens += c == RTSP_EVE_NODATA;
    EXPECT_EQ(1, sevens);
    EXPECT_FALSE(obs.has(RTSP_EVE_STOPPED)); // the callbacks are cleared before the thread ends
}

TEST_F(RtspClientStateTest, StrayBytesAndLargeFramesAreHandled)
{
    vxtest::RtspFakeServer server([](const std::string& head, int) {
        std::string out = normal(head);
        if (head.rfind("PLAY", 0) == 0) {
            out += nal_frame(1, 100);
            out += "junk"; // skipped up to the next frame of the video channel
            out += nal_frame(2, 200);
            out += nal_frame(3, 30000); // larger than the receive buffer
            out += "\x01\x02\x03\x04";  // four stray bytes: discarded
        }
        return out;
    });
    Observer obs;
    CRtspClient client;
    start(client, obs, server);
    {
        std::unique_lock<std::mutex> lock(obs.mu);
        obs.cv.wait_for(lock, std::chrono::seconds(10), [&] { return obs.unit_sizes.size() >= 3; });
    }
    client.rtsp_close();
    ASSERT_GE(obs.unit_sizes.size(), 3u);
    // Each unit is the NAL behind a 4-byte start code.
    EXPECT_EQ(104, obs.unit_sizes[0]);
    EXPECT_EQ(204, obs.unit_sizes[1]);
    EXPECT_EQ(30004, obs.unit_sizes[2]);
}
