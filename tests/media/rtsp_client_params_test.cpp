// The RTSP client's codec parameters against a byte-scripted camera: parameter
// sets delivered at PLAY and answered by the queries (from the SDP or, without
// SDP sets, from the stream), the AAC configuration and AU-header lengths, the
// JPEG size of "a=x-dimensions" and the audio format of the rtpmap line.
#include "media/codec/video_size.h"
#include "media/rtsp/rtsp_client.h"
#include "tests/media/rtsp_client_helper.h"
#include "tests/media/rtsp_fake_server_helper.h"
#include "tests/media/rtsp_fixture_helper.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using vxtest::RtspObserver;
using vxtest::RtspUnit;

namespace {

// Plays short scripted sessions and checks what the client makes of codec data from the SDP and
// from the first packets. Each test builds a Camera from SDP text and, where needed, media bytes,
// starts the client through play, and compares the delivered units, the parameter queries and the
// m_rua fields with each other or with fixed values. Camera, observer and client are declared in
// that order, so the client is destroyed first, while its server and callback target still exist.
// Client state is read before rtsp_close, apart from one check that closing clears the AAC
// configuration.
const std::string START_CODE("\0\0\0\1", 4);

// A camera that answers every method with sdp and, after PLAY, the given media bytes.
struct Camera {
    // The handler captures this and reads sdp and media, so a Camera must stay at its address for
    // as long as the server runs; copying or moving it would leave the handler pointing at the old
    // object.
    explicit Camera(std::string sdp_text, std::string media_after_play = "")
        : sdp(std::move(sdp_text)), media(std::move(media_after_play)),
          server([this](const std::string& head, int) {
              std::string out = vxtest::rtsp_camera_answer(head, sdp);
              // The media bytes follow the PLAY answer in the same reply, so they share the
              // control connection and have to be framed as interleaved packets.
              if (head.rfind("PLAY", 0) == 0)
                  out += media;
              return out;
          })
    {
    }
    std::string url() const { return "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/cam"; }
    std::string sdp;
    std::string media;
    // Kept as the last member: it is built after the strings its handler reads and destroyed
    // before them.
    vxtest::RtspFakeServer server;
};

// Starts client on camera's stream, observed by obs, and waits until it plays.
testing::AssertionResult play(const Camera& camera, CRtspClient& client, RtspObserver& obs)
{
    // The callbacks are set before the start, so codes and parameter sets delivered while the
    // session is being set up are not missed.
    obs.attach(client);
    if (client.rtsp_start(camera.url().c_str(), "", "") != 1)
        return testing::AssertionFailure() << "rtsp_start refused " << camera.url();
    if (!obs.wait_code(RTSP_EVE_PLAYING, 10))
        return testing::AssertionFailure() << "not playing";
    return testing::AssertionSuccess();
}

// Byte 4 is the first one behind the four-byte start code, so a unit needs at least five bytes.
// The type is in the low five bits: 0x67 & 0x1F = 7, an SPS.
int nal_type_h264(const std::string& unit) { return static_cast<uint8_t>(unit[4]) & 0x1F; }
// H.265 keeps the type in the six bits above the lowest one: 0x40 >> 1 = 32, a VPS.
int nal_type_h265(const std::string& unit) { return (static_cast<uint8_t>(unit[4]) >> 1) & 0x3F; }

std::string bytes_of(const uint8_t* data, int len) { return std::string(reinterpret_cast<const char*>(data), len); }

} // namespace

TEST(RtspClientParams, H264SetsFromTheSdpGoToTheVideoCallbackAtPlayAndToTheQuery)
{
    Camera camera(vxtest::SDP_H264_AAC);
    RtspObserver obs;
    CRtspClient client;
    ASSERT_TRUE(play(camera, client, obs));
    ASSERT_TRUE(obs.wait_video(2, 10));
    std::vector<RtspUnit> units = obs.video();
    // Exactly two, since this camera sends no media after PLAY: both units can come from the SDP
    // alone.
    ASSERT_EQ(2u, units.size());
    for (const RtspUnit& u : units) {
        EXPECT_EQ(START_CODE, u.bytes.substr(0, 4));
        // Units made from the SDP have no RTP packet behind them, so time stamp and sequence
        // number are 0.
        EXPECT_EQ(0u, u.ts);
        EXPECT_EQ(0u, u.seq);
    }
    EXPECT_EQ(7, nal_type_h264(units[0].bytes));
    EXPECT_EQ(8, nal_type_h264(units[1].bytes));

    uint8_t sps[256], pps[256];
    // The lengths work both ways: the room of each buffer going in, the size of the set coming
    // out.
    int sps_len = sizeof(sps), pps_len = sizeof(pps);
    ASSERT_EQ(1, client.get_h264_params(sps, &sps_len, pps, &pps_len));
    EXPECT_EQ(units[0].bytes, bytes_of(sps, sps_len));
    EXPECT_EQ(units[1].bytes, bytes_of(pps, pps_len));
    int w = 0, h = 0;
    EXPECT_EQ(1, avc_parse_video_size(1, sps, sps_len, &w, &h));
    EXPECT_EQ(1920, w);
    EXPECT_EQ(1080, h);

    // A buffer one byte short of the SPS is refused, not overrun.
    uint8_t small[64];
    int small_len = sps_len - 1;
    // The first call left the PPS size in pps_len. Restoring the full room makes the short SPS
    // buffer the one reason for the refusal.
    pps_len = sizeof(pps);
    EXPECT_EQ(0, client.get_h264_params(small, &small_len, pps, &pps_len));

    char fmtp[512];
    EXPECT_EQ(1, client.get_h264_sdp_desc(fmtp, sizeof(fmtp)));
    EXPECT_NE(nullptr, strstr(fmtp, "sprop-parameter-sets="));
    // The session's video is H.264, so the H.265 description has nothing to report and returns 0.
    EXPECT_EQ(0, client.get_h265_sdp_desc(fmtp, sizeof(fmtp)));
    client.rtsp_close();
}

TEST(RtspClientParams, AacConfigAndLengthsAreTakenAtPlay)
{
    // One AAC-hbr access unit: AU-headers-length 16 bits, size 5 << 3 | index 0.
    std::string au = "\x21\x10\x04\x60\x8c";
    // 5 << 3 is 40 (0x28), which fits the low byte, so the AU header is 00 28. The explicit length
    // 2 keeps the leading zero byte, at which a plain C string would end.
    std::string payload = std::string("\x00\x10", 2) + static_cast<char>(0) + static_cast<char>(5 << 3) + au;
    Camera camera(vxtest::SDP_H264_AAC, vxtest::rtsp_interleaved(2, vxtest::rtp_packet(97, 1, 1600, payload)));
    RtspObserver obs;
    CRtspClient client;
    ASSERT_TRUE(play(camera, client, obs));
    ASSERT_TRUE(obs.wait_audio(1, 10));
    // Only the access unit arrives; the two length bytes and the two AU header bytes are stripped.
    EXPECT_EQ(au, obs.audio()[0].bytes);
    EXPECT_EQ(4, client.m_rua.audio_codec);
    EXPECT_EQ(16000, client.m_rua.sample_rate);
    EXPECT_EQ(1, client.m_rua.audio_channels);
    ASSERT_EQ(2u, client.m_rua.audio_config_len);
    ASSERT_NE(nullptr, client.m_rua.audio_config);
    // 0x14 0x08 is 00010 1000 0001 000 in bits: object type 2 (AAC-LC), frequency index 8 (16000
    // Hz) and one channel, in agreement with the rate and channel count above.
    EXPECT_EQ(0x14, client.m_rua.audio_config[0]);
    EXPECT_EQ(0x08, client.m_rua.audio_config[1]);
    char fmtp[512];
    EXPECT_EQ(1, client.get_aac_sdp_desc(fmtp, sizeof(fmtp)));
    EXPECT_NE(nullptr, strstr(fmtp, "config=1408"));
    client.rtsp_close();
    // Closing resets the pointer, so the configuration has to be read or copied before rtsp_close.
    EXPECT_EQ(nullptr, client.m_rua.audio_config);
}

TEST(RtspClientParams, H265SetsGoOutAsVpsSpsPpsAndTheAudioFormatIsRead)
{
    Camera camera(vxtest::SDP_H265_PCMA);
    RtspObserver obs;
    CRtspClient client;
    ASSERT_TRUE(play(camera, client, obs));
    ASSERT_TRUE(obs.wait_video(3, 10));
    std::vector<RtspUnit> units = obs.video();
    EXPECT_EQ(32, nal_type_h265(units[0].bytes));
    EXPECT_EQ(33, nal_type_h265(units[1].bytes));
    EXPECT_EQ(34, nal_type_h265(units[2].bytes));
    uint8_t vps[256], sps[256], pps[256];
    int vps_len = sizeof(vps), sps_len = sizeof(sps), pps_len = sizeof(pps);
    // The query takes SPS, PPS, VPS, while the callback delivers VPS, SPS, PPS; the comparisons
    // below pair them by type, not by position.
    ASSERT_EQ(1, client.get_h265_params(sps, &sps_len, pps, &pps_len, vps, &vps_len));
    EXPECT_EQ(units[0].bytes, bytes_of(vps, vps_len));
    EXPECT_EQ(units[1].bytes, bytes_of(sps, sps_len));
    EXPECT_EQ(units[2].bytes, bytes_of(pps, pps_len));
    int w = 0, h = 0;
    EXPECT_EQ(1, avc_parse_video_size(4, sps, sps_len, &w, &h));
    EXPECT_GT(w, 0);
    EXPECT_EQ(1, client.m_rua.audio_codec); // PCMA
    EXPECT_EQ(8000, client.m_rua.sample_rate);
    client.rtsp_close();
}

TEST(RtspClientParams, WithoutSdpSetsTheQueryAnswersWithTheSetsSeenInTheStream)
{
    const std::string sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=x\r\nt=0 0\r\n"
                            "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:track1\r\n";
    // The length is given because the SPS contains zero bytes, which would cut a plain C string
    // short.
    const std::string sps("\x67\x42\xc0\x15\xda\x05\x07\xec\x05\xa8\x30\x30\x35\x28\x00\x00\x03\x00\x08\x00\x00\x03"
                          "\x00\xa4\x78\xb1\x75", 27);
    const std::string pps("\x68\xce\x3c\x80", 4);
    // Each set travels as a bare NAL unit in a packet of its own, without a start code. The client
    // puts the start code in front, hence START_CODE + sps in the comparison below.
    std::string media = vxtest::rtsp_interleaved(0, vxtest::rtp_packet(96, 1, 0, sps)) +
                        vxtest::rtsp_interleaved(0, vxtest::rtp_packet(96, 2, 0, pps));
    Camera camera(sdp, media);
    RtspObserver obs;
    CRtspClient client;
    ASSERT_TRUE(play(camera, client, obs));
    // The SDP holds no sets, so the query can answer only once both packets have been received.
    ASSERT_TRUE(obs.wait_video(2, 10));
    uint8_t got_sps[256], got_pps[256];
    int sps_len = sizeof(got_sps), pps_len = sizeof(got_pps);
    ASSERT_EQ(1, client.get_h264_params(got_sps, &sps_len, got_pps, &pps_len));
    EXPECT_EQ(START_CODE + sps, bytes_of(got_sps, sps_len));
    EXPECT_EQ(START_CODE + pps, bytes_of(got_pps, pps_len));
    int w = 0, h = 0;
    EXPECT_EQ(1, avc_parse_video_size(1, got_sps, sps_len, &w, &h));
    EXPECT_EQ(320, w);
    EXPECT_EQ(240, h);
    // No H.265 receiver: that query fails cleanly.
    uint8_t vps[256];
    int vps_len = sizeof(vps);
    sps_len = sizeof(got_sps), pps_len = sizeof(got_pps);
    EXPECT_EQ(0, client.get_h265_params(got_sps, &sps_len, got_pps, &pps_len, vps, &vps_len));
    client.rtsp_close();
}

TEST(RtspClientParams, JpegImagesWithoutASizeTakeTheSdpDimensions)
{
    const std::string sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=x\r\nt=0 0\r\n"
                            "m=video 0 RTP/AVP 26\r\na=x-dimensions:1280,720\r\na=control:track1\r\n";
    // RFC 2435 main header: type 1, Q 50, width and height 0 (too large for 8 bits).
    std::string jpeg = std::string("\x00\x00\x00\x00\x01\x32\x00\x00", 8) + std::string(100, '\x11') + "\xff\xd9";
    // Q 50 is below 128, so by RFC 2435 the payload carries no quantization tables and the image
    // data follows the eight header bytes directly.
    Camera camera(sdp, vxtest::rtsp_interleaved(0, vxtest::rtp_packet(26, 1, 9000, jpeg)));
    RtspObserver obs;
    CRtspClient client;
    ASSERT_TRUE(play(camera, client, obs));
    ASSERT_TRUE(obs.wait_video(1, 10));
    EXPECT_EQ(3, client.m_rua.video_codec);
    int w = 0, h = 0;
    client.rtsp_get_video_size(&w, &h);
    EXPECT_EQ(1280, w);
    EXPECT_EQ(720, h);
    const std::string image = obs.video()[0].bytes;
    // Cleared so that the sizes from the query above cannot satisfy the checks on the image.
    w = h = 0;
    // An RTP JPEG payload has no JPEG frame header, so a size found in the image was written there
    // by the client. The 3 is the same codec number that m_rua.video_codec holds.
    EXPECT_EQ(1, avc_parse_video_size(3, reinterpret_cast<const unsigned char*>(image.data()),
                                      static_cast<int>(image.size()), &w, &h));
    EXPECT_EQ(1280, w);
    EXPECT_EQ(720, h);
    client.rtsp_close();
}

TEST(RtspClientParams, AudioFormatsOfTheRtpmapLine)
{
    const struct {
        const char* media;
        // The L16 row expects codec 0 with 8000 Hz and one channel: the 44100/2 of its rtpmap line
        // is not taken over. The row without an rtpmap line is recognised by its static payload
        // type 0.
        int codec;
        // The sampling rate, which can differ from the rtpmap clock: G.722 is announced as 8000
        // but samples at 16000 Hz.
        int rate;
        int channels;
        // Bits per sample, 0 for codecs other than G.726. G726-32 means 32 kbit/s, and 32000 /
        // 8000 = 4.
        int g726_bits;
    } cases[] = {
        {"m=audio 0 RTP/AVP 97\r\na=rtpmap:97 G726-32/8000\r\n", 3, 8000, 1, 4},
        {"m=audio 0 RTP/AVP 97\r\na=rtpmap:97 G726-4/8000\r\n", 3, 8000, 1, 2},
        {"m=audio 0 RTP/AVP 111\r\na=rtpmap:111 opus/48000/2\r\n", 6, 48000, 2, 0},
        {"m=audio 0 RTP/AVP 9\r\na=rtpmap:9 G722/8000\r\n", 5, 16000, 1, 0},
        {"m=audio 0 RTP/AVP 0\r\n", 2, 8000, 1, 0},
        {"m=audio 0 RTP/AVP 97\r\na=rtpmap:97 L16/44100/2\r\n", 0, 8000, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.media);
        std::string sdp = std::string("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=x\r\nt=0 0\r\n") + c.media +
                          "a=control:track2\r\n";
        // Camera, observer and client are new for every row, so no format carries over from the
        // row before.
        Camera camera(sdp);
        RtspObserver obs;
        CRtspClient client;
        ASSERT_TRUE(play(camera, client, obs));
        EXPECT_EQ(c.codec, client.m_rua.audio_codec);
        EXPECT_EQ(c.rate, client.m_rua.sample_rate);
        EXPECT_EQ(c.channels, client.m_rua.audio_channels);
        EXPECT_EQ(c.g726_bits, client.m_rua.g726_bits);
        client.rtsp_close();
    }
}

TEST(RtspClientParams, Mpeg4FramesComeBehindTheSdpConfiguration)
{
    const std::string sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=x\r\nt=0 0\r\n"
                            "m=video 0 RTP/AVP 96\r\na=rtpmap:96 MP4V-ES/90000\r\n"
                            "a=fmtp:96 profile-level-id=1;config=000001B001000001B58913000001000000012000C48D8800F50A04\r\n"
                            "a=control:track1\r\n";
    // The 54 hex digits of config= as 27 raw bytes.
    const std::string config("\x00\x00\x01\xB0\x01\x00\x00\x01\xB5\x89\x13\x00\x00\x01\x00\x00\x00\x01\x20\x00\xC4"
                             "\x8D\x88\x00\xF5\x0A\x04", 27);
    // A frame on its own: the packet has the VOP start code and 40 filler bytes but no
    // configuration.
    const std::string vop = std::string("\x00\x00\x01\xB6", 4) + std::string(40, '\x55');
    Camera camera(sdp, vxtest::rtsp_interleaved(0, vxtest::rtp_packet(96, 1, 3000, vop)));
    RtspObserver obs;
    CRtspClient client;
    ASSERT_TRUE(play(camera, client, obs));
    ASSERT_TRUE(obs.wait_video(1, 10));
    EXPECT_EQ(2, client.m_rua.video_codec);
    // The client puts the configuration in front of the frame: 27 + 44 = 71 bytes in one unit.
    EXPECT_EQ(config + vop, obs.video()[0].bytes);
    int w = 0, h = 0;
    const std::string unit = obs.video()[0].bytes;
    // The picture size is in the configuration, not in the frame, so parsing succeeds only because
    // both are in the unit.
    EXPECT_EQ(1, avc_parse_video_size(2, reinterpret_cast<const unsigned char*>(unit.data()),
                                      static_cast<int>(unit.size()), &w, &h));
    EXPECT_GT(w, 0);
    client.rtsp_close();
}
