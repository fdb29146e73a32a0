// The RTSP client's negotiation and framing against a server whose bytes the
// test writes: 401 caps, the fall-back to UDP, rejected answers, server
// requests, silence, stray bytes between interleaved frames and large frames.
#include "base/base64.h"
#include "media/audio/audio_backend_fake.h"
#include "media/media_startup.h"
#include "media/rtsp/rtsp_backchannel.h"
#include "media/rtsp/rtsp_client.h"
#include "tests/base/kit_log_capture.h"
#include "tests/media/rtsp_client_helper.h"
#include "tests/media/rtsp_fake_server_helper.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <srtp2/srtp.h>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const SDP = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=fake\r\nt=0 0\r\n"
                        "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:track1\r\n";

// Builds an answer that repeats the request's CSeq, by which the client matches the two. The extra
// lines must each end in CRLF, because the blank line that closes the header follows them
// directly. Without a body there is no Content-Length line.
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
        // Answers with the kind of transport the request asked for, which lets one handler serve
        // both the first SETUP and a retry over UDP. The ports in the UDP answer are fixed text,
        // and no RTP is sent from them here.
        if (head.find("interleaved") != std::string::npos)
            return answer(head, "200 OK", "Session: 1234;timeout=60\r\nTransport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n");
        return answer(head, "200 OK",
                      "Session: 1234;timeout=60\r\nTransport: RTP/AVP;unicast;client_port=40000-40001;server_port=6000-6001\r\n");
    }
    if (head.rfind("PLAY", 0) == 0)
        return answer(head, "200 OK", "Session: 1234\r\n");
    return answer(head, "200 OK");
}

// Wraps one IDR slice of the given size in a single RTP packet and one interleaved frame. size
// must be at least 1, since the first byte is overwritten, and with the 12-byte RTP header it must
// fit the frame's 16-bit length. Timestamps step by 3000, which is 1/30 second at 90 kHz.
std::string nal_frame(uint16_t seq, size_t size)
{
    std::string nal(size, 'x');
    nal[0] = 0x65;
    return vxtest::rtsp_interleaved(0, vxtest::rtp_packet(96, seq, 3000u * seq, nal));
}

// Collects what the client reports. The callbacks run on the client's side while the test waits on
// its own thread, so mu guards both vectors and each addition wakes the waiter.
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
    // Keeps only the length, as the tests here compare sizes and not content.
    static int on_video(uint8_t*, int len, uint32_t, uint16_t, void* user)
    {
        auto* o = static_cast<Observer*>(user);
        std::lock_guard<std::mutex> lock(o->mu);
        o->unit_sizes.push_back(len);
        o->cv.notify_all();
        return 0;
    }
    // Searches the whole history under the lock, so a code that arrived before the call counts too
    // and cannot be missed. Returns false when the time runs out.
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
    // Looks once without waiting. A false result says something only after a later event has been
    // awaited, as the tests do with PLAYING or STOPPED.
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
    // Returns void because ASSERT_EQ needs that. A failed assertion leaves only this helper, and
    // the calling test goes on to its own waits, which then fail.
    void start(CRtspClient& client, Observer& obs, const vxtest::RtspFakeServer& server)
    {
        client.set_notify_cb(Observer::on_notify, &obs);
        // Only the notify setter is given &obs, yet on_video casts its user pointer to Observer,
        // so both callbacks depend on sharing that one pointer.
        client.set_video_cb(Observer::on_video);
        std::string url = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/cam";
        ASSERT_EQ(1, client.rtsp_start(url.c_str(), "admin", "pw"));
    }
    // Starts client on server's stream with talkback asked for (the first audio
    // device), observed by obs; `query` follows the path. rtsp_start's result.
    static int startWithTalkback(CRtspClient& client, vxtest::RtspObserver& obs, const vxtest::RtspFakeServer& server,
                                 const char* query = "")
    {
        obs.attach(client);
        // Has to come before rtsp_start, because the wish for talkback already shows in the
        // DESCRIBE request as a Require line.
        client.set_bc_flag(1);
        client.set_audio_device(0);
        const std::string url = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/cam" + query;
        return client.rtsp_start(url.c_str(), "", "");
    }
    static int count_method(const std::vector<std::string>& reqs, const char* method)
    {
        int n = 0;
        // rfind with position 0 can match only at the start, so a method name inside a URL or
        // header is not counted.
        for (const auto& r : reqs)
            n += r.rfind(method, 0) == 0;
        return n;
    }
};

} // namespace

// The server challenges each DESCRIBE, with or without credentials, so only the client's own limit
// can end the exchange.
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
    // One request without credentials and three with them. The request list is read after STOPPED,
    // when the client has given up and the count is final.
    EXPECT_EQ(4, count_method(reqs, "DESCRIBE"));
    EXPECT_NE(std::string::npos, reqs.back().find("Authorization: Digest"));
    client.rtsp_close();
}

TEST_F(RtspClientStateTest, OneChallengeIsAnsweredOnce)
{
    vxtest::RtspFakeServer server([](const std::string& head, int) {
        // Any Authorization line satisfies this server; the digest itself is not checked. The two
        // DESCRIBEs expected below are the one challenged and the one accepted.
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

// Only a SETUP that asks for interleaved transport is refused, so the session can play only if the
// client asks again with client_port.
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
    // The SDP has a single track, so the two SETUPs are the refused one and its retry.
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
    // SETUP is left out because a refused interleaved SETUP on plain RTSP leads to a retry over
    // UDP. 403 is used since 401 would start the authentication exchange instead.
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
        // The server's own request follows the PLAY answer in the same string, so the client may
        // receive both in one read. It must still report PLAYING from the first before the second
        // stops the session.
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
    // PLAY is answered normally but no media ever follows, which is the silence the client has to
    // notice.
    vxtest::RtspFakeServer server([](const std::string& head, int) { return normal(head); });
    Observer obs;
    CRtspClient client;
    client.set_nodata_waits(2);
    start(client, obs, server);
    EXPECT_TRUE(obs.wait_code(RTSP_EVE_NODATA, 10));
    client.rtsp_close();
    int sevens = 0;
    // codes is read without mu, which depends on no callback running once rtsp_close has returned.
    for (int c : obs.codes)
        sevens += c == RTSP_EVE_NODATA;
    EXPECT_EQ(1, sevens);
    EXPECT_FALSE(obs.has(RTSP_EVE_STOPPED)); // the callbacks are cleared before the thread ends
}

// Sends well-formed frames with stray bytes between and after them. Getting all three sizes right
// shows that the client finds the frame boundary again after the junk and still puts the large
// frame together whole.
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
        // The inner scope gives mu back before rtsp_close, so a callback that is still running can
        // take it and finish.
        std::unique_lock<std::mutex> lock(obs.mu);
        obs.cv.wait_for(lock, std::chrono::seconds(10), [&] { return obs.unit_sizes.size() >= 3; });
    }
    client.rtsp_close();
    // Must stop the test on failure, because the elements are indexed right after it.
    ASSERT_GE(obs.unit_sizes.size(), 3u);
    // Each unit is the NAL behind a 4-byte start code.
    EXPECT_EQ(104, obs.unit_sizes[0]);
    EXPECT_EQ(204, obs.unit_sizes[1]);
    EXPECT_EQ(30004, obs.unit_sizes[2]);
}

namespace {

// The return track stands between the video and the camera's own audio, so a client that simply
// followed the order of the sections would be noticed. The two audio sections also differ in
// codec, PCMU for sending and PCMA for receiving, which shows up a mix-up of the directions.
const char* const SDP_BACKCHANNEL =
    "v=0\r\no=- 4 4 IN IP4 127.0.0.1\r\ns=ONVIF\r\nt=0 0\r\n"
    "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:video\r\na=recvonly\r\n"
    "m=audio 0 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=control:backchannel\r\na=sendonly\r\n"
    "m=audio 0 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\na=control:audio\r\na=recvonly\r\n";

bool has_backchannel_require(const std::string& head)
{
    return head.find("Require: www.onvif.org/ver20/backchannel") != std::string::npos;
}

} // namespace

// A server that rejects the Require line gets exactly one more DESCRIBE without it. If that one is
// accepted the session plays without talkback; if it is refused too, the session ends as rejected.
TEST_F(RtspClientStateTest, TalkbackRefusedByDescribeIsAskedAgainWithoutTheBackChannel)
{
    const struct {
        const char* name;
        const char* second_status; // answer to the DESCRIBE without Require
        bool plays;
    } cases[] = {{"second DESCRIBE accepted", "200 OK", true}, {"second DESCRIBE refused", "404 Not Found", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::RtspFakeServer server([&c](const std::string& head, int) {
            if (head.rfind("DESCRIBE", 0) == 0) {
                // Only the request carrying the Require line gets the 400. The second DESCRIBE
                // therefore meets either the row's error status or, for "200 OK", the normal
                // answer with its SDP.
                if (has_backchannel_require(head))
                    return answer(head, "400 Bad Request");
                if (std::string(c.second_status) != "200 OK")
                    return answer(head, c.second_status);
            }
            return normal(head);
        });
        vxtest::RtspObserver obs;
        CRtspClient client;
        obs.attach(client);
        client.set_bc_flag(1);
        client.set_bc_data_flag(1);
        EXPECT_EQ(1, client.get_bc_data_flag());
        std::string url = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/cam";
        ASSERT_EQ(1, client.rtsp_start(url.c_str(), "", ""));
        if (c.plays) {
            EXPECT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 10));
            EXPECT_FALSE(obs.has(RTSP_EVE_REJECTED));
        } else {
            EXPECT_TRUE(obs.wait_code(RTSP_EVE_REJECTED, 10)); // one retry only
            EXPECT_TRUE(obs.wait_code(RTSP_EVE_STOPPED, 10));
        }
        auto describes = vxtest::rtsp_requests_of(server.requests(), "DESCRIBE");
        // Two in both rows: the retry is made once, and its own refusal does not start another.
        ASSERT_EQ(2u, describes.size());
        EXPECT_TRUE(has_backchannel_require(describes[0]));
        EXPECT_FALSE(has_backchannel_require(describes[1]));
        for (const auto& play : vxtest::rtsp_requests_of(server.requests(), "PLAY"))
            EXPECT_FALSE(has_backchannel_require(play));
        // Giving up talkback also clears the wish for it, and get_bc_data_flag() reports -1
        // whenever talkback is not wanted, even though the data flag was set to 1 before the
        // start.
        EXPECT_EQ(0, client.get_bc_flag());
        EXPECT_EQ(-1, client.get_bc_data_flag());
        client.rtsp_close();
    }
}

TEST_F(RtspClientStateTest, OfferedTalkbackIsSetUpAfterTheReceiveOnlyAudio)
{
    // The return track is set up last, with its format chosen from the offer;
    // without a microphone the session still plays video and the camera's audio.
    FakeAudioBackend no_microphone;
    audio_backend_install(&no_microphone);
    vxtest::RtspFakeServer server(
        [](const std::string& head, int) { return vxtest::rtsp_camera_answer(head, SDP_BACKCHANNEL); });
    vxtest::RtspObserver obs;
    CRtspClient client;
    ASSERT_EQ(1, startWithTalkback(client, obs, server));
    ASSERT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 10));
    auto reqs = server.requests();
    auto describes = vxtest::rtsp_requests_of(reqs, "DESCRIBE");
    ASSERT_EQ(1u, describes.size());
    EXPECT_TRUE(has_backchannel_require(describes[0]));
    auto setups = vxtest::rtsp_requests_of(reqs, "SETUP");
    // The SDP lists video, backchannel, audio, but the requests must come as video, audio,
    // backchannel.
    ASSERT_EQ(3u, setups.size());
    std::string base = "SETUP rtsp://127.0.0.1:" + std::to_string(server.port()) + "/cam/";
    // The space after each control name is part of the match: it marks the end of the request URL,
    // so a longer name with the same beginning would not pass.
    EXPECT_EQ(0u, setups[0].find(base + "video "));
    EXPECT_EQ(0u, setups[1].find(base + "audio "));
    EXPECT_EQ(0u, setups[2].find(base + "backchannel "));
    // Of the pair, 6 carries RTP and 7 RTCP, and the channel's interleaved field checked below
    // holds the first of them.
    EXPECT_NE(std::string::npos, setups[2].find("interleaved=6-7"));
    EXPECT_TRUE(has_backchannel_require(setups[2]));
    EXPECT_EQ(1, client.m_rua.audio_codec); // the receive-only PCMA, not the return PCMU
    EXPECT_EQ(1, client.m_rua.channels[RCUA_CH_BACKCHANNEL].setup);
    EXPECT_EQ(6, client.m_rua.channels[RCUA_CH_BACKCHANNEL].interleaved);
    EXPECT_EQ(2, client.m_rua.talkback.codec); // mu-law
    EXPECT_EQ(0, client.m_rua.talkback.payload_type);
    // Talkback stays negotiated although nothing is captured: the flag tells of the track,
    // m_bc_running of the sending.
    EXPECT_EQ(1, client.get_bc_flag());
    EXPECT_EQ(0, client.m_bc_running.load()); // no microphone
    client.rtsp_close();
    audio_backend_install(nullptr);
}

// The offer of a camera whose return track is protected: SDES keys on the
// sendonly audio section, the video and the camera's own audio in clear.
std::string keyed_backchannel_sdp(const std::string& master)
{
    // A 30-byte master key gives 40 characters and a terminator, which fits.
    char b64[64];
    base64_encode(reinterpret_cast<const unsigned char*>(master.data()), static_cast<uint32_t>(master.size()), b64,
                  sizeof(b64));
    return std::string("v=0\r\no=- 4 4 IN IP4 127.0.0.1\r\ns=ONVIF\r\nt=0 0\r\n"
                       "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:video\r\na=recvonly\r\n"
                       "m=audio 0 RTP/SAVP 0\r\na=rtpmap:0 PCMU/8000\r\n"
                       "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:") +
           b64 +
           "\r\na=control:backchannel\r\na=sendonly\r\n"
           "m=audio 0 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\na=control:audio\r\na=recvonly\r\n";
}

// Follows the key from the SDP to the wire. The negotiated return channel must own an SRTP
// session, and a packet built with it must open in a second session that the test keys with the
// same bytes, playing the camera's part.
TEST_F(RtspClientStateTest, KeyedReturnTrackGetsTheOutboundSrtpSessionAndSendsWhatTheKeyOpens)
{
    FakeAudioBackend no_microphone;
    audio_backend_install(&no_microphone);
    // Key and salt for AES-128 counter mode, 16 + 14 bytes, filled with 3, 10, 17 and so on up to
    // 206. It is not const because libsrtp's policy takes a non-const pointer.
    std::string master(30, '\0');
    for (size_t i = 0; i < master.size(); i++)
        master[i] = static_cast<char>(i * 7 + 3);
    const std::string sdp = keyed_backchannel_sdp(master);
    vxtest::KitLogCapture log(LL_INFO);
    vxtest::RtspFakeServer server([&sdp](const std::string& head, int) { return vxtest::rtsp_camera_answer(head, sdp); });
    vxtest::RtspObserver obs;
    CRtspClient client;
    ASSERT_EQ(1, startWithTalkback(client, obs, server));
    ASSERT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 10)) << log.text();
    const rtsp_channel& ch = client.m_rua.channels[RCUA_CH_BACKCHANNEL];
    EXPECT_EQ(1, ch.setup);
    EXPECT_NE(0, ch.flags & RCUA_CH_SRTP_KEYED);
    ASSERT_NE(nullptr, ch.srtp);
    // The key belongs to the section that carried it, so the video in clear must not get a
    // session.
    EXPECT_EQ(nullptr, client.m_rua.channels[RCUA_CH_VIDEO].srtp);
    EXPECT_NE(std::string::npos, log.text().find("Talkback: outbound SRTP context ready (AES_CM_128_HMAC_SHA1_80)."));

    // A packet as the sender writes it: interleaved SRTP that the camera's key opens.
    uint8_t buf[RTSP_BC_PACKET_SIZE];
    // 160 bytes of mu-law are 20 ms of sound at 8000 samples per second.
    const std::string payload(160, '\x55');
    int n = rtsp_prepare_backchannel_packet(&client.m_rua, buf, sizeof(buf),
                                            reinterpret_cast<const uint8_t*>(payload.data()), 160, 1234, 1);
    // 186 bytes in all. With a 4-byte interleave header and a 12-byte RTP header, the payload
    // starts at offset 16, where the comparisons below look.
    ASSERT_EQ(4 + 12 + 160 + 10, n); // interleave header, RTP header, payload, 80-bit tag
    EXPECT_EQ('$', buf[0]);
    EXPECT_EQ(ch.interleaved, buf[1]);
    EXPECT_NE(0, memcmp(buf + 16, payload.data(), 160)); // not in clear
    srtp_policy_t policy;
    memset(&policy, 0, sizeof(policy));
    srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtp);
    srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtcp);
    // Inbound here, since this session plays the camera receiving what the client sends. Any SSRC
    // is accepted, so the client's choice need not be known.
    policy.ssrc.type = ssrc_any_inbound;
    policy.key = reinterpret_cast<unsigned char*>(master.data());
    srtp_t camera = nullptr;
    ASSERT_EQ(srtp_err_status_ok, srtp_create(&camera, &policy));
    // SRTP does not cover the interleave header, so the length handed over is 186 - 4 = 182.
    // srtp_unprotect decrypts in place and takes off the 10-byte tag, leaving 172.
    int len = n - 4;
    EXPECT_EQ(srtp_err_status_ok, srtp_unprotect(camera, buf + 4, &len));
    EXPECT_EQ(12 + 160, len);
    EXPECT_EQ(0, memcmp(buf + 16, payload.data(), 160));
    srtp_dealloc(camera);
    client.rtsp_close();
    // Closing releases the session and clears the pointer, so a later start cannot pick up the old
    // key.
    EXPECT_EQ(nullptr, client.m_rua.channels[RCUA_CH_BACKCHANNEL].srtp);
    audio_backend_install(nullptr);
}

TEST_F(RtspClientStateTest, ClearReturnTrackIsRefusedWhenSrtpWasAskedFor)
{
    // "srtp=1" with every track in clear, the return track included: DESCRIBE
    // is not accepted, nothing is set up.
    FakeAudioBackend no_microphone;
    audio_backend_install(&no_microphone);
    vxtest::RtspFakeServer server(
        [](const std::string& head, int) { return vxtest::rtsp_camera_answer(head, SDP_BACKCHANNEL); });
    vxtest::RtspObserver obs;
    CRtspClient client;
    // The same offer plays when the query is absent, as the test of offered talkback shows, so the
    // refusal comes from "srtp=1" alone.
    ASSERT_EQ(1, startWithTalkback(client, obs, server, "?srtp=1"));
    EXPECT_TRUE(obs.wait_code(RTSP_EVE_SRTP_FAILED, 10));
    EXPECT_TRUE(vxtest::rtsp_requests_of(server.requests(), "SETUP").empty());
    EXPECT_EQ(0, obs.count(RTSP_EVE_PLAYING));
    client.rtsp_close();
    audio_backend_install(nullptr);
}

// Checks that settings made before the start reach the PLAY request as header lines, and that they
// last for one session only.
TEST_F(RtspClientStateTest, ReplaySettingsGoIntoPlayUntilClose)
{
    vxtest::RtspFakeServer server([](const std::string& head, int) { return normal(head); });
    vxtest::RtspObserver obs;
    CRtspClient client;
    obs.attach(client);
    client.set_replay_flag(1);
    // Scale is kept in hundredths, as 1.0 stored as 100 shows elsewhere in these tests, so this
    // becomes -250 and is printed as -2.50. The padding spaces are part of the expected line.
    client.set_scale(-2.5);
    client.set_frames_flag(2, 500);
    // Seconds since 1970: 1700000000 is 2023-11-14 22:13:20 UTC, and the end lies 3600 seconds
    // later, at 23:13:20.
    client.set_replay_range(1700000000L, 1700003600L);
    client.set_rate_control_flag(0);
    client.set_immediate_flag(1);
    std::string url = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/cam";
    ASSERT_EQ(1, client.rtsp_start(url.c_str(), "", ""));
    ASSERT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 10));
    auto plays = vxtest::rtsp_requests_of(server.requests(), "PLAY");
    ASSERT_EQ(1u, plays.size());
    const std::string& play = plays[0];
    for (const char* line : {"Require: onvif-replay\r\n", "Scale:    -2.50\r\n", "Frames: intra/500\r\n",
                             "Range: clock=20231114T221320Z-20231114T231320Z\r\n", "Rate-Control: no\r\n",
                             "Immediate: yes\r\n"})
        EXPECT_NE(std::string::npos, play.find(line)) << line << " in\n" << play;
    // The clock range takes the place of the npt range that an ordinary PLAY carries; the request
    // must not hold both.
    EXPECT_EQ(std::string::npos, play.find("npt="));
    client.rtsp_close();
    // Closing wipes the settings, so a client used again needs them set again before the next
    // start.
    EXPECT_EQ(0u, client.m_rua.replay.flags);
    EXPECT_EQ(0, client.get_replay_flag());
}

TEST(RtspClientSettings, ReplayMarksFollowTheirSetters)
{
    CRtspClient client;
    // A reference into the client, so each check sees what the setter before it has just written.
    const rtsp_replay& r = client.m_rua.replay;
    client.set_scale(1.0);
    EXPECT_EQ(100, r.scale);
    EXPECT_TRUE(r.flags & RCUA_REPLAY_SCALE);
    // A scale of 0 means no scale is wanted and takes the mark back.
    client.set_scale(0.0);
    EXPECT_FALSE(r.flags & RCUA_REPLAY_SCALE);

    const struct {
        int mode;
        int interval;
        int frames;
        int stored_interval;
        bool frames_set;
        bool interval_set;
    } cases[] = {{1, 0, 1, 0, true, false},
                 {2, 250, 2, 250, true, true},
                 {2, -5, 2, 0, true, false},
                 {3, 100, 0, 100, false, true},
                 {0, 0, 0, 0, false, false}};
    // The rows share one client, so each call must also undo what the row before left behind.
    // After {2, 250}, the row {2, -5} must drop both the interval and its mark, and {3, 100} must
    // put frames back from 2 to 0 while storing the new interval.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.interval));
        client.set_frames_flag(c.mode, c.interval);
        EXPECT_EQ(c.frames, r.frames);
        EXPECT_EQ(c.stored_interval, r.frames_interval);
        EXPECT_EQ(c.frames_set, (r.flags & RCUA_REPLAY_FRAMES) != 0);
        EXPECT_EQ(c.interval_set, (r.flags & RCUA_REPLAY_FRAMES_INTERVAL) != 0);
    }
    EXPECT_EQ(-1, client.get_bc_data_flag()); // talk-back not wanted
    client.set_bc_flag(1);
    EXPECT_EQ(0, client.get_bc_data_flag());
    // Any nonzero value counts as on: 3 is reported as 1.
    client.set_bc_data_flag(3);
    EXPECT_EQ(1, client.get_bc_data_flag());
}

// The code follows the suite name and only for a keyed channel. The first suite gives 1 with the
// keyed flag and 0 without it, an unknown suite gives 0 even when keyed, and so does a null
// channel.
TEST(RtspClientSettings, SrtpCipherCodes)
{
    const struct {
        const char* suite;
        // Master key plus salt in bytes: 16, 24 or 32 with 14 of salt in counter mode, giving 30,
        // 38 and 46, and 16 or 32 with 12 of salt in GCM, giving 28 and 44.
        int key_len;
        bool keyed;
        int code;
    } cases[] = {{"AES_CM_128_HMAC_SHA1_80", 30, true, 1}, {"AES_192_CM_HMAC_SHA1_80", 38, true, 2},
                 {"AES_256_CM_HMAC_SHA1_32", 46, true, 3}, {"AEAD_AES_128_GCM", 28, true, 4},
                 {"AEAD_AES_256_GCM", 44, true, 5},        {"AES_CM_128_HMAC_SHA1_80", 30, false, 0},
                 {"F8_128_HMAC_SHA1_80", 20, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suite);
        rtsp_channel ch{};
        snprintf(ch.suite, sizeof(ch.suite), "%s", c.suite);
        ch.key_len = c.key_len;
        ch.flags = c.keyed ? RCUA_CH_SRTP_KEYED : 0;
        EXPECT_EQ(c.code, rtsp_srtp_cipher_code(&ch));
    }
    EXPECT_EQ(0, rtsp_srtp_cipher_code(nullptr));
}

// Each PLAY answer is counted after its anchors are stored, and says whether it
// went on after PAUSE (no Range) or started from a point: what a replay's
// position follows.
TEST_F(RtspClientStateTest, PlayAnswersAreCountedWithTheirKind)
{
    // The handler needs the port for its RTP-Info line, but the port exists only once the server
    // has been built. It is stored before the client starts, and it is atomic because the handler
    // runs on the server's side.
    std::atomic<int> port{0};
    vxtest::RtspFakeServer server([&port](const std::string& head, int) {
        if (head.rfind("PLAY", 0) == 0)
            return answer(head, "200 OK",
                "Session: 1234\r\nRTP-Info: url=rtsp://127.0.0.1:" + std::to_string(port.load()) +
                    "/cam/track1;seq=1;rtptime=4000000000\r\n");
        return normal(head);
    });
    port = server.port();
    vxtest::RtspObserver obs;
    CRtspClient client;
    obs.attach(client);
    std::string url = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/cam";
    ASSERT_EQ(1, client.rtsp_start(url.c_str(), "", ""));
    ASSERT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 10));
    // rtsp_play returns before its answer has arrived, so this waits up to 500 times 10 ms. The
    // final comparison is for equality: an answer counted twice, or a PAUSE counted as a PLAY,
    // makes the total overshoot and fail.
    auto answers_reach = [&client](uint32_t n) {
        for (int i = 0; i < 500 && rcua_play_answers(&client.m_rua) < n; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return rcua_play_answers(&client.m_rua) == n;
    };
    ASSERT_TRUE(answers_reach(1));
    EXPECT_EQ(0, rcua_load(&client.m_rua.last_play_resumed));
    const struct {
        int npt_ms;
        int resumed;
        int start_ms; // last_play_start_ms after the answer
    } steps[] = {{RCUA_PLAY_RESUME, 1, 0}, {5000, 0, 5000}, {RCUA_PLAY_RESUME, 1, 5000}, {2000, 0, 2000}};
    uint32_t n = 1;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.npt_ms);
        // PAUSE's answer (and a keep-alive's) is no PLAY answer.
        if (step.resumed)
            EXPECT_EQ(1, client.rtsp_pause());
        EXPECT_EQ(1, client.rtsp_play(step.npt_ms));
        ASSERT_TRUE(answers_reach(++n));
        EXPECT_EQ(step.resumed, rcua_load(&client.m_rua.last_play_resumed));
        EXPECT_EQ(step.start_ms, rcua_load(&client.m_rua.last_play_start_ms));
        // 4000000000 is beyond the range of a signed 32-bit integer, so the value is compared as
        // unsigned.
        EXPECT_EQ(4000000000u, static_cast<uint32_t>(rcua_load(&client.m_rua.play_video_rtptime)));
    }
    // One for each of the two resume steps; the seeks were sent without a pause.
    EXPECT_EQ(2u, vxtest::rtsp_requests_of(server.requests(), "PAUSE").size());
    client.rtsp_stop();
    client.rtsp_close();
    EXPECT_EQ(0u, rcua_play_answers(&client.m_rua));
}

// Both a seek and a second rtsp_start on a running session must become further PLAY requests on
// the existing connection. The test then checks that the closing sends a single TEARDOWN and that
// the request numbers have no gaps.
TEST_F(RtspClientStateTest, SeekAndASecondStartSendPlayWithoutANewConnection)
{
    vxtest::RtspFakeServer server([](const std::string& head, int) { return normal(head); });
    vxtest::RtspObserver obs;
    CRtspClient client;
    obs.attach(client);
    std::string url = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/cam";
    ASSERT_EQ(1, client.rtsp_start(url.c_str(), "", ""));
    ASSERT_TRUE(obs.wait_code(RTSP_EVE_PLAYING, 10));
    EXPECT_EQ(1, client.rtsp_play(5000));
    // The answer to the seek records its start (under the request lock).
    auto last_start = [&client] {
        rcua_tx_lock(&client.m_rua);
        int ms = client.m_rua.last_play_start_ms;
        rcua_tx_unlock(&client.m_rua);
        return ms;
    };
    // Waits up to 2 seconds for the answer. Going on only after it also fixes the order of the
    // PLAYs that are compared further down.
    for (int i = 0; i < 200 && last_start() != 5000; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(5000, last_start());
    EXPECT_EQ(1, client.rtsp_start(url.c_str(), "", "")); // already running: PLAY from 0
    std::vector<std::string> plays;
    // The server records a request some time after rtsp_start has returned, so its list is polled
    // until the third PLAY appears.
    for (int i = 0; i < 200 && plays.size() < 3; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        plays = vxtest::rtsp_requests_of(server.requests(), "PLAY");
    }
    ASSERT_EQ(3u, plays.size());
    EXPECT_NE(std::string::npos, plays[0].find("Range: npt=0.000-"));
    EXPECT_NE(std::string::npos, plays[1].find("Range: npt=5.000-"));
    EXPECT_NE(std::string::npos, plays[2].find("Range: npt=0.000-"));
    // A new connection would have begun with another OPTIONS. PLAYING is likewise reported once,
    // although three PLAYs were sent.
    EXPECT_EQ(1u, vxtest::rtsp_requests_of(server.requests(), "OPTIONS").size());
    EXPECT_EQ(1, obs.count(RTSP_EVE_PLAYING));
    client.rtsp_stop();
    client.rtsp_close();
    // rtsp_close can return before the server has recorded the TEARDOWN, so the list is polled
    // here as well.
    for (int i = 0; i < 200 && vxtest::rtsp_requests_of(server.requests(), "TEARDOWN").empty(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(1u, vxtest::rtsp_requests_of(server.requests(), "TEARDOWN").size());
    // Requests of both threads carry CSeq 1, 2, 3 ... without gaps or repeats.
    auto reqs = server.requests();
    // Index 0 has to carry CSeq 1. Seeks are numbered on the test's thread and other requests on
    // the client's, so a number taken twice or skipped between the two would show here.
    for (size_t i = 0; i < reqs.size(); i++)
        EXPECT_EQ(std::to_string(i + 1), vxtest::rtsp_cseq_of(reqs[i])) << reqs[i];
}
