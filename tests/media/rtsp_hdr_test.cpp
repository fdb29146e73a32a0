// Header look-ups of received RTSP messages: CSeq, Session and its timeout,
// Content-Base, RTP-Info, the Transport forms and WWW-Authenticate challenges.
#include "media/rtsp/rtsp_hdr.h"

#include "base/http_digest.h"
#include "tests/base/kit_log_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// A response with the given header lines, parsed.
std::unique_ptr<RtspStreamMessage> parsed(const std::string& headers)
{
    std::string text = "RTSP/1.0 200 OK\r\nCSeq: 3\r\n" + headers + "\r\n";
    auto m = std::make_unique<RtspStreamMessage>();
    EXPECT_EQ(m->parse(text.data(), static_cast<int>(text.size())), static_cast<int>(text.size())) << headers;
    return m;
}

TEST(RtspHdr, HeadlineStringAndWords)
{
    auto m = parsed("Public: OPTIONS, DESCRIBE, SETUP, PLAY, GET_PARAMETER\r\nServer: cam\r\n");
    char value[64];
    EXPECT_EQ(rtsp_get_headline_string(&m->msg, "server", value, sizeof(value)), 1);
    EXPECT_STREQ(value, "cam");
    {
        vxtest::KitLogCapture log(LL_ERROR);
        char small[4];
        EXPECT_EQ(rtsp_get_headline_string(&m->msg, "Server", small, 3), 0);
        EXPECT_TRUE(log.mentions("value_string(cam) len(3) > size(3)"));
        EXPECT_EQ(rtsp_get_headline_string(&m->msg, "Server", small, 4), 1);
    }
    EXPECT_EQ(rtsp_get_headline_string(&m->msg, "Range", value, sizeof(value)), 0);
    EXPECT_EQ(rtsp_is_line_exist(&m->msg, "Public", "get_parameter"), 1);
    EXPECT_EQ(rtsp_is_line_exist(&m->msg, "public", "SET_PARAMETER"), 0);
    EXPECT_EQ(rtsp_is_line_exist(&m->msg, "Allow", "PLAY"), 0);
    auto long_value = parsed("Public: " + std::string(300, 'A') + "PLAY\r\n");
    EXPECT_EQ(rtsp_is_line_exist(&long_value->msg, "Public", "PLAY"), 0); // 256 characters or more
}

TEST(RtspHdr, CSeq)
{
    const struct {
        const char* header;
        int ok;
        const char* cseq;
    } cases[] = {
        {"CSeq: 42\r\n", 1, "42"},     {"CSeq:   7 \r\n", 1, "7"}, {"CSeq: 4x\r\n", 0, ""},
        {"CSeq: abc\r\n", 0, ""},      {"", 1, "3"},
    };
    for (const auto& c : cases) {
        std::string text = std::string("RTSP/1.0 200 OK\r\n") + (c.header[0] ? c.header : "CSeq: 3\r\n") + "\r\n";
        RtspStreamMessage m;
        ASSERT_GT(m.parse(text.data(), static_cast<int>(text.size())), 0);
        char cseq[16] = "";
        EXPECT_EQ(rtsp_get_msg_cseq(&m.msg, cseq, sizeof(cseq)), c.ok) << c.header;
        if (c.ok) {
            EXPECT_STREQ(cseq, c.cseq);
        }
    }
}

TEST(RtspHdr, SessionAndTimeout)
{
    const struct {
        const char* value;
        const char* id;
        uint32_t timeout; // 99: unchanged
    } cases[] = {
        {"12345678;timeout=5", "12345678", 10},   {"12345678;timeout=0", "12345678", 60},
        {"12345678", "12345678", 99},             {"ABCDEF01; TIMEOUT=120", "ABCDEF01", 120},
        {"77;timeout=-3", "77", 60},              {"77;timeout=9", "77", 10},
        {"77;timeout=10", "77", 10},              {"77;timeout=999999999999", "77", 86400},
    };
    for (const auto& c : cases) {
        auto m = parsed(std::string("Session: ") + c.value + "\r\n");
        char id[64];
        uint32_t timeout = 99;
        EXPECT_EQ(rtsp_get_session_info(&m->msg, id, sizeof(id), &timeout), 1) << c.value;
        EXPECT_STREQ(id, c.id);
        EXPECT_EQ(timeout, c.timeout) << c.value;
    }
    // An id longer than the destination is cut, never written past it.
    auto m = parsed("Session: " + std::string(100, '9') + ";timeout=30\r\n");
    char id[64];
    EXPECT_EQ(rtsp_get_session_info(&m->msg, id, sizeof(id), nullptr), 1);
    EXPECT_EQ(strlen(id), 63u);
    auto none = parsed("");
    EXPECT_EQ(rtsp_get_session_info(&none->msg, id, sizeof(id), nullptr), 0);
}

TEST(RtspHdr, ContentBase)
{
    auto m = parsed("Content-Base: rtsp://192.0.2.1:554/live/\r\n");
    char base[300];
    EXPECT_EQ(rtsp_get_cbase_info(&m->msg, base, sizeof(base)), 1);
    EXPECT_STREQ(base, "rtsp://192.0.2.1:554/live/");
    char small[10];
    EXPECT_EQ(rtsp_get_cbase_info(&m->msg, small, sizeof(small)), 1);
    EXPECT_STREQ(small, "rtsp://19");
}

TEST(RtspHdr, RtpInfo)
{
    const char* video = "rtsp://cam/live/trackID=1";
    const char* audio = "rtsp://cam/live/trackID=2?ch=1";
    const struct {
        const char* value;
        int video;
        int audio;
    } cases[] = {
        {"url=rtsp://cam/live/trackID=1;seq=1;rtptime=100,url=rtsp://cam/live/trackID=2;seq=5,"
         "url=rtsp://cam/live/trackID=3;rtptime=777",
         100, -1},
        {"url=rtsp://cam/live/trackID=1;seq=1;rtptime=100, url=rtsp://cam/live/trackID=2;rtptime=4000000000", 100,
         static_cast<int>(4000000000u)},
        {"url=rtsp://cam/live/trackID=10;rtptime=5,url=rtsp://cam/live/trackID=1;rtptime=6", 6, -1},
        {"url=rtsp://cam/live/trackID=1;rtptime=x", -1, -1},
        {"url=rtsp://other/trackID=1;rtptime=1", -1, -1},
    };
    for (const auto& c : cases) {
        auto m = parsed(std::string("RTP-Info: ") + c.value + "\r\n");
        int v = 0;
        int a = 0;
        EXPECT_EQ(rtsp_get_rtp_info(&m->msg, video, &v, audio, &a), 1) << c.value;
        EXPECT_EQ(v, c.video) << c.value;
        EXPECT_EQ(a, c.audio) << c.value;
    }
    auto none = parsed("");
    int v = 5;
    int a = 5;
    EXPECT_EQ(rtsp_get_rtp_info(&none->msg, video, &v, audio, &a), 0);
    EXPECT_EQ(v, -1);
    EXPECT_EQ(a, -1);
}

TEST(RtspHdr, TransportForms)
{
    struct {
        const char* transport;
        int tcp_ok;
        int tcp;
        int bc_ok;
        int udp_ok;
        int client;
        int server;
        int mc_ok;
        const char* dest;
        int port;
    } cases[] = {
        {"RTP/AVP/TCP;unicast;interleaved=6-7", 1, 6, 1, 0, 0, 0, 0, "", 0},
        {"RTP/AVP/TCP;unicast;interleaved=6-6", 1, 6, 0, 0, 0, 0, 0, "", 0},
        {"RTP/AVP/TCP;unicast;interleaved=256", 0, 0, 0, 0, 0, 0, 0, "", 0},
        {"RTP/AVP/TCP;unicast;interleaved=6x", 1, 6, 0, 0, 0, 0, 0, "", 0},
        {"RTP/AVP/TCP;unicast;interleaved=4", 1, 4, 1, 0, 0, 0, 0, "", 0},
        {"RTP/AVP/TCP;unicast;interleaved=0001-2", 1, 1, 0, 0, 0, 0, 0, "", 0},
        {"RTP/AVP;unicast;client_port=40000-40001;server_port=6970-6971;ssrc=1234ABCD", 0, 0, 0, 1, 40000, 6970, 0,
         "", 0},
        {"RTP/AVP;unicast;server_port=6970-6971", 0, 0, 0, 1, 0, 6970, 0, "", 0},
        {"RTP/AVP;unicast;client_port=70000-70001", 0, 0, 0, 0, 0, 0, 0, "", 0},
        {"RTP/AVP;multicast;destination=239.1.2.3;port=40100-40101;ttl=64", 0, 0, 0, 0, 0, 0, 1, "239.1.2.3", 40100},
        {"RTP/AVP;multicast;destination=ff15::abcd:1234:5678:9abc:def0:1234:5678:9abc;port=5000", 0, 0, 0, 0, 0, 0,
         1, "ff15::abcd:1234:5678:9abc:def0:", 5000},
    };
    for (const auto& c : cases) {
        auto m = parsed(std::string("Transport: ") + c.transport + "\r\n");
        uint16_t tcp = 0;
        uint16_t bc = 0;
        uint16_t client = 0;
        uint16_t server = 0;
        char dest[32] = "";
        uint16_t port = 0;
        EXPECT_EQ(rtsp_get_tcp_transport_info(&m->msg, &tcp), c.tcp_ok) << c.transport;
        EXPECT_EQ(tcp, c.tcp) << c.transport;
        EXPECT_EQ(rtsp_get_backchannel_tcp_transport(&m->msg, &bc), c.bc_ok) << c.transport;
        if (c.bc_ok) {
            EXPECT_EQ(bc, c.tcp);
        }
        EXPECT_EQ(rtsp_get_udp_transport_info(&m->msg, &client, &server), c.udp_ok) << c.transport;
        EXPECT_EQ(client, c.client) << c.transport;
        EXPECT_EQ(server, c.server) << c.transport;
        EXPECT_EQ(rtsp_get_mc_transport_info(&m->msg, dest, &port), c.mc_ok) << c.transport;
        EXPECT_STREQ(dest, c.dest) << c.transport;
        EXPECT_EQ(port, c.port) << c.transport;
    }
}

// A Transport header with a hundred parameters (and long ones) is read within bounds.
TEST(RtspHdr, TransportWithAHundredParameters)
{
    std::string transport = "RTP/AVP/TCP;unicast";
    for (int i = 0; i < 100; i++)
        transport += ";x" + std::to_string(i) + "=" + std::string(40, 'v');
    transport += ";destination=" + std::string(200, '1') + ";interleaved=2-3;port=" + std::string(80, '9');
    auto m = parsed("Transport: " + transport + "\r\n");
    uint16_t channel = 0;
    EXPECT_EQ(rtsp_get_tcp_transport_info(&m->msg, &channel), 1);
    EXPECT_EQ(channel, 2);
    EXPECT_EQ(rtsp_get_backchannel_tcp_transport(&m->msg, &channel), 1);
    char dest[32];
    uint16_t port = 7;
    EXPECT_EQ(rtsp_get_mc_transport_info(&m->msg, dest, &port), 1);
    EXPECT_EQ(strlen(dest), 31u);
    EXPECT_EQ(port, 7); // not a port number
}

TEST(RtspHdr, DigestChallengeChoice)
{
    const struct {
        const char* headers;
        int ok;
        const char* realm;
        const char* algorithm;
    } cases[] = {
        {"WWW-Authenticate: Basic realm=\"cam\"\r\n"
         "WWW-Authenticate: Digest realm=\"cam2\", nonce=\"abc\", algorithm=SHA-256, qop=\"auth\"\r\n",
         1, "cam2", "SHA-256"},
        {"WWW-Authenticate: Digest realm=\"a\", nonce=\"1\", algorithm=SHA-512-256\r\n"
         "WWW-Authenticate: Digest realm=\"b\", nonce=\"2\", algorithm=MD5\r\n",
         1, "b", "MD5"},
        {"WWW-Authenticate: digest realm=\"c\", nonce=\"3\"\r\n", 1, "c", ""},
        {"WWW-Authenticate: Digest realm=\"d\"\r\n", 0, "", ""},
        {"WWW-Authenticate: Basic realm=\"e\"\r\n", 0, "", ""},
        {"", 0, "", ""},
    };
    for (const auto& c : cases) {
        auto m = parsed(c.headers);
        http_digest_auth_info auth;
        memset(&auth, 0, sizeof(auth));
        EXPECT_EQ(rtsp_get_digest_info(&m->msg, &auth), c.ok) << c.headers;
        EXPECT_STREQ(auth.realm, c.realm) << c.headers;
        EXPECT_STREQ(auth.algorithm, c.algorithm) << c.headers;
    }
}

TEST(RtspHdr, NextHeaderOfAName)
{
    auto m = parsed("X-A: 1\r\nX-B: 2\r\nx-a: 3\r\n");
    HDRV* first = rtsp_find_headline(&m->msg, "X-A");
    ASSERT_NE(first, nullptr);
    HDRV* second = rtsp_find_headline_next(&m->msg, "X-A", first);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->value_string, "3");
    EXPECT_EQ(rtsp_find_headline_next(&m->msg, "X-A", second), nullptr);
    EXPECT_EQ(rtsp_find_headline(nullptr, "X-A"), nullptr);
}

} // namespace
