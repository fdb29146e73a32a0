// The RTSP client's two threads on one session: the owner builds PAUSE requests
// and changes flags while the receive thread takes in answers that rewrite the
// session, the RTP-Info anchors and the challenge. Every request must carry a
// whole session and login, and no flag set by the owner may be lost. Under
// ThreadSanitizer (scripts/tsan.sh) this test also shows any unguarded access.
#include "media/media_startup.h"
#include "media/rtsp/rtsp_client.h"
#include "tests/media/rtsp_client_helper.h"
#include "tests/media/rtsp_fake_server_helper.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const SDP = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=fake\r\nt=0 0\r\n"
                        "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:track1\r\n";

const int PAUSES = 200;
// Long session ids of equal length, so a torn copy shows as a mix of both.
const std::string SESSION_A(48, 'a');
const std::string SESSION_B(48, 'b');

// The value of header name in a request head, empty when absent.
std::string header_of(const std::string& head, const std::string& name)
{
    size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos)
        return {};
    at += name.size() + 4;
    return head.substr(at, head.find("\r\n", at) - at);
}

std::string nonce_of(const std::string& authorization)
{
    size_t at = authorization.find("nonce=\"");
    if (at == std::string::npos)
        return {};
    at += 7;
    return authorization.substr(at, authorization.find('"', at) - at);
}

// A camera that challenges the first DESCRIBE and every fourth PAUSE (each time
// with a new nonce), and answers the other PAUSEs with one of two sessions and
// a growing RTP time.
class ChangingCamera {
public:
    std::string answer(const std::string& head)
    {
        if (head.rfind("DESCRIBE", 0) == 0 && head.find("Authorization") == std::string::npos)
            return challenge(head);
        if (head.rfind("PAUSE", 0) == 0) {
            int n = pauses_++;
            if (n % 4 == 3)
                return challenge(head);
            const std::string& session = n % 2 == 0 ? SESSION_A : SESSION_B;
            return vxtest::rtsp_answer(head, "200 OK",
                                       "Session: " + session + ";timeout=60\r\nRTP-Info: url=track1;seq=1;rtptime=" +
                                           std::to_string(rtptime(n)) + "\r\n");
        }
        return vxtest::rtsp_camera_answer(head, SDP);
    }
    static int rtptime(int n) { return 90000 + n; }
    int nonces() const { return nonces_.load(); }

private:
    std::string challenge(const std::string& head)
    {
        int n = nonces_++;
        return vxtest::rtsp_answer(head, "401 Unauthorized",
                                   "WWW-Authenticate: Digest realm=\"cam\", nonce=\"nonce" + std::to_string(n) + "\"\r\n");
    }
    std::atomic<int> pauses_{0};
    std::atomic<int> nonces_{0};
};

} // namespace

TEST(RtspClientThreads, OwnerRequestsDuringAnswersCarryAWholeSessionAndLoginAndKeepFlags)
{
    ASSERT_EQ(1, media_startup());
    ChangingCamera camera;
    vxtest::RtspFakeServer server([&camera](const std::string& head, int) { return camera.answer(head); });
    vxtest::RtspObserver obs;
    CRtspClient client;
    obs.attach(client);
    std::string url = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/cam";
    ASSERT_EQ(1, client.rtsp_start(url.c_str(), "admin", "pw"));
    ASSERT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 20));

    std::set<int> anchors{-1};
    for (int n = 0; n < PAUSES; n++)
        anchors.insert(ChangingCamera::rtptime(n));
    for (int i = 0; i < PAUSES; i++) {
        // Each answer the receive thread takes in rewrites the challenge counter
        // bits of the same word: the owner's own bit must stay as it was set.
        client.set_replay_flag(i % 2);
        EXPECT_EQ(i % 2, client.get_replay_flag()) << "iteration " << i;
        EXPECT_EQ(1, client.rtsp_pause());
        int anchor = rcua_load(&client.m_rua.video_rtptime);
        EXPECT_TRUE(anchors.count(anchor)) << anchor;
    }
    std::vector<std::string> pauses;
    for (int i = 0; i < 1000 && static_cast<int>(pauses.size()) < PAUSES; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pauses = vxtest::rtsp_requests_of(server.requests(), "PAUSE");
    }
    ASSERT_EQ(static_cast<size_t>(PAUSES), pauses.size());
    EXPECT_FALSE(obs.has(RTSP_EVE_AUTHFAILED));
    EXPECT_EQ(1 + PAUSES / 4, camera.nonces()); // every fourth PAUSE was challenged

    std::set<std::string> sessions{"1234", SESSION_A, SESSION_B};
    std::set<std::string> nonces;
    for (int n = 0; n < camera.nonces(); n++)
        nonces.insert("nonce" + std::to_string(n));
    for (const std::string& pause : pauses) {
        EXPECT_TRUE(sessions.count(header_of(pause, "Session"))) << pause;
        const std::string authorization = header_of(pause, "Authorization");
        EXPECT_EQ(0u, authorization.rfind("Digest username=\"admin\"", 0)) << pause;
        EXPECT_TRUE(nonces.count(nonce_of(authorization))) << pause;
    }
    // Requests of both threads carry CSeq 1, 2, 3 ... without gaps or repeats.
    auto reqs = server.requests();
    for (size_t i = 0; i < reqs.size(); i++)
        EXPECT_EQ(std::to_string(i + 1), vxtest::rtsp_cseq_of(reqs[i])) << reqs[i];
    client.rtsp_stop();
    client.rtsp_close();
}
