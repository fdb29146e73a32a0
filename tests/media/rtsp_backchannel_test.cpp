// Talk-back sending: the format choice from the offer, the packets on the wire
// (G.711 marker and sequence wrap, G.722 clock, AAC-hbr fragments), the data
// flag, refusal in clear when SRTP was asked for, the UDP path, and packets
// that never interleave with requests on one connection.
#include "base/base64.h"
#include "media/codec/media_format.h"
#include "media/rtsp/rtsp_backchannel.h"
#include "media/rtsp/rtsp_msg.h"
#include "media/rtsp/rtsp_send.h"
#include "media/srtp/srtp_suite.h"
#include "tests/base/kit_log_capture.h"

#include <gtest/gtest.h>
#include <srtp2/srtp.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Drives the sending half of talk-back without a server. An Offer is written into the agent's
// back-channel to test the format choice; for sending, a Session wires the agent to a loopback
// socket, format() prepares the RTP state, rtsp_bc_cb pushes encoded frames, and drain() with the
// parsers turns the received bytes back into packets. Later tests repeat that path over UDP, the
// HTTP and WebSocket tunnels, and SRTP. The transport must be set up before frames are pushed,
// since the callback writes straight to it.
struct Offer {
    std::vector<int> pts;
    std::vector<std::string> lines;
};

// Fills the back-channel as if a description had been parsed. Copies stop at RTSP_CAP_NUM entries,
// and snprintf cuts and terminates a line longer than RTSP_CAP_DESC_LEN.
void set_offer(rtsp_client_user_agent* rua, const Offer& o)
{
    rtsp_channel& ch = rua->channels[RCUA_CH_BACKCHANNEL];
    ch.cap_count = static_cast<int32_t>(o.pts.size());
    for (size_t i = 0; i < o.pts.size() && i < RTSP_CAP_NUM; i++)
        ch.cap[i] = static_cast<uint8_t>(o.pts[i]);
    for (size_t i = 0; i < o.lines.size() && i < RTSP_CAP_NUM; i++)
        snprintf(ch.cap_desc[i], RTSP_CAP_DESC_LEN, "%s", o.lines[i].c_str());
}

// Owns the agent under test and the descriptors listed in fds. The agent holds a pointer to flag,
// so a test can switch sending on and off from outside, and both must live equally long.
class Session {
public:
    Session()
    {
        rcua_init(&rua);
        rua.talkback.data_flag = &flag;
        flag = 1;
    }
    ~Session()
    {
        for (int fd : fds)
            if (fd > 0)
                close(fd);
        rcua_deinit(&rua);
    }
    // Interleaved on a loopback TCP connection; the other end is `peer`.
    void interleaved()
    {
        // Makes a connected TCP pair inside one thread, through a short-lived listener.
        int sv[2] = {-1, -1};
        int lsn = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GT(lsn, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t al = sizeof(a);
        ASSERT_EQ(0, bind(lsn, reinterpret_cast<sockaddr*>(&a), sizeof(a)));
        ASSERT_EQ(0, listen(lsn, 1));
        // The bind used port 0, which lets the system pick a free port; this reads the chosen one
        // back for the connect.
        getsockname(lsn, reinterpret_cast<sockaddr*>(&a), &al);
        sv[0] = socket(AF_INET, SOCK_STREAM, 0);
        // The listen backlog completes the connection, so connect returns although accept has not
        // been called yet.
        ASSERT_EQ(0, connect(sv[0], reinterpret_cast<sockaddr*>(&a), sizeof(a)));
        sv[1] = accept(lsn, nullptr, nullptr);
        close(lsn);
        ASSERT_GT(sv[1], 0);
        rua.fd = sv[0];
        peer = sv[1];
        // From here the destructor closes both ends.
        fds = {sv[0], sv[1]};
        rua.flags |= RCUA_FLAG_INTERLEAVED;
        rua.channels[RCUA_CH_BACKCHANNEL].interleaved = 6;
    }
    // The fields are set before rtsp_init_backchannel_rtp, which prepares the RTP state. Tests
    // read the starting timestamp and SSRC after this call, and change the sequence number after
    // it too.
    void format(int codec, int rate, int channels, int pt)
    {
        rua.talkback.codec = codec;
        rua.talkback.sample_rate = rate;
        rua.talkback.channels = channels;
        rua.talkback.payload_type = static_cast<uint8_t>(pt);
        rtsp_init_backchannel_rtp(&rua);
    }
    // Everything the peer can read now.
    std::string drain()
    {
        std::string out;
        char buf[65536];
        pollfd p{peer, POLLIN, 0};
        // Reading goes on until 100 ms pass without data, or the peer closes or fails. An empty
        // result therefore means 100 ms of silence, not just that nothing had arrived yet.
        while (poll(&p, 1, 100) > 0) {
            ssize_t n = read(peer, buf, sizeof(buf));
            if (n <= 0)
                break;
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }

    rtsp_client_user_agent rua;
    std::atomic<uint8_t> flag{0};
    int peer = -1;
    std::vector<int> fds;
};

// One RTP packet decoded to host byte order. The channel is not part of RTP: the caller supplies
// it, from the "$" frame where there is one.
struct Packet {
    int channel;
    bool marker;
    int pt;
    uint16_t seq;
    uint32_t ts;
    uint32_t ssrc;
    std::string payload;
};

// Each char goes through uint8_t first, because a signed char of 0x80 or more would be
// sign-extended and spoil the OR. The caller must make sure that four bytes exist at `at`.
uint32_t be32(const std::string& s, size_t at)
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8) | static_cast<uint8_t>(s[at + 3]);
}

Packet parse_rtp(const std::string& rtp, int channel)
{
    Packet p{};
    p.channel = channel;
    EXPECT_GE(rtp.size(), 12u);
    // 0x80 means version 2 with no padding, extension or CSRC list, which is why the payload can
    // be taken from byte 12.
    EXPECT_EQ(0x80, static_cast<uint8_t>(rtp[0]));
    p.marker = (static_cast<uint8_t>(rtp[1]) & 0x80) != 0;
    p.pt = static_cast<uint8_t>(rtp[1]) & 0x7F;
    p.seq = static_cast<uint16_t>((static_cast<uint8_t>(rtp[2]) << 8) | static_cast<uint8_t>(rtp[3]));
    p.ts = be32(rtp, 4);
    p.ssrc = be32(rtp, 8);
    p.payload = rtp.substr(12);
    return p;
}

// "$"-framed packets of an interleaved stream; fails on anything else.
std::vector<Packet> parse_interleaved(const std::string& s)
{
    std::vector<Packet> out;
    size_t at = 0;
    while (at < s.size()) {
        EXPECT_EQ('$', s[at]);
        // The four header bytes must be there before the length is read; breaking out also stops a
        // stream that has lost its framing from looping.
        if (s[at] != '$' || at + 4 > s.size())
            break;
        // The length is 16 bits, high byte first, and excludes the 4-byte prefix: 0x00 0xAC is
        // 172, so the next frame starts 176 bytes on.
        size_t len = (static_cast<uint8_t>(s[at + 2]) << 8) | static_cast<uint8_t>(s[at + 3]);
        EXPECT_LE(at + 4 + len, s.size());
        out.push_back(parse_rtp(s.substr(at + 4, len), static_cast<uint8_t>(s[at + 1])));
        at += 4 + len;
    }
    return out;
}

// Acts as a build without a G.726 encoder and passes other codecs on to the regular probe.
bool no_g726(int codec, int rate)
{
    return codec != AUDIO_CODEC_G726 && rtsp_bc_ffmpeg_encoder_probe(codec, rate);
}

TEST(RtspBackchannelFormat, ChoiceFollowsTheOfferAndTheLocalEncoders)
{
    struct Case {
        const char* name;
        Offer offer;
        int ok, pt, codec, rate, channels, g726_bits;
        rtsp_bc_encoder_probe_fn probe = nullptr;
    };
    // The first usable format in offer order wins, so {0, 8} gives 0 and {96, 0} gives 96. G726
    // bits are the bit rate over 8000: 32 kbit/s gives 4, 40 gives 5. G722 is offered with clock
    // 8000 but samples at 16000. In the last row the probe turns down 97, so the choice falls to
    // 8.
    const Case cases[] = {
        {"static 0 and 8 without rtpmap", {{0, 8}, {}}, 1, 0, AUDIO_CODEC_G711U, 8000, 1, 0},
        {"dynamic PCMA before 0", {{96, 0}, {"a=rtpmap:96 PCMA/8000"}}, 1, 96, AUDIO_CODEC_G711A, 8000, 1, 0},
        {"0 mapped to PCMA", {{0}, {"a=rtpmap:0 PCMA/8000"}}, 0, 0, 0, 0, 0, 0},
        {"0 mapped to PCMA, then 8", {{0, 8}, {"a=rtpmap:0 PCMA/8000"}}, 1, 8, AUDIO_CODEC_G711A, 8000, 1, 0},
        {"G726-32", {{97}, {"a=rtpmap:97 G726-32/8000"}}, 1, 97, AUDIO_CODEC_G726, 8000, 1, 4},
        {"G726 is 16k", {{97}, {"a=rtpmap:97 G726/8000"}}, 1, 97, AUDIO_CODEC_G726, 8000, 1, 2},
        {"G726-40", {{97}, {"a=rtpmap:97 G726-40/8000/1"}}, 1, 97, AUDIO_CODEC_G726, 8000, 1, 5},
        {"G726-20", {{97}, {"a=rtpmap:97 G726-20/8000"}}, 0, 0, 0, 0, 0, 0},
        {"G726 at 16000", {{97}, {"a=rtpmap:97 G726-32/16000"}}, 0, 0, 0, 0, 0, 0},
        {"G722 keeps its 8000 clock", {{9}, {"a=rtpmap:9 G722/8000"}}, 1, 9, AUDIO_CODEC_G722, 16000, 1, 0},
        {"G722 static default", {{9}, {}}, 1, 9, AUDIO_CODEC_G722, 16000, 1, 0},
        {"PCMU with 3 channels", {{96}, {"a=rtpmap:96 PCMU/8000/3"}}, 0, 0, 0, 0, 0, 0},
        {"AAC at its clock", {{96}, {"a=rtpmap:96 mpeg4-generic/16000/1"}}, 1, 96, AUDIO_CODEC_AAC, 16000, 1, 0},
        {"AAC at a rate the encoder lacks", {{96}, {"a=rtpmap:96 MPEG4-GENERIC/12345"}}, 0, 0, 0, 0, 0, 0},
        {"Opus", {{111}, {"a=rtpmap:111 opus/48000/2"}}, 1, 111, AUDIO_CODEC_OPUS, 48000, 2, 0},
        {"any case", {{96}, {"A=RTPMAP:96 pcmu/8000"}}, 1, 96, AUDIO_CODEC_G711U, 8000, 1, 0},
        {"128 and above skipped", {{200, 8}, {"a=rtpmap:200 PCMU/8000"}}, 1, 8, AUDIO_CODEC_G711A, 8000, 1, 0},
        {"dynamic without rtpmap", {{96}, {}}, 0, 0, 0, 0, 0, 0},
        {"unknown encoding", {{96, 97}, {"a=rtpmap:96 L16/8000", "a=rtpmap:97 PCMA/8000"}}, 1, 97,
         AUDIO_CODEC_G711A, 8000, 1, 0},
        {"bad clock", {{96}, {"a=rtpmap:96 PCMA/abc"}}, 0, 0, 0, 0, 0, 0},
        {"no formats", {{}, {}}, 0, 0, 0, 0, 0, 0},
        {"an encoder this build lacks", {{97, 8}, {"a=rtpmap:97 G726-32/8000"}}, 1, 8, AUDIO_CODEC_G711A, 8000, 1,
         0, no_g726},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        set_offer(&s.rua, c.offer);
        rtsp_set_backchannel_encoder_probe(c.probe);
        EXPECT_EQ(c.ok, rtsp_select_backchannel_format(&s.rua));
        // The probe is set without naming a session, so it is put back at once to keep it from
        // reaching later tests.
        rtsp_set_backchannel_encoder_probe(nullptr);
        // Checked for refused offers too: the codec must then still be 0.
        EXPECT_EQ(c.codec, s.rua.talkback.codec);
        if (c.ok) {
            EXPECT_EQ(c.pt, s.rua.talkback.payload_type);
            EXPECT_EQ(c.rate, s.rua.talkback.sample_rate);
            EXPECT_EQ(c.channels, s.rua.talkback.channels);
            EXPECT_EQ(c.g726_bits, s.rua.talkback.g726_bits);
        }
    }
}

TEST(RtspBackchannelFormat, ReadNumber)
{
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[] = {{"32", true, 32}, {"0", true, 0}, {"", false, 0}, {"-1", false, 0}, {"3x", false, 0},
                 {" 3", false, 0}, {"9999999999", false, 0}};
    for (const auto& c : cases) {
        // No row expects -7, so a call that reports success without writing a value fails the
        // check below.
        int v = -7;
        EXPECT_EQ(c.ok, readNumber(c.text, &v)) << c.text;
        if (c.ok) {
            EXPECT_EQ(c.value, v) << c.text;
        }
    }
}

TEST(RtspBackchannelSend, G711MarksTheFirstPacketAndTheSequenceWraps)
{
    Session s;
    s.interleaved();
    s.format(AUDIO_CODEC_G711U, 8000, 1, 0);
    // Starting at the top of the 16-bit range makes the second packet wrap to 0.
    s.rua.talkback.sequence = 65535;
    uint32_t ts0 = s.rua.talkback.timestamp;
    std::vector<unsigned char> frame(160);
    for (int i = 0; i < 3; i++) {
        // Each frame gets its own fill byte, 0x20 to 0x22, so a packet that is swapped or sent
        // twice shows up in the payload check.
        memset(frame.data(), 0x20 + i, frame.size());
        rtsp_bc_cb(frame.data(), 160, 160, &s.rua);
    }
    std::vector<Packet> p = parse_interleaved(s.drain());
    ASSERT_EQ(3u, p.size());
    const uint16_t seqs[] = {65535, 0, 1};
    for (size_t i = 0; i < p.size(); i++) {
        EXPECT_EQ(6, p[i].channel);
        EXPECT_EQ(i == 0, p[i].marker);
        EXPECT_EQ(0, p[i].pt);
        EXPECT_EQ(seqs[i], p[i].seq);
        // A G.711 frame has one byte per sample, so 160 bytes move the 8000 Hz clock by 160, which
        // is 20 ms.
        EXPECT_EQ(ts0 + 160 * i, p[i].ts);
        EXPECT_EQ(s.rua.talkback.ssrc, p[i].ssrc);
        EXPECT_EQ(std::string(160, static_cast<char>(0x20 + i)), p[i].payload);
    }
}

TEST(RtspBackchannelSend, G722AdvancesHalfItsSamplesAndAlwaysMarks)
{
    Session s;
    s.interleaved();
    s.format(AUDIO_CODEC_G722, 16000, 1, 9);
    uint32_t ts0 = s.rua.talkback.timestamp;
    std::vector<unsigned char> frame(160, 0x55);
    // 160 bytes hold 320 samples at 16000 Hz. The RTP clock for G.722 runs at 8000, so the
    // timestamp moves by 320 / 2 = 160.
    rtsp_bc_cb(frame.data(), 160, 320, &s.rua);
    rtsp_bc_cb(frame.data(), 160, 320, &s.rua);
    std::vector<Packet> p = parse_interleaved(s.drain());
    ASSERT_EQ(2u, p.size());
    EXPECT_TRUE(p[0].marker);
    EXPECT_TRUE(p[1].marker);
    EXPECT_EQ(ts0, p[0].ts);
    EXPECT_EQ(ts0 + 160, p[1].ts);
}

TEST(RtspBackchannelSend, AacAccessUnitsAreSplitInto1418ByteFragments)
{
    Session s;
    s.interleaved();
    s.format(AUDIO_CODEC_AAC, 16000, 1, 96);
    uint32_t ts0 = s.rua.talkback.timestamp;
    std::vector<unsigned char> au(3000);
    // The pattern repeats after 256 bytes, and 1418 is no multiple of that, so fragments joined in
    // the wrong order would not match the original.
    for (size_t i = 0; i < au.size(); i++)
        au[i] = static_cast<unsigned char>(i * 13);
    rtsp_bc_cb(au.data(), 3000, 1024, &s.rua);
    // With an ADTS header in front, the header is removed first.
    std::vector<unsigned char> adts = {0xFF, 0xF1, 0x60, 0x40, 0x01, 0x7F, 0xFC};
    // The 7-byte header plus 100 bytes of audio make 107 bytes, of which 100 should reach the
    // wire.
    adts.insert(adts.end(), au.begin(), au.begin() + 100);
    rtsp_bc_cb(adts.data(), static_cast<int>(adts.size()), 1024, &s.rua);
    std::vector<unsigned char> only_adts(adts.begin(), adts.begin() + 7);
    rtsp_bc_cb(only_adts.data(), 7, 1024, &s.rua); // nothing left to send

    std::vector<Packet> p = parse_interleaved(s.drain());
    ASSERT_EQ(4u, p.size());
    // 3000 = 1418 + 1418 + 164, and each fragment carries 4 more bytes of AU header section.
    const size_t sizes[] = {1418, 1418, 164};
    std::string sent;
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(sizes[i] + 4, p[i].payload.size());
        // 0x0010 says that 16 bits of AU header follow. That header holds the size in its upper 13
        // bits and an index of 0 in the lower 3, so 3000 becomes 24000, or 0x5DC0. It is the size
        // of the whole unit, repeated in each fragment.
        EXPECT_EQ(std::string("\x00\x10\x5D\xC0", 4), p[i].payload.substr(0, 4)); // 3000 * 8 = 24000
        EXPECT_EQ(ts0, p[i].ts);
        // Fragments of one unit share a timestamp, and the marker on the last tells the receiver
        // that the unit is complete.
        EXPECT_EQ(i == 2, p[i].marker);
        sent += p[i].payload.substr(4);
    }
    EXPECT_EQ(std::string(au.begin(), au.end()), sent);
    EXPECT_EQ(std::string("\x00\x10\x03\x20", 4), p[3].payload.substr(0, 4)); // 100 * 8
    EXPECT_EQ(std::string(au.begin(), au.begin() + 100), p[3].payload.substr(4));
    EXPECT_TRUE(p[3].marker);
    EXPECT_EQ(ts0 + 1024, p[3].ts);
    // The cast keeps the sum in 16 bits, as the starting number is not fixed by this test and may
    // lie close to 65535.
    EXPECT_EQ(static_cast<uint16_t>(p[0].seq + 3), p[3].seq);
}

TEST(RtspBackchannelSend, TheClockRunsWhileSendingIsOff)
{
    Session s;
    s.interleaved();
    s.format(AUDIO_CODEC_G711A, 8000, 1, 8);
    uint32_t ts0 = s.rua.talkback.timestamp;
    std::vector<unsigned char> frame(160, 0xD5);
    s.flag = 0;
    // These two frames are dropped but still count as time passed, so the receiver sees a pause
    // and not a shifted clock.
    rtsp_bc_cb(frame.data(), 160, 160, &s.rua);
    rtsp_bc_cb(frame.data(), 160, 160, &s.rua);
    EXPECT_TRUE(s.drain().empty());
    s.flag = 1;
    rtsp_bc_cb(frame.data(), 160, 160, &s.rua);
    s.rua.talkback.data_flag = nullptr; // a session without a flag sends nothing
    rtsp_bc_cb(frame.data(), 160, 160, &s.rua);
    std::vector<Packet> p = parse_interleaved(s.drain());
    ASSERT_EQ(1u, p.size());
    // Two muted frames of 160 samples put the first packet at ts0 + 320.
    EXPECT_EQ(ts0 + 320, p[0].ts);
    EXPECT_TRUE(p[0].marker); // the first packet sent
}

TEST(RtspBackchannelSend, NothingLeavesInClearWhenSrtpWasAskedFor)
{
    vxtest::KitLogCapture log(LL_DEBUG);
    Session s;
    s.interleaved();
    s.format(AUDIO_CODEC_G711U, 8000, 1, 0);
    s.rua.flags |= RCUA_FLAG_SRTP; // "srtp=1", and the track is not keyed
    // Kept to show that refused packets use up no sequence numbers.
    uint16_t seq = static_cast<uint16_t>(s.rua.talkback.sequence);
    std::vector<unsigned char> frame(160, 0xFF);
    for (int i = 0; i < 3; i++)
        rtsp_bc_cb(frame.data(), 160, 160, &s.rua);
    // Keyed but without a context: refused as well.
    s.rua.flags &= ~RCUA_FLAG_SRTP;
    // The keyed flag alone is not enough: ch.srtp has not been set, so there is nothing to encrypt
    // with.
    s.rua.channels[RCUA_CH_BACKCHANNEL].flags |= RCUA_CH_SRTP_KEYED;
    rtsp_bc_cb(frame.data(), 160, 160, &s.rua);
    EXPECT_TRUE(s.drain().empty());
    EXPECT_EQ(seq, s.rua.talkback.sequence);
    std::string text = log.text();
    const std::string line = "Talkback: audio packet failed at missing SRTP context (status=0).";
    size_t first = text.find(line);
    EXPECT_NE(std::string::npos, first);
    // Searching on from first + 1 finds a second copy if there is one. Four packets were refused,
    // yet the line may appear once.
    EXPECT_EQ(std::string::npos, text.find(line, first + 1)); // logged once
}

TEST(RtspBackchannelSend, OversizedFramesAreRefused)
{
    Session s;
    s.interleaved();
    s.format(AUDIO_CODEC_G711U, 8000, 1, 0);
    std::vector<unsigned char> frame(RTSP_BC_PACKET_SIZE, 0x11);
    // The frame alone fills RTSP_BC_PACKET_SIZE, which leaves no room for the headers.
    EXPECT_EQ(-1, rtp_audio_tx(&s.rua, frame.data(), RTSP_BC_PACKET_SIZE, 0));
    uint8_t buf[64];
    // The 4-byte interleaved prefix and the 12-byte RTP header leave 64 - 16 = 48 bytes, so 49 is
    // one too many and 48 fits exactly.
    EXPECT_EQ(-1, rtsp_prepare_backchannel_packet(&s.rua, buf, sizeof(buf), frame.data(), 49, 0, 0));
    EXPECT_EQ(4 + 12 + 48, rtsp_prepare_backchannel_packet(&s.rua, buf, sizeof(buf), frame.data(), 48, 0, 0));
    // Preparing a packet writes to the caller's buffer and sends nothing.
    EXPECT_TRUE(s.drain().empty());
}

TEST(RtspBackchannelSend, UdpGoesToTheServersPortOfTheReturnTrack)
{
    Session s;
    int rx = socket(AF_INET, SOCK_DGRAM, 0);
    int tx = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GT(rx, 0);
    ASSERT_GT(tx, 0);
    s.fds = {rx, tx};
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(rx, reinterpret_cast<sockaddr*>(&a), sizeof(a)));
    socklen_t al = sizeof(a);
    // After this call `a` holds the port that the system chose, and it serves as the server's
    // address below.
    getsockname(rx, reinterpret_cast<sockaddr*>(&a), &al);
    s.rua.flags &= ~RCUA_FLAG_INTERLEAVED;
    s.rua.server_addr.has_ipv4 = 1;
    s.rua.server_addr.addr4 = a;
    s.rua.channels[RCUA_CH_BACKCHANNEL].rtp_socket = tx;
    // media_port is in host byte order, unlike sin_port in the address.
    s.rua.channels[RCUA_CH_BACKCHANNEL].media_port = ntohs(a.sin_port);
    s.format(AUDIO_CODEC_G711A, 8000, 1, 8);
    std::vector<unsigned char> frame(160, 0x2A);
    rtsp_bc_cb(frame.data(), 160, 160, &s.rua);
    char buf[2048];
    pollfd p{rx, POLLIN, 0};
    ASSERT_EQ(1, poll(&p, 1, 2000));
    ssize_t n = recv(rx, buf, sizeof(buf), 0);
    // 12 header bytes plus 160 of audio; a datagram carries no "$" prefix.
    ASSERT_EQ(172, n);
    Packet pk = parse_rtp(std::string(buf, static_cast<size_t>(n)), 3);
    EXPECT_EQ(8, pk.pt);
    EXPECT_TRUE(pk.marker);
    EXPECT_EQ(std::string(160, 0x2A), pk.payload);
    uint8_t pkt[20] = {0x80};
    EXPECT_EQ(-1, rtp_udp_tx(&s.rua, 2, pkt, sizeof(pkt))); // only the return track
    // A socket value of 0 means that the track has none, so the send must fail.
    s.rua.channels[RCUA_CH_BACKCHANNEL].rtp_socket = 0;
    EXPECT_EQ(-1, rtp_udp_tx(&s.rua, 3, pkt, sizeof(pkt)));
}

TEST(RtspBackchannelSend, PacketsWaitForTheSessionsSendLock)
{
    // Requests are written under the session's send lock; a packet written
    // while a request holds it waits, so their bytes never interleave.
    Session s;
    s.interleaved();
    s.format(AUDIO_CODEC_G711U, 8000, 1, 0);
    snprintf(s.rua.uri, sizeof(s.rua.uri), "rtsp://127.0.0.1:554/cam");
    // Taken before the thread starts, otherwise the packet could go out first.
    rcua_tx_lock(&s.rua);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<unsigned char> frame(160, 0x7E);
        rtsp_bc_cb(frame.data(), 160, 160, &s.rua);
        done = true;
    });
    // The request goes out whole while the packet waits.
    EXPECT_GT(rcua_send_request_locked(&s.rua, RTSP_MT_GET_PARAMETER, 0), 0);
    // The quiet time also gives the audio thread a chance to reach the lock, so that `done` still
    // being false means something.
    std::string first = s.drain(); // 100 ms of quiet
    EXPECT_FALSE(done.load());
    EXPECT_EQ(0u, first.rfind("GET_PARAMETER ", 0));
    // The first blank line must be the last four bytes: one complete request without a body, and
    // no packet bytes behind it.
    EXPECT_EQ(first.size() - 4, first.find("\r\n\r\n"));
    // Must come before the join, because the audio thread cannot finish while the lock is held.
    rcua_tx_unlock(&s.rua);
    audio.join();
    std::vector<Packet> p = parse_interleaved(s.drain());
    ASSERT_EQ(1u, p.size());
    EXPECT_EQ(std::string(160, 0x7E), p[0].payload);
}

TEST(RtspBackchannelSend, TunnelPacketsGoThroughTheCarriersWrite)
{
    // Over the HTTP tunnel a packet is Base64 text on the POST connection,
    // counted against the POST body's declared length like a request; over the
    // WebSocket tunnel it is one masked binary frame.
    std::vector<unsigned char> frame(160, 0x42);
    {
        Session s;
        s.interleaved();
        s.format(AUDIO_CODEC_G711U, 8000, 1, 0);
        s.rua.flags |= RCUA_FLAG_OVER_HTTP;
        s.rua.http_post.socket = s.rua.fd; // the POST side is the loopback pair
        s.rua.http_post_limit = RCUA_HTTP_POST_LENGTH;
        rtsp_bc_cb(frame.data(), 160, 160, &s.rua);
        rtsp_bc_cb(frame.data(), 160, 160, &s.rua);
        // The descriptor is on loan from fds, which closes it, so the agent must not still refer
        // to it at teardown.
        s.rua.http_post.socket = 0;
        std::string text = s.drain();
        // The running count is of Base64 characters written, not of the packet bytes they stand
        // for.
        EXPECT_EQ(static_cast<int>(text.size()), s.rua.http_post_sent);
        // Decoded data is shorter than its Base64 text, so the text's length is enough room.
        std::vector<unsigned char> bytes(text.size());
        int n = base64_decode(text.data(), static_cast<uint32_t>(text.size()), bytes.data(),
                              static_cast<uint32_t>(bytes.size()));
        ASSERT_GT(n, 0);
        std::vector<Packet> p = parse_interleaved(std::string(bytes.begin(), bytes.begin() + n));
        ASSERT_EQ(2u, p.size());
        EXPECT_EQ(6, p[0].channel);
        EXPECT_EQ(std::string(160, 0x42), p[1].payload);
    }
    {
        Session s;
        s.interleaved();
        s.format(AUDIO_CODEC_G711U, 8000, 1, 0);
        s.rua.flags |= RCUA_FLAG_OVER_WS;
        s.rua.ws_http.socket = s.rua.fd;
        rtsp_bc_cb(frame.data(), 160, 160, &s.rua);
        s.rua.ws_http.socket = 0;
        std::string ws = s.drain();
        // 176 bytes exceed the 125 that fit in the short length field, so the frame uses the 126
        // form with a 16-bit length.
        const size_t packet = 4 + 12 + 160;
        ASSERT_EQ(2 + 2 + 4 + packet, ws.size()); // FIN+binary, 126 + 16-bit length, mask key
        EXPECT_EQ(0x82, static_cast<uint8_t>(ws[0]));
        EXPECT_EQ(0x80 | 126, static_cast<uint8_t>(ws[1]));
        std::string unmasked;
        // Bytes 4 to 7 are the mask key, and payload byte i is XORed with key byte i % 4. Undoing
        // that gives the same "$" frame as on plain TCP.
        for (size_t i = 0; i < packet; i++)
            unmasked += static_cast<char>(ws[8 + i] ^ ws[4 + i % 4]);
        std::vector<Packet> p = parse_interleaved(unmasked);
        ASSERT_EQ(1u, p.size());
        EXPECT_EQ(std::string(160, 0x42), p[0].payload);
    }
}

} // namespace

// ---- SRTP ----

namespace {

// A libsrtp session with one AES-CM-128 / HMAC-SHA1-80 policy for any SSRC.
srtp_t srtp_session(const uint8_t* key, bool outbound)
{
    srtp_policy_t policy;
    // Zeroing also clears the policy's next pointer, which ends libsrtp's list after this one
    // entry.
    memset(&policy, 0, sizeof(policy));
    srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtp);
    srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtcp);
    // The wildcard must match the direction of use: outbound for protecting, inbound for
    // unprotecting.
    policy.ssrc.type = outbound ? ssrc_any_outbound : ssrc_any_inbound;
    policy.key = const_cast<uint8_t*>(key);
    policy.window_size = 128;
    srtp_t session = nullptr;
    // Returns null when the session cannot be made; otherwise the caller frees it with
    // srtp_dealloc.
    return srtp_create(&session, &policy) == srtp_err_status_ok ? session : nullptr;
}

} // namespace

TEST(RtspBackchannelSend, KeyedTracksSendSrtpThatTheKeyOpens)
{
    ASSERT_EQ(1, srtp_library_init()); // the process's one srtp_init
    // 30 bytes are the 16-byte AES key followed by the 14-byte salt.
    uint8_t key[30];
    for (int i = 0; i < 30; i++)
        key[i] = static_cast<uint8_t>(i * 9 + 1);
    Session s;
    s.interleaved();
    rtsp_channel& ch = s.rua.channels[RCUA_CH_BACKCHANNEL];
    ch.flags |= RCUA_CH_SRTP_KEYED;
    // Set before format(), because that call is where the talk-back SSRC is settled.
    ch.mikey_ssrc = 0x11223344; // the keying's SSRC replaces the random one
    ch.srtp = srtp_session(key, true);
    ASSERT_NE(nullptr, ch.srtp);
    // The agent gets just a pointer to this handle, so it has to stay valid for as long as packets
    // are sent.
    SYS_MUTEX lock = sys_os_create_mutex();
    s.rua.talkback.srtp_lock = &lock;
    s.format(AUDIO_CODEC_G711A, 8000, 1, 8);
    EXPECT_EQ(0x11223344u, s.rua.talkback.ssrc);
    EXPECT_FALSE(rtsp_is_plain_tcp_backchannel(&s.rua));
    std::vector<unsigned char> frame(160, 0x33);
    rtsp_bc_cb(frame.data(), 160, 160, &s.rua);
    rtsp_bc_cb(frame.data(), 160, 160, &s.rua);
    std::string wire = s.drain();

    // A separate inbound session with the same key plays the receiver.
    srtp_t rx = srtp_session(key, false);
    ASSERT_NE(nullptr, rx);
    size_t at = 0;
    int packets = 0;
    while (at + 4 <= wire.size()) {
        ASSERT_EQ('$', wire[at]);
        size_t len = (static_cast<uint8_t>(wire[at + 2]) << 8) | static_cast<uint8_t>(wire[at + 3]);
        ASSERT_EQ(172u + 10u, len); // the 80-bit authentication tag follows
        std::string pkt = wire.substr(at + 4, len);
        EXPECT_EQ(std::string::npos, pkt.find(std::string(16, 0x33))); // not in clear
        int n = static_cast<int>(len);
        // Decrypts in place and lowers n from 182 to 172 once the tag has been checked and
        // removed; a wrong key or an altered byte would fail here.
        ASSERT_EQ(srtp_err_status_ok, srtp_unprotect(rx, pkt.data(), &n));
        Packet p = parse_rtp(pkt.substr(0, static_cast<size_t>(n)), 6);
        EXPECT_EQ(0x11223344u, p.ssrc);
        EXPECT_EQ(std::string(160, 0x33), p.payload);
        at += 4 + len;
        packets++;
    }
    EXPECT_EQ(2, packets);
    srtp_dealloc(rx);
    srtp_dealloc(ch.srtp);
    // Cleared so that the agent is not left holding a freed session when it is torn down.
    ch.srtp = nullptr;
    sys_os_destroy_sig_mutex(lock);
}
