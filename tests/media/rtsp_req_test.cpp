// RTSP request builders and sending: byte-exact requests received by a loopback
// listener (Digest and Basic Authorization, replay lines, back-channel Require,
// Transport forms and the UDP client port sequence), the request lock, and the
// failure paths of sending.
#include "base/base64.h"
#include "media/rtsp/rtsp_req.h"

#include "base/net_conn.h"
#include "media/rtsp/rtsp_hdr.h"
#include "media/rtsp/rtsp_send.h"
#include "media/rtsp/rtsp_udp.h"
#include "tests/base/kit_log_capture.h"
#include "tests/common/free_port.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <set>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A connected loopback pair: the session's socket and the peer's end.
class LoopbackPeer {
public:
    // Connecting before accepting works in a single thread because the kernel completes the
    // connection from the listener's queue. On the early return both descriptors keep their -1, so
    // the destructor closes nothing.
    LoopbackPeer()
    {
        int port = 0;
        const int listener = vxtest::listenLoopback(1, &port);
        if (listener < 0) {
            ADD_FAILURE() << "no loopback listener";
            return;
        }
        client_fd = tcp_connect("127.0.0.1", port, 2000);
        peer_fd_ = accept(listener, nullptr, nullptr);
        // The accepted connection does not depend on the listener, so the listener can be closed
        // at once and its port is not held for the rest of the test.
        close(listener);
        EXPECT_GT(client_fd, 0);
        EXPECT_GE(peer_fd_, 0);
    }
    ~LoopbackPeer()
    {
        if (client_fd > 0)
            close(client_fd);
        if (peer_fd_ >= 0)
            close(peer_fd_);
    }
    // A copy would hold the same two descriptors and its destructor would close them a second
    // time, perhaps hitting a socket opened in the meantime.
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    // Bytes the peer receives until a request head is complete, or until total
    // bytes with total, or 2 s of silence.
    std::string receive(size_t total = 0)
    {
        for (;;) {
            if (total == 0) {
                // Looks in the kept bytes before reading. Two requests may arrive in one read, and
                // then the second call answers from the buffer without touching the socket, which
                // would have nothing more to give.
                size_t end = buffered_.find("\r\n\r\n");
                if (end != std::string::npos) {
                    std::string head = buffered_.substr(0, end + 4);
                    // Only this head is removed. What follows stays for the next call, including a
                    // body, which this form does not return with its head.
                    buffered_.erase(0, end + 4);
                    return head;
                }
            } else if (buffered_.size() >= total) {
                // Hands out the whole buffer, which can be more than the total asked for;
                // receive(1) therefore means "whatever has arrived, but at least one byte".
                std::string all = buffered_;
                buffered_.clear();
                return all;
            }
            struct pollfd pfd = {peer_fd_, POLLIN, 0};
            // The 2 seconds apply to one wait, not to the whole call, so a slow but steady sender
            // is not cut off. A timeout, an error or a closed connection ends the loop and leaves
            // the partial bytes to be returned.
            if (poll(&pfd, 1, 2000) <= 0)
                break;
            char chunk[4096];
            ssize_t n = recv(peer_fd_, chunk, sizeof(chunk), 0);
            if (n <= 0)
                break;
            buffered_.append(chunk, static_cast<size_t>(n));
        }
        // An incomplete request is returned as it stands, so a failed comparison shows what did
        // arrive. An empty string means that nothing came.
        std::string rest = buffered_;
        buffered_.clear();
        return rest;
    }

    // Lent to the session under test, which sends through it. This class stays the owner and
    // closes it.
    int client_fd = -1;

private:
    int peer_fd_ = -1;
    // Bytes already read from the socket but not yet returned by receive; they carry over from one
    // call to the next.
    std::string buffered_;
};

// Ties one session to one loopback connection. A test changes session fields directly, sends
// through exchange or rcua_send_request, and compares the bytes that reached the other end.
class RtspRequest : public testing::Test {
protected:
    void SetUp() override
    {
        // Has to come first: init writes the defaults over the whole session, so a URI or socket
        // set before it would be lost.
        ASSERT_EQ(rcua_init(&rua_), 1);
        snprintf(rua_.uri, sizeof(rua_.uri), "%s", "rtsp://127.0.0.1:554/live");
        rua_.fd = peer_.client_fd;
    }
    // Runs before the fixture's members are destroyed, so the connection is still open while the
    // session is taken down.
    void TearDown() override { rcua_deinit(&rua_); }

    // Sends one request of the session and returns what the peer received.
    std::string exchange(int method, int channel = 0)
    {
        EXPECT_GT(rcua_send_request(&rua_, method, channel), 0);
        return peer_.receive();
    }

    // The session after a 401 with this challenge.
    void challenged(const std::string& challenge)
    {
        // The challenge goes through the real receive parser, so the tests using it also cover the
        // way from a header to the authentication fields.
        std::string text = "RTSP/1.0 401 Unauthorized\r\nCSeq: 1\r\nWWW-Authenticate: " + challenge + "\r\n\r\n";
        RtspStreamMessage answer;
        ASSERT_GT(answer.parse(text.data(), static_cast<int>(text.size())), 0);
        snprintf(rua_.auth.username, sizeof(rua_.auth.username), "%s", "admin");
        // The colon inside the password is deliberate test data: user and password are joined with
        // a colon too, and the text after the first one must survive whole.
        snprintf(rua_.auth.password, sizeof(rua_.auth.password), "%s", "pa:ss");
        rua_.flags |= RCUA_FLAG_AUTH;
        // A non-zero result from the digest reader selects Digest as method 1; anything else falls
        // back to 0, which is Basic. The flag above is needed as well, as it tells the builders to
        // add an Authorization line.
        rcua_set_auth_method(&rua_, rtsp_get_digest_info(&answer.msg, &rua_.auth) ? 1 : 0);
    }

    // One session object serves all tests of the fixture, so values from the last test are still
    // in it until SetUp initialises it again.
    static rtsp_client_user_agent rua_;
    LoopbackPeer peer_;
};

rtsp_client_user_agent RtspRequest::rua_;

// The expected digests come from OpenSSL and not from the code under test, so a mistake in the
// client's own hashing can't hide on both sides of the comparison.
std::string hex_digest(const char* md, const std::string& text)
{
    return vxtest::openssl_hex_digest(md, text);
}

std::string field(const std::string& text, const std::string& pattern)
{
    std::smatch match;
    return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : "<none>";
}

TEST_F(RtspRequest, OptionsBeforeAnyChallengeHasNoAuthorization)
{
    EXPECT_EQ(exchange(RTSP_MT_OPTIONS), "OPTIONS rtsp://127.0.0.1:554/live RTSP/1.0\r\n"
                                         "CSeq: 1\r\n"
                                         "User-Agent: vextora rtsp client\r\n\r\n");
    // While there is no session id, OPTIONS leaves the Session header out; once an id is set, it
    // appears between CSeq and User-Agent. PLAY behaves differently and sends the header even when
    // it is empty.
    snprintf(rua_.sid, sizeof(rua_.sid), "%s", "12345678");
    EXPECT_EQ(exchange(RTSP_MT_OPTIONS), "OPTIONS rtsp://127.0.0.1:554/live RTSP/1.0\r\n"
                                         "CSeq: 2\r\n"
                                         "Session: 12345678\r\n"
                                         "User-Agent: vextora rtsp client\r\n\r\n");
}

// After a Digest challenge every request carries a fresh response with an
// advancing nonce count; the response is checked with OpenSSL's MD5.
TEST_F(RtspRequest, DigestAuthorizationAdvancesTheNonceCount)
{
    // No algorithm is named here, so the answer uses MD5 and carries no algorithm field. The qop
    // value is what brings cnonce and nc into the header and into the hash.
    challenged("Digest realm=\"cam\", nonce=\"5f3a\", qop=\"auth\", opaque=\"op1\"");
    rua_.flags |= RCUA_FLAG_BACKCHANNEL;
    for (int round = 1; round <= 2; round++) {
        std::string request = exchange(RTSP_MT_DESCRIBE);
        // The client picks the cnonce itself, so it can't be known beforehand. It is read from the
        // request and put into the expected hash, which then proves that the sent cnonce is the
        // one that was hashed.
        std::string cnonce = field(request, "cnonce=\"([0-9A-F]+)\"");
        std::string nc = round == 1 ? "00000001" : "00000002";
        std::string uri = "rtsp://127.0.0.1:554/live";
        std::string ha1 = hex_digest("MD5", "admin:cam:pa:ss");
        std::string ha2 = hex_digest("MD5", "DESCRIBE:" + uri);
        // With qop the hash joins six parts: HA1, nonce, nonce count, cnonce, qop and HA2. The
        // count is hashed as its eight digits, so "1" in place of "00000001" would give another
        // response.
        std::string response = hex_digest("MD5", ha1 + ":5f3a:" + nc + ":" + cnonce + ":auth:" + ha2);
        EXPECT_EQ(request, "DESCRIBE rtsp://127.0.0.1:554/live RTSP/1.0\r\n"
                           "CSeq: " + std::to_string(round) + "\r\n"
                           "Authorization: Digest username=\"admin\", realm=\"cam\", nonce=\"5f3a\", uri=\"" + uri +
                               "\", response=\"" + response + "\", opaque=\"op1\", qop=\"auth\", cnonce=\"" + cnonce +
                               "\", nc=" + nc + "\r\n"
                           "Accept: application/sdp\r\n"
                           "User-Agent: vextora rtsp client\r\n"
                           "Require: www.onvif.org/ver20/backchannel\r\n\r\n");
    }
}

TEST_F(RtspRequest, DigestSha256ForSetupUsesTheChannelUrl)
{
    // Without qop the response covers only HA1, nonce and HA2, and the header has no cnonce or nc.
    challenged("Digest realm=\"r\", nonce=\"abc\", algorithm=SHA-256");
    snprintf(rua_.channels[1].ctl, sizeof(rua_.channels[1].ctl), "%s", "trackID=2");
    std::string request = exchange(RTSP_MT_SETUP, 1);
    // The relative control name is appended to the session URL. The same full URL must stand in
    // the request line, in the uri field and in the hash; using the session URL in any one of them
    // would make the server refuse the request.
    std::string uri = "rtsp://127.0.0.1:554/live/trackID=2";
    std::string ha1 = hex_digest("SHA256", "admin:r:pa:ss");
    std::string ha2 = hex_digest("SHA256", "SETUP:" + uri);
    std::string response = hex_digest("SHA256", ha1 + ":abc:" + ha2);
    EXPECT_EQ(request, "SETUP " + uri + " RTSP/1.0\r\n"
                       "CSeq: 1\r\n"
                       "Authorization: Digest username=\"admin\", realm=\"r\", nonce=\"abc\", uri=\"" + uri +
                           "\", response=\"" + response + "\", algorithm=SHA-256\r\n"
                       "Transport: RTP/AVP/TCP;unicast;interleaved=2-3\r\n"
                       "User-Agent: vextora rtsp client\r\n\r\n");
}

TEST_F(RtspRequest, BasicAuthorization)
{
    // The challenge gives no digest values, so the session is set to Basic. The 11 bytes of
    // "admin:pa:ss" encode to 16 characters with one padding sign.
    challenged("Basic realm=\"cam\"");
    snprintf(rua_.sid, sizeof(rua_.sid), "%s", "S1");
    // "admin:pa:ss" in Base64.
    EXPECT_EQ(exchange(RTSP_MT_PAUSE), "PAUSE rtsp://127.0.0.1:554/live RTSP/1.0\r\n"
                                       "CSeq: 1\r\n"
                                       "Authorization: Basic YWRtaW46cGE6c3M=\r\n"
                                       "Session: S1\r\n"
                                       "User-Agent: vextora rtsp client\r\n\r\n");
}

TEST_F(RtspRequest, DigestUriLongerThan299GoesWithoutAuthorization)
{
    challenged("Digest realm=\"cam\", nonce=\"n\"");
    hrtsp_msg_content* msg = rtsp_get_msg_buf();
    ASSERT_NE(msg, nullptr);
    // The prefix is 17 characters, and 283 more make 300. The URL is put into the message and not
    // into the session, because the authorization builder takes it from the first line; that line
    // must therefore be added first.
    std::string long_url = "rtsp://127.0.0.1/" + std::string(283, 'p'); // 300 characters
    rtsp_add_tx_msg_fline(msg, "PLAY", "%s RTSP/1.0", long_url.c_str());
    rcua_build_auth_line(&rua_, msg, "PLAY");
    EXPECT_EQ(rtsp_find_headline(msg, "Authorization"), nullptr);
    rtsp_free_msg(msg);

    msg = rtsp_get_msg_buf();
    ASSERT_NE(msg, nullptr);
    long_url.pop_back(); // 299 characters
    rtsp_add_tx_msg_fline(msg, "PLAY", "%s RTSP/1.0", long_url.c_str());
    rcua_build_auth_line(&rua_, msg, "PLAY");
    EXPECT_NE(rtsp_find_headline(msg, "Authorization"), nullptr);
    // At 299 characters the whole URL is kept. A shortened copy would be hashed to a value that
    // the server can't reproduce from the request line.
    EXPECT_EQ(std::string(rua_.auth.uri), long_url);
    rtsp_free_msg(msg);
}

TEST_F(RtspRequest, PlayWithNptRangeAndBackChannel)
{
    snprintf(rua_.sid, sizeof(rua_.sid), "%s", "ABCD");
    // Milliseconds are written as seconds with three decimals: 12345 becomes 12.345. The dash with
    // nothing behind it leaves the end open.
    rua_.play_start_ms = 12345;
    rua_.flags |= RCUA_FLAG_BACKCHANNEL;
    EXPECT_EQ(exchange(RTSP_MT_PLAY), "PLAY rtsp://127.0.0.1:554/live RTSP/1.0\r\n"
                                      "CSeq: 1\r\n"
                                      "Session: ABCD\r\n"
                                      "User-Agent: vextora rtsp client\r\n"
                                      "Range: npt=12.345-\r\n"
                                      "Require: www.onvif.org/ver20/backchannel\r\n\r\n");
    // Before the server gave a session the header is there, empty.
    rua_.sid[0] = '\0';
    // Zero is a real position and sends "npt=0.000-". It must not be confused with
    // RCUA_PLAY_RESUME, which leaves the Range header out.
    rua_.play_start_ms = 0;
    rua_.flags &= ~static_cast<uint32_t>(RCUA_FLAG_BACKCHANNEL);
    EXPECT_EQ(exchange(RTSP_MT_PLAY), "PLAY rtsp://127.0.0.1:554/live RTSP/1.0\r\n"
                                      "CSeq: 2\r\n"
                                      "Session: \r\n"
                                      "User-Agent: vextora rtsp client\r\n"
                                      "Range: npt=0.000-\r\n\r\n");
    // A resume after PAUSE names no Range: the server goes on where it stopped.
    snprintf(rua_.sid, sizeof(rua_.sid), "%s", "ABCD");
    rua_.play_start_ms = RCUA_PLAY_RESUME;
    EXPECT_EQ(exchange(RTSP_MT_PLAY), "PLAY rtsp://127.0.0.1:554/live RTSP/1.0\r\n"
                                      "CSeq: 3\r\n"
                                      "Session: ABCD\r\n"
                                      "User-Agent: vextora rtsp client\r\n\r\n");
}

TEST_F(RtspRequest, ReplayLines)
{
    snprintf(rua_.sid, sizeof(rua_.sid), "%s", "R1");
    rua_.flags |= RCUA_FLAG_REPLAY;
    rua_.replay.flags = RCUA_REPLAY_SCALE;
    // The scale is held in hundredths, so 100 is sent as 1.00 and -200 as -2.00. The number is
    // padded to eight characters, which explains the run of spaces in the expected text.
    rua_.replay.scale = 100;
    EXPECT_EQ(exchange(RTSP_MT_PLAY), "PLAY rtsp://127.0.0.1:554/live RTSP/1.0\r\n"
                                      "CSeq: 1\r\n"
                                      "Session: R1\r\n"
                                      "User-Agent: vextora rtsp client\r\n"
                                      "Require: onvif-replay\r\n"
                                      "Scale:     1.00\r\n\r\n");

    // A replay header is sent only when its bit is set here; the value fields alone do nothing.
    // With the range bit set, Range carries clock times, and with it clear, as in the request
    // above, PLAY has no Range at all.
    rua_.replay.flags = RCUA_REPLAY_SCALE | RCUA_REPLAY_RATE_CONTROL | RCUA_REPLAY_IMMEDIATE | RCUA_REPLAY_FRAMES |
                        RCUA_REPLAY_FRAMES_INTERVAL | RCUA_REPLAY_RANGE;
    rua_.replay.scale = -200;
    rua_.replay.rate_control = 0;
    rua_.replay.immediate = 1;
    rua_.replay.frames = 2;
    // With its own bit set, the interval is appended to the frame kind: frames 2 is "intra" and 5
    // makes it "intra/5".
    rua_.replay.frames_interval = 5;
    rua_.replay.range_start = 1704164645; // 2024-01-02 03:04:05 UTC
    // Zero stands for no end, so the clock range finishes with the dash.
    rua_.replay.range_end = 0;
    EXPECT_EQ(exchange(RTSP_MT_PLAY), "PLAY rtsp://127.0.0.1:554/live RTSP/1.0\r\n"
                                      "CSeq: 2\r\n"
                                      "Session: R1\r\n"
                                      "User-Agent: vextora rtsp client\r\n"
                                      "Require: onvif-replay\r\n"
                                      "Scale:    -2.00\r\n"
                                      "Rate-Control: no\r\n"
                                      "Immediate: yes\r\n"
                                      "Frames: intra/5\r\n"
                                      "Range: clock=20240102T030405Z-\r\n\r\n");

    // The scale and interval bits are now off, so the -200 and the 5 left from the last request
    // must not show up in this one.
    rua_.replay.flags = RCUA_REPLAY_RATE_CONTROL | RCUA_REPLAY_IMMEDIATE | RCUA_REPLAY_FRAMES | RCUA_REPLAY_RANGE;
    rua_.replay.rate_control = 1;
    // Immediate set to 0 sends no header although its bit is set, whereas Rate-Control set to 0
    // above was sent as "no". The two flags do not follow the same pattern.
    rua_.replay.immediate = 0;
    rua_.replay.frames = 1;
    // This is 3600 seconds after the start, so the end reads 04:04:05 against 03:04:05.
    rua_.replay.range_end = 1704168245;
    EXPECT_EQ(exchange(RTSP_MT_PLAY), "PLAY rtsp://127.0.0.1:554/live RTSP/1.0\r\n"
                                      "CSeq: 3\r\n"
                                      "Session: R1\r\n"
                                      "User-Agent: vextora rtsp client\r\n"
                                      "Require: onvif-replay\r\n"
                                      "Rate-Control: yes\r\n"
                                      "Frames: predicted\r\n"
                                      "Range: clock=20240102T030405Z-20240102T040405Z\r\n\r\n");
}

TEST_F(RtspRequest, SetupOfTheBackChannelInReplayMode)
{
    // The bits are added to the default interleaved mode, so the transport below is still TCP with
    // the pair 6-7, twice the channel index and one more.
    rua_.flags |= RCUA_FLAG_REPLAY | RCUA_FLAG_BACKCHANNEL;
    snprintf(rua_.sid, sizeof(rua_.sid), "%s", "77");
    // A control value that is already a full URL replaces the session URL instead of being
    // appended to it. Both modes then add a Require line of their own, the back channel first.
    snprintf(rua_.channels[3].ctl, sizeof(rua_.channels[3].ctl), "%s", "rtsp://127.0.0.1:554/live/backchannel");
    EXPECT_EQ(exchange(RTSP_MT_SETUP, 3), "SETUP rtsp://127.0.0.1:554/live/backchannel RTSP/1.0\r\n"
                                          "CSeq: 1\r\n"
                                          "Session: 77\r\n"
                                          "Transport: RTP/AVP/TCP;unicast;interleaved=6-7\r\n"
                                          "User-Agent: vextora rtsp client\r\n"
                                          "Require: www.onvif.org/ver20/backchannel\r\n"
                                          "Require: onvif-replay\r\n\r\n");
}

TEST_F(RtspRequest, GetParameterAndTeardown)
{
    snprintf(rua_.sid, sizeof(rua_.sid), "%s", "9");
    EXPECT_EQ(exchange(RTSP_MT_GET_PARAMETER), "GET_PARAMETER rtsp://127.0.0.1:554/live RTSP/1.0\r\n"
                                               "CSeq: 1\r\n"
                                               "Session: 9\r\n"
                                               "User-Agent: vextora rtsp client\r\n\r\n");
    // Set only after the GET_PARAMETER exchange, so the Require line is checked for TEARDOWN
    // alone.
    rua_.flags |= RCUA_FLAG_BACKCHANNEL;
    EXPECT_EQ(exchange(RTSP_MT_TEARDOWN), "TEARDOWN rtsp://127.0.0.1:554/live RTSP/1.0\r\n"
                                          "CSeq: 2\r\n"
                                          "Session: 9\r\n"
                                          "User-Agent: vextora rtsp client\r\n"
                                          "Require: www.onvif.org/ver20/backchannel\r\n\r\n");
}

// SETUP over UDP carries the client ports the allocator hands out, two apart.
TEST_F(RtspRequest, UdpClientPortSequence)
{
    // Clearing the default bit is what selects UDP; with no other transport bit set, the builder
    // writes client ports in place of an interleaved pair.
    rua_.flags &= ~static_cast<uint32_t>(RCUA_FLAG_INTERLEAVED);
    std::vector<uint16_t> ports;
    for (int ch = 0; ch < 3; ch++) {
        snprintf(rua_.channels[ch].ctl, sizeof(rua_.channels[ch].ctl), "track%d", ch);
        // The port has to be in the channel before the SETUP is built, as the header is written
        // from this field.
        rua_.channels[ch].client_port = rtsp_get_udp_port();
        ports.push_back(rua_.channels[ch].client_port);
        std::string request = exchange(RTSP_MT_SETUP, ch);
        EXPECT_EQ(field(request, "Transport: ([^\r]*)\r\n"),
                  "RTP/AVP;unicast;client_port=" + std::to_string(ports.back()) + "-" +
                      std::to_string(ports.back() + 1))
            << request;
    }
    for (size_t i = 1; i < ports.size(); i++) {
        // The allocator is shared by the process and may stand anywhere in its range, so the step
        // from 65534 back to 40000 can fall inside this loop and has to be left out of the check.
        if (ports[i - 1] != 65534) {
            EXPECT_EQ(ports[i], ports[i - 1] + 2);
        }
    }
}

TEST(RtspUdpPort, RunsFrom40000To65534AndWraps)
{
    uint16_t previous = rtsp_get_udp_port();
    bool wrapped = false;
    // The range holds (65534 - 40000) / 2 + 1 = 12768 even ports, so 20000 steps reach the wrap
    // from any starting point, and a sequence that failed to wrap would still end the loop.
    for (int i = 0; i < 20000 && !wrapped; i++) {
        uint16_t port = rtsp_get_udp_port();
        // Even ports leave the odd one above free for the second port of the pair; the highest
        // pair is 65534-65535, which still fits in 16 bits.
        EXPECT_EQ(port % 2, 0);
        ASSERT_GE(port, 40000);
        if (previous == 65534) {
            EXPECT_EQ(port, 40000);
            wrapped = true;
        } else {
            ASSERT_EQ(port, previous + 2);
        }
        previous = port;
    }
    EXPECT_TRUE(wrapped);
}

TEST(RtspTransport, FormsTable)
{
    // The profile depends on more than the offer. With SRTP not asked for, savp 1 and 2 are echoed
    // as SAVP and SAVPF. With SRTP on and the channel keyed, the SHA1_80 suite without MIKEY is
    // sent as plain AVP, the GCM suite as SAVP, and MIKEY as SAVP/UDP.
    const struct {
        const char* name;
        uint32_t flags;
        int savp;
        uint8_t ch_flags;
        uint8_t mikey;
        const char* suite;
        const char* transport;
    } cases[] = {
        {"interleaved", RCUA_FLAG_INTERLEAVED, 0, 0, 0, "", "RTP/AVP/TCP;unicast;interleaved=2-3"},
        {"multicast", RCUA_FLAG_MULTICAST_USE, 0, 0, 0, "", "RTP/AVP;multicast;port=40100-40101"},
        {"udp", 0, 0, 0, 0, "", "RTP/AVP;unicast;client_port=40010-40011"},
        {"offered SAVP, SRTP not asked", RCUA_FLAG_INTERLEAVED, 1, 0, 0, "", "RTP/SAVP/TCP;unicast;interleaved=2-3"},
        {"offered SAVPF, SRTP not asked", 0, 2, 0, 0, "", "RTP/SAVPF;unicast;client_port=40010-40011"},
        {"SDES keyed with srtp=1", RCUA_FLAG_SRTP, 1, RCUA_CH_SRTP_KEYED, 0, "AES_CM_128_HMAC_SHA1_80",
         "RTP/AVP;unicast;client_port=40010-40011"},
        {"GCM keyed with srtp=1", RCUA_FLAG_SRTP, 1, RCUA_CH_SRTP_KEYED, 0, "AEAD_AES_128_GCM",
         "RTP/SAVP;unicast;client_port=40010-40011"},
        {"MIKEY keyed with srtp=1", RCUA_FLAG_SRTP, 1, RCUA_CH_SRTP_KEYED, 1, "AES_CM_128_HMAC_SHA1_80",
         "RTP/SAVP/UDP;unicast;client_port=40010-40011"},
    };
    for (const auto& c : cases) {
        rtsp_client_user_agent rua;
        ASSERT_EQ(rcua_init(&rua), 1);
        // Replaces the whole flag word, so the interleaved default set by init is gone for the
        // rows that do not name it.
        rua.flags = c.flags;
        rtsp_channel& ch = rua.channels[1];
        ch.savp = c.savp;
        ch.flags = c.ch_flags;
        ch.mikey = c.mikey;
        snprintf(ch.suite, sizeof(ch.suite), "%s", c.suite);
        // The two ports differ so that a mix-up shows: multicast must name the media port 40100
        // and unicast the client port 40010.
        ch.media_port = 40100;
        ch.client_port = 40010;
        char transport[128];
        EXPECT_GT(rcua_build_transport(&rua, 1, transport, sizeof(transport)), 0) << c.name;
        EXPECT_STREQ(transport, c.transport) << c.name;
        // A buffer that is too small gives 0, so a caller can tell it from a usable header.
        // Channel 4 on the next check gives 0 as well, since the valid indexes end at 3.
        EXPECT_EQ(rcua_build_transport(&rua, 1, transport, 10), 0) << c.name;
        EXPECT_EQ(rcua_build_transport(&rua, 4, transport, sizeof(transport)), 0) << c.name;
        rcua_deinit(&rua);
    }
}

TEST(RtspSetupLine, ControlUrls)
{
    const struct {
        const char* control;
        const char* url;
        const char* rest;
    } cases[] = {
        {"trackID=1", "rtsp://cam/live", "rtsp://cam/live/trackID=1 RTSP/1.0"},
        {"trackID=1", "rtsp://cam/live/", "rtsp://cam/live/trackID=1 RTSP/1.0"},
        {"rtsp://cam/live/track1", "rtsp://cam/other", "rtsp://cam/live/track1 RTSP/1.0"},
        {"rtsps://cam/live/track1", "rtsps://cam/other", "rtsps://cam/live/track1 RTSP/1.0"},
        {"RTSP://cam/x", "rtsp://cam/live", "rtsp://cam/live/RTSP://cam/x RTSP/1.0"},
    };
    for (const auto& c : cases) {
        hrtsp_msg_content* msg = rtsp_get_msg_buf();
        ASSERT_NE(msg, nullptr);
        rcua_build_setup_fline(msg, c.control, c.url);
        EXPECT_STREQ(msg->first_word, "SETUP");
        EXPECT_STREQ(msg->first_rest, c.rest) << c.control;
        EXPECT_EQ(msg->code, static_cast<uint32_t>(RTSP_MT_SETUP));
        rtsp_free_msg(msg);
    }
}

// Two threads sending at once (the receive thread's keep-alive and the owner's
// play, say): every CSeq is used once and every request arrives whole.
TEST_F(RtspRequest, RequestLockKeepsCSeqAndWritesApart)
{
    snprintf(rua_.sid, sizeof(rua_.sid), "%s", "L1");
    constexpr int per_thread = 200;
    auto sender = [this](int method) {
        for (int i = 0; i < per_thread; i++) {
            EXPECT_GT(rcua_send_request(&rua_, method, 0), 0);
        }
    };
    std::thread a(sender, RTSP_MT_GET_PARAMETER);
    std::thread b(sender, RTSP_MT_OPTIONS);
    // Collects the whole stream, with offset marking the first byte not yet parsed. TCP keeps no
    // message borders, so one read may hold several requests or end in the middle of one.
    std::string all;
    std::set<unsigned> seen;
    size_t offset = 0;
    int messages = 0;
    while (messages < 2 * per_thread) {
        // The main thread reads while both senders run. Reading only after they finished could
        // fill the socket buffers and block a send, and then the joins would wait without end.
        std::string more = peer_.receive(1);
        if (more.empty())
            break;
        all += more;
        for (;;) {
            RtspStreamMessage m;
            int used = m.parse(all.data() + offset, static_cast<int>(all.size() - offset));
            ASSERT_GE(used, 0) << "a request arrived torn: " << all.substr(offset, 200);
            // Zero is normal here: the tail is the start of a request whose rest has not arrived,
            // so the outer loop fetches more and the parse starts again at the same offset.
            if (used == 0)
                break;
            offset += static_cast<size_t>(used);
            messages++;
            ASSERT_TRUE(m.msg.code == RTSP_MT_GET_PARAMETER || m.msg.code == RTSP_MT_OPTIONS);
            char cseq[16];
            ASSERT_EQ(rtsp_get_msg_cseq(&m.msg, cseq, sizeof(cseq)), 1);
            // Insert reports false for a number already in the set, which is how two threads using
            // the same CSeq would be seen.
            EXPECT_TRUE(seen.insert(static_cast<unsigned>(atoi(cseq))).second) << "CSeq " << cseq << " twice";
        }
    }
    a.join();
    b.join();
    EXPECT_EQ(messages, 2 * per_thread);
    EXPECT_EQ(seen.size(), static_cast<size_t>(2 * per_thread));
    // 400 different numbers with 1 as the lowest and 400 as the highest leave no gaps, so no
    // number was lost between counting and sending. The counter itself is read only after both
    // threads have been joined.
    EXPECT_EQ(*seen.begin(), 1u);
    EXPECT_EQ(*seen.rbegin(), static_cast<unsigned>(2 * per_thread));
    EXPECT_EQ(rua_.cseq, static_cast<uint32_t>(2 * per_thread));
}

TEST_F(RtspRequest, ClosedSocketDropsTheRequest)
{
    rua_.fd = 0;
    EXPECT_EQ(rcua_send_request(&rua_, RTSP_MT_OPTIONS, 0), 0);
    // The number is used up although nothing was sent: the request is built and counted before the
    // socket is looked at. A dropped request therefore leaves a gap in the CSeq values the server
    // sees.
    EXPECT_EQ(rua_.cseq, 1u);
    rua_.fd = -1;
    EXPECT_EQ(rcua_send_request(&rua_, RTSP_MT_OPTIONS, 0), 0);
}

// Over the tunnels a request goes out in its carrier's form: one Base64 text on
// the HTTP tunnel's POST connection (counted against its declared length), one
// masked binary frame on the WebSocket. RTSPS without a TLS session sends
// nothing in the clear.
TEST_F(RtspRequest, TunnelsWriteRequestsInTheirCarrierForm)
{
    rua_.flags = RCUA_FLAG_INTERLEAVED | RCUA_FLAG_OVER_HTTP;
    rua_.http_post.socket = peer_.client_fd;
    int len = rcua_send_request(&rua_, RTSP_MT_OPTIONS, 0);
    ASSERT_GT(len, 0);
    // Base64 turns three bytes, or the rest of them, into four characters, hence the rounding up.
    // A request of 88 bytes gives (88 + 2) / 3 = 30 groups and 120 characters.
    int encoded_len = (len + 2) / 3 * 4;
    std::string text = peer_.receive(static_cast<size_t>(encoded_len));
    ASSERT_EQ(static_cast<int>(text.size()), encoded_len);
    std::string decoded(static_cast<size_t>(len) + 4, '\0');
    int n = base64_decode(text.data(), static_cast<uint32_t>(text.size()),
                          reinterpret_cast<unsigned char*>(decoded.data()), static_cast<uint32_t>(decoded.size()));
    ASSERT_EQ(n, len);
    // Takes off the spare room again, so that the check of the last four characters looks at the
    // blank line and not at filler.
    decoded.resize(static_cast<size_t>(n));
    EXPECT_EQ(decoded.substr(0, 8), "OPTIONS ");
    EXPECT_EQ(decoded.substr(decoded.size() - 4), "\r\n\r\n");
    // The count is of encoded characters, not of request bytes, because the encoded form is what
    // uses up the length declared for the POST.
    EXPECT_EQ(rua_.http_post_sent, encoded_len);
    // The descriptor belongs to the peer object, so it is taken out of this carrier before the
    // next one borrows it.
    rua_.http_post.socket = 0;

    rua_.flags = RCUA_FLAG_INTERLEAVED | RCUA_FLAG_OVER_WS;
    rua_.ws_http.socket = peer_.client_fd;
    len = rcua_send_request(&rua_, RTSP_MT_OPTIONS, 0);
    ASSERT_LT(len, 126); // one length byte
    // The frame has two header bytes and four mask bytes in front of the payload, which makes the
    // 6. This holds only for payloads below 126 bytes, as longer ones need further length bytes.
    std::string frame = peer_.receive(static_cast<size_t>(len) + 6);
    ASSERT_EQ(frame.size(), static_cast<size_t>(len) + 6);
    EXPECT_EQ(static_cast<uint8_t>(frame[0]), 0x82);       // FIN, binary
    EXPECT_EQ(static_cast<uint8_t>(frame[1]), 0x80 | len); // masked
    std::string payload = frame.substr(6);
    // Undoes the masking: payload byte i was combined with mask byte i % 4, and the mask starts at
    // frame byte 2. Applying the same operation again brings back the text.
    for (size_t i = 0; i < payload.size(); i++)
        payload[i] = static_cast<char>(payload[i] ^ frame[2 + i % 4]);
    EXPECT_EQ(payload.substr(0, 8), "OPTIONS ");
    rua_.ws_http.socket = 0;

    rua_.flags = RCUA_FLAG_INTERLEAVED | RCUA_FLAG_OVER_TLS;
    {
        // The capture covers just this send, which must report an error and not fall back to the
        // plain socket that the session still has.
        vxtest::KitLogCapture log(LL_ERROR);
        EXPECT_EQ(rcua_send_request(&rua_, RTSP_MT_OPTIONS, 0), -1);
        EXPECT_TRUE(log.mentions("no TLS session"));
    }
    rua_.flags = RCUA_FLAG_INTERLEAVED;
    // Nothing went out in the clear: the next request is the next the peer sees.
    EXPECT_EQ(field(exchange(RTSP_MT_OPTIONS), "CSeq: ([0-9]+)"), "4");
}

TEST_F(RtspRequest, RequestLongerThanTheSendAreaIsNotSent)
{
    hrtsp_msg_content* msg = rtsp_get_msg_buf();
    ASSERT_NE(msg, nullptr);
    rtsp_add_tx_msg_fline(msg, "OPTIONS", "%s RTSP/1.0", rua_.uri);
    // These lines take about 3290 bytes when written out, over the send area's 2048. Their values
    // need only a few hundred bytes of the record's own text space, so the record accepts them all
    // and the failure comes from serialising.
    for (int i = 0; i < 100; i++)
        rtsp_add_tx_msg_line(msg, "X-A-Rather-Long-Header-Name", "%d", i);
    char text[RCUA_TX_MAX];
    EXPECT_EQ(rcua_serialise_msg(msg, text, sizeof(text)), -1);
    {
        vxtest::KitLogCapture log(LL_ERROR);
        EXPECT_EQ(rcua_send_rtsp_msg(&rua_, msg), -1);
        EXPECT_TRUE(log.mentions("OPTIONS request longer than 2048 bytes, not sent"));
    }
    rtsp_free_msg(msg);
    EXPECT_GT(rcua_send_request(&rua_, RTSP_MT_TEARDOWN, 0), 0);
    // The peer's next bytes are the start of TEARDOWN, so not even a part of the refused request
    // went out and the stream is still in step.
    EXPECT_EQ(peer_.receive().substr(0, 9), "TEARDOWN ");
}

TEST_F(RtspRequest, BodyLinesAreSerialised)
{
    hrtsp_msg_content* msg = rtsp_get_msg_buf();
    ASSERT_NE(msg, nullptr);
    rtsp_add_tx_msg_fline(msg, "SET_PARAMETER", "%s RTSP/1.0", "rtsp://h/");
    rtsp_add_tx_msg_line(msg, "CSeq", "%d", 3);
    rtsp_add_tx_msg_sdp_line(msg, "v", "%d", 0);
    // An empty name writes the value as a bare line with no "=" in front, which is how a body that
    // is not SDP can be sent. The expected text also shows that serialising adds no Content-Length
    // by itself.
    rtsp_add_tx_msg_sdp_line(msg, "", "%s", "plain text");
    char text[RCUA_TX_MAX];
    int n = rcua_serialise_msg(msg, text, sizeof(text));
    // A failed serialise gives -1, which as a string length would become a huge number; using 0
    // turns that into an ordinary mismatch.
    EXPECT_EQ(std::string(text, n > 0 ? n : 0), "SET_PARAMETER rtsp://h/ RTSP/1.0\r\nCSeq: 3\r\n\r\nv=0\r\nplain text\r\n");
    rtsp_free_msg(msg);
}

TEST_F(RtspRequest, EmptyPoolFailsEveryBuilder)
{
    std::vector<hrtsp_msg_content*> taken;
    // Empties the pool so that the builders below can't get a record. The send must pass that on
    // as -1, which differs from the 0 it gives for a closed socket.
    while (hrtsp_msg_content* msg = rtsp_get_msg_buf())
        taken.push_back(msg);
    {
        vxtest::KitLogCapture log(LL_ERROR);
        EXPECT_EQ(rcua_build_options(&rua_), nullptr);
        EXPECT_EQ(rcua_build_describe(&rua_), nullptr);
        EXPECT_EQ(rcua_build_setup(&rua_, 0), nullptr);
        EXPECT_EQ(rcua_build_play(&rua_), nullptr);
        EXPECT_EQ(rcua_build_pause(&rua_), nullptr);
        EXPECT_EQ(rcua_build_get_parameter(&rua_), nullptr);
        EXPECT_EQ(rcua_build_teardown(&rua_), nullptr);
        EXPECT_EQ(rcua_send_request(&rua_, RTSP_MT_OPTIONS, 0), -1);
        // The three messages are matched letter for letter, including the different separators
        // after the function names, so a change of wording there has to be made here as well.
        EXPECT_TRUE(log.mentions("rcua_build_options, rtsp_get_msg_buf return NULL!!!"));
        EXPECT_TRUE(log.mentions("rcua_build_pause::rtsp_get_msg_buf return NULL!!!"));
        EXPECT_TRUE(log.mentions("rcua_build_teardown, rtsp_get_msg_buf return NULL!!!"));
    }
    for (hrtsp_msg_content* msg : taken)
        rtsp_free_msg(msg);
    // Checked only after the records are back, so the null comes from the channel index being
    // outside 0 to 3 and not from the empty pool.
    EXPECT_EQ(rcua_build_setup(&rua_, 4), nullptr);
    EXPECT_EQ(rcua_build_setup(&rua_, -1), nullptr);
}

TEST(RtspSession, DefaultsAndResetKeepTheLock)
{
    rtsp_client_user_agent rua;
    // Fills the session with a non-zero pattern, so that a field init forgets to set shows up as
    // garbage; on memory that happened to be zero it could pass unnoticed.
    memset(&rua, 0x5A, sizeof(rua));
    ASSERT_EQ(rcua_init(&rua), 1);
    EXPECT_EQ(rua.flags, static_cast<uint32_t>(RCUA_FLAG_INTERLEAVED));
    EXPECT_EQ(rua.state, 0u);
    EXPECT_EQ(rua.cseq, 0u);
    EXPECT_EQ(rua.session_timeout, 60u);
    EXPECT_STREQ(rua.user_agent, "vextora rtsp client");
    EXPECT_EQ(rua.video_rtptime, -1);
    EXPECT_EQ(rua.audio_rtptime, -1);
    EXPECT_EQ(rua.sample_rate, 8000);
    EXPECT_EQ(rua.audio_channels, 1);
    EXPECT_EQ(rua.channels[3].interleaved, 6);
    EXPECT_EQ(rua.fd, 0);
    // Kept to show that reset puts the values back but leaves the lock in place. Replacing it
    // could pull the lock away from a thread that is using it.
    SYS_MUTEX lock = rua.tx_mutex;
    ASSERT_NE(lock, nullptr);
    rua.cseq = 9;
    rua.flags = 0xFFFF;
    rcua_reset(&rua);
    EXPECT_EQ(rua.cseq, 0u);
    EXPECT_EQ(rua.flags, static_cast<uint32_t>(RCUA_FLAG_INTERLEAVED));
    EXPECT_EQ(rua.tx_mutex, lock);
    rcua_set_auth_method(&rua, 1);
    EXPECT_EQ(rcua_auth_method(&rua), 1);
    // The chosen method is stored as a bit in the flag word, 0x40 for method 1. Code that assigns
    // flags as a whole, as reset does, therefore also clears the method.
    EXPECT_EQ(rua.flags, static_cast<uint32_t>(RCUA_FLAG_INTERLEAVED | 0x40));
    rcua_deinit(&rua);
    EXPECT_EQ(rua.tx_mutex, nullptr);
}

TEST(RtspUdp, SocketsOnLoopbackPorts)
{
    // Port 0 lets the system choose a free port, so the test does not depend on a fixed one;
    // getsockname then tells which port it was, in network byte order.
    int fd = rcua_init_udp_connection(0, AF_INET);
    ASSERT_GT(fd, 0);
    struct sockaddr_in addr;
    socklen_t len = sizeof(addr);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    uint16_t port = ntohs(addr.sin_port);
    {
        vxtest::KitLogCapture log(LL_ERROR);
        // The first socket still holds the port, so this bind must fail. Sharing the port silently
        // would split the incoming packets between two sessions.
        EXPECT_EQ(rcua_init_udp_connection(port, AF_INET), -1); // taken
        EXPECT_TRUE(log.mentions("Bind udp socket fail, port = " + std::to_string(port)));
    }
    close(fd);
    // A new capture, opened after the first one's scope has ended, so the messages of the two
    // failures are not mixed.
    vxtest::KitLogCapture log(LL_ERROR);
    EXPECT_EQ(rcua_init_mc_connection(40000, "not-an-address"), -1);
    EXPECT_TRUE(log.mentions("invalid multicase address not-an-address!"));
    // A missing address gives the same -1 as an unreadable one, so callers need only one check.
    EXPECT_EQ(rcua_init_mc_connection(40000, nullptr), -1);
}

} // namespace
