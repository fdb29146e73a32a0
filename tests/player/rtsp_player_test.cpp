// The RTSP player without a server: addresses and default ports, seek over a
// range, the client's events and the negotiated values, RTCP sender reports,
// deferred audio, the audio clock before audio opens, the P2P configuration, and
// which thread presents the pictures.
#include "media/codec/media_format.h"
#include "media/player/rtsp_player.h"
#include "tests/media/av_encode.h"
#include "tests/player/player_test_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<uint8_t> sender_report(uint8_t type, uint32_t ntp_sec, uint32_t rtp_ts)
{
    std::vector<uint8_t> p(28, 0);
    p[0] = 0x80;
    p[1] = type;
    p[3] = 6;
    for (int i = 0; i < 4; i++) {
        p[8 + i] = static_cast<uint8_t>(ntp_sec >> (24 - 8 * i));
        p[16 + i] = static_cast<uint8_t>(rtp_ts >> (24 - 8 * i));
    }
    p[12] = 0x80; // half a second
    return p;
}

// Makes the client look like a session that is playing H.264 over TCP.
void fake_playing_session(CRtspClient& client)
{
    client.m_rua.state = 8;
    client.m_rua.channels[RCUA_CH_VIDEO].setup = 1;
    client.m_rua.video_codec = VIDEO_CODEC_H264;
}

} // namespace

TEST(RtspPlayer, DefaultPortsBySchemeInAnyCase)
{
    struct Case {
        const char* scheme;
        int port;
    };
    const Case cases[] = {{"rtsp", 554}, {"RTSP", 554}, {"rtsps", 322}, {"RTSPS", 322}, {"http", 80},
                          {"Https", 443}, {"ws", 80},   {"WSS", 443},    {"ftp", 0},      {"file", 0},
                          {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        EXPECT_EQ(c.port, rtsp_player_default_port(c.scheme));
    }
    EXPECT_EQ(0, rtsp_player_default_port(nullptr));
}

TEST(RtspPlayer, OpensKnownSchemesWithAHost)
{
    struct Case {
        const char* url;
        bool ok;
        bool p2p;
    };
    const Case cases[] = {
        {"rtsp://127.0.0.1/h264", true, false},      {"RTSPS://camera.local/stream", true, false},
        {"http://camera:8080/tunnel", true, false},  {"wss://camera/ws", true, false},
        {"rtsp://user:pw@[::1]:8554/x", true, false}, {"ftp://camera/x", false, false},
        {"file:///tmp/x", false, false},             {"rtsp:///x", false, false},
        {"camera/x", false, false},                  {"rtsp://p2p://agent-1/cam/2", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        CRtspPlayer player;
        EXPECT_EQ(c.ok, player.open(c.url, 7));
        EXPECT_EQ(c.p2p, player.isP2PMode());
        EXPECT_EQ(c.p2p, player.isPlaying()); // P2P mode plays at once, RTSP after play()
    }
}

TEST(RtspPlayer, SeeksWithinTheRange)
{
    CRtspPlayer player;
    ASSERT_TRUE(player.open("rtsp://127.0.0.1:1/replay", 0));
    EXPECT_EQ(0, player.getDuration());
    EXPECT_FALSE(player.seek(50)); // no range: live
    rtsp_client_user_agent& rua = player.rtspClient().m_rua;
    rua.range_start_ms = 0;
    rua.range_end_ms = 10000;
    EXPECT_EQ(10000, player.getDuration());
    EXPECT_TRUE(player.seek(50));
    EXPECT_EQ(5000, rua.play_start_ms);
    EXPECT_TRUE(player.seek(100));
    EXPECT_EQ(10000, rua.play_start_ms);
    rua.play_start_ms = 77;
    for (int bad : {101, -1}) {
        EXPECT_FALSE(player.seek(bad));
        EXPECT_EQ(77, rua.play_start_ms);
    }
    rua.range_end_ms = 10050; // 100.5 ms per percent, taken as 100
    EXPECT_TRUE(player.seek(33));
    EXPECT_EQ(3300, rua.play_start_ms);
}

TEST(RtspPlayer, EventsKeepOrClearTheNegotiatedValues)
{
    CRtspPlayer player;
    vxtest::PlayerObserver obs(&player);
    ASSERT_TRUE(player.open("rtsp://127.0.0.1:1/x", 0));
    fake_playing_session(player.rtspClient());
    player.onNotify(PLAYER_EVE_PLAYING);
    EXPECT_EQ(1, player.negotiatedVideoTransport()); // interleaved RTSP
    EXPECT_EQ(0, player.negotiatedVideoProtection()); // plain RTSP: none
    EXPECT_TRUE(player.isVideoOpen());                // the decoder opens on "playing"
    EXPECT_EQ(VIDEO_CODEC_H264, player.getVideoCodec());
    for (int code : {PLAYER_EVE_NODATA, PLAYER_EVE_RESUME, PLAYER_EVE_NOSIGNAL}) {
        player.onNotify(code);
        EXPECT_EQ(1, player.negotiatedVideoTransport()) << code;
    }
    for (int code : {PLAYER_EVE_CONNECTING, PLAYER_EVE_STOPPED, PLAYER_EVE_CONNFAIL, PLAYER_EVE_AUTHFAILED,
                     PLAYER_EVE_SRTP_FAILED, PLAYER_EVE_REJECTED}) {
        player.onNotify(PLAYER_EVE_PLAYING);
        ASSERT_EQ(1, player.negotiatedVideoTransport());
        player.onNotify(code);
        EXPECT_EQ(0, player.negotiatedVideoTransport()) << code;
    }
    // Every code is passed on unchanged.
    for (int code = 0; code <= 9; code++)
        EXPECT_TRUE(obs.has(code)) << code;
}

TEST(RtspPlayer, SenderReportsReanchorTheClockOfTheirChannel)
{
    CRtspPlayer player;
    ASSERT_TRUE(player.open("rtsp://127.0.0.1:1/x", 0));
    std::vector<uint8_t> sr = sender_report(200, 3913056000u, 900000);
    CRtspPlayer::rtsp_rtcp_cb(sr.data(), static_cast<int>(sr.size()), 0, &player);
    ZRCLOCK v = player.videoClock();
    EXPECT_EQ(900000u, v.last_ts);
    EXPECT_EQ(1704067200, v.sec);
    EXPECT_EQ(500000, v.usec);
    ZRCLOCK a0 = player.audioClock();
    EXPECT_FALSE(zrclock_anchored(&a0));
    sr = sender_report(200, 3913056010u, 8000);
    CRtspPlayer::rtsp_rtcp_cb(sr.data(), static_cast<int>(sr.size()), 1, &player);
    ZRCLOCK a = player.audioClock();
    EXPECT_EQ(8000u, a.last_ts);
    EXPECT_EQ(1704067210, a.sec);
    // Receiver reports, short packets and the metadata channel change nothing.
    std::vector<uint8_t> rr = sender_report(201, 1, 1);
    CRtspPlayer::rtsp_rtcp_cb(rr.data(), static_cast<int>(rr.size()), 0, &player);
    CRtspPlayer::rtsp_rtcp_cb(sr.data(), 19, 0, &player);
    CRtspPlayer::rtsp_rtcp_cb(sr.data(), static_cast<int>(sr.size()), 2, &player);
    ZRCLOCK v2 = player.videoClock();
    EXPECT_EQ(v.last_ts, v2.last_ts);
    EXPECT_EQ(v.sec, v2.sec);
    EXPECT_EQ(v.usec, v2.usec);
    // The video payloads advance the anchored clock: 90000 ticks, one second.
    CRtspPlayer::rtsp_video_cb(sr.data(), 0, 900000 + 90000, 1, &player);
    EXPECT_EQ(1704067201, player.videoClock().sec);
    // Elapsed time from the later clock against the PLAY answer's rtptime.
    rtsp_client_user_agent& rua = player.rtspClient().m_rua;
    rua.audio_rtptime = -1;
    rua.video_rtptime = 900000 - 90000 * 5;
    rua.last_play_start_ms = 2000;
    EXPECT_EQ(1704067201, player.videoClock().sec);
    // The audio clock (1704067210 s) is later but its rate is unknown: audio is not open.
    EXPECT_EQ(0, player.getAudioClock());
    EXPECT_EQ(6000 + 2000, player.getElapse());
    rua.video_rtptime = -1;
    EXPECT_EQ(0, player.getElapse());
}

TEST(RtspPlayer, AudioBeforeItOpensLeavesItsClockUnanchored)
{
    CRtspPlayer player;
    ASSERT_TRUE(player.open("rtsp://127.0.0.1:1/x", 0));
    uint8_t payload[160] = {0};
    player.rtspClient().m_rua.last_play_start_ms = 1500;
    CRtspPlayer::rtsp_audio_cb(payload, sizeof(payload), 123456, 1, &player);
    EXPECT_EQ(0, player.getAudioClock());
    ZRCLOCK a = player.audioClock();
    EXPECT_FALSE(zrclock_anchored(&a));
    // No clock says anything yet: the elapsed time is where PLAY started.
    EXPECT_EQ(1500, player.getElapse());
}

TEST(RtspPlayer, DeferredAudioOpensWithTheFirstPayloadAfterAVolume)
{
    CRtspPlayer player;
    ASSERT_TRUE(player.open("rtsp://127.0.0.1:1/x", 0));
    rtsp_client_user_agent& rua = player.rtspClient().m_rua;
    rua.audio_codec = AUDIO_CODEC_G711A;
    rua.sample_rate = 8000;
    rua.audio_channels = 1;
    player.setDeferredAudio(true);
    player.setVolume(0);
    player.onNotify(PLAYER_EVE_PLAYING);
    EXPECT_FALSE(player.isAudioOpen());
    uint8_t payload[160];
    memset(payload, 0xD5, sizeof(payload)); // A-law silence
    CRtspPlayer::rtsp_audio_cb(payload, sizeof(payload), 1000, 1, &player);
    EXPECT_FALSE(player.isAudioOpen()); // muted: still waiting
    player.setVolume(80);
    EXPECT_FALSE(player.isAudioOpen()); // opens with the next payload, not before
    CRtspPlayer::rtsp_audio_cb(payload, sizeof(payload), 1160, 2, &player);
    EXPECT_TRUE(player.isAudioOpen());
    EXPECT_EQ(AUDIO_CODEC_G711A, player.getAudioCodec());
    EXPECT_EQ(8000, player.getAudioClock());
    // The audio clock runs at the stream's rate once it is known.
    CRtspPlayer::rtsp_audio_cb(payload, sizeof(payload), 1160 + 8000, 3, &player);
    ZRCLOCK a = player.audioClock();
    EXPECT_TRUE(zrclock_anchored(&a));
    EXPECT_EQ(1160u + 8000u, a.last_ts);
}

TEST(RtspPlayer, AudioOpensOnPlayingWithoutDeferral)
{
    CRtspPlayer player;
    ASSERT_TRUE(player.open("rtsp://127.0.0.1:1/x", 0));
    rtsp_client_user_agent& rua = player.rtspClient().m_rua;
    rua.audio_codec = AUDIO_CODEC_G711U;
    rua.sample_rate = 8000;
    rua.audio_channels = 1;
    player.onNotify(PLAYER_EVE_PLAYING);
    EXPECT_TRUE(player.isAudioOpen());
    EXPECT_FALSE(player.isVideoOpen()); // no video codec known
    EXPECT_EQ(8000, player.getAudioClock());
    player.close();
    EXPECT_FALSE(player.isAudioOpen());
    EXPECT_EQ(0, player.getAudioClock()); // the next stream's rate is not known yet
}

TEST(RtspPlayer, P2PConfigurationIsKeptWithinItsLimit)
{
    std::vector<unsigned char> config(1500, 0x42);
    struct Case {
        int codec;
        const unsigned char* data;
        int len;
        bool can_record;
    };
    const Case cases[] = {
        {VIDEO_CODEC_H265, config.data(), 1500, false}, // too long: the codec stays, the bytes do not
        {VIDEO_CODEC_H264, config.data(), 1024, true},
        {VIDEO_CODEC_H264, config.data(), 30, true},
        {VIDEO_CODEC_H264, nullptr, 0, false},
        {VIDEO_CODEC_H264, config.data(), 0, false},
        {VIDEO_CODEC_H264, config.data(), -5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.len);
        CRtspPlayer player;
        EXPECT_TRUE(player.canStartRecording()); // RTSP mode
        player.onP2PConfig(c.codec, c.data, c.len);
        EXPECT_TRUE(player.isP2PMode());
        EXPECT_EQ(c.codec, player.getVideoCodec());
        EXPECT_EQ(c.can_record, player.canStartRecording());
    }
}

TEST(RtspPlayer, PlayWithoutAUsableAddressFails)
{
    CRtspPlayer player;
    EXPECT_FALSE(player.play()); // nothing opened
    EXPECT_FALSE(player.open("ftp://camera/x", 0));
    EXPECT_FALSE(player.play());
    EXPECT_FALSE(player.isPlaying());
}

// A live stream arrives at its own pace: its pictures are presented on the thread
// that decodes them, with no hand-over to the video thread. A replay, a P2P
// delivery and pictures beyond 1080p keep the video thread's pacing.
TEST(RtspPlayer, LivePicturesArePresentedWhereTheyAreDecoded)
{
    struct Case {
        const char* name;
        const char* url;
        int width, height;
        bool replay;
        bool onArrival;
    };
    const Case cases[] = {
        {"live sub stream", "rtsp://127.0.0.1:1/live", 640, 360, false, true},
        {"live 1080p", "rtsp://127.0.0.1:1/live", 1920, 1080, false, true},
        {"live beyond 1080p", "rtsp://127.0.0.1:1/live", 2560, 1440, false, false},
        {"replay", "rtsp://127.0.0.1:1/replay", 640, 360, true, false},
        {"P2P delivery", "rtsp://p2p://agent/cam", 640, 360, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::VideoEncodeOptions options;
        options.width = c.width;
        options.height = c.height;
        options.count = 4;
        vxtest::EncodedVideo video;
        ASSERT_TRUE(vxtest::encode_video("libx264", options, &video));
        CRtspPlayer player;
        ASSERT_TRUE(player.open(c.url, 0));
        vxtest::PlayerObserver obs(&player);
        player.setPlayerStatistics(true);
        player.setWindowSize(QSize(320, 180));
        std::shared_ptr<P2PPlayerDelivery> delivery;
        if (player.isP2PMode()) {
            delivery = player.p2pDelivery();
        } else {
            fake_playing_session(player.rtspClient());
            player.setReplayFlag(c.replay ? 1 : 0);
            player.onNotify(PLAYER_EVE_PLAYING);
            ASSERT_TRUE(player.isVideoOpen());
        }
        uint32_t ts = 0;
        for (std::vector<uint8_t>& unit : video.units) {
            if (delivery)
                p2p_delivery_push(delivery.get(), unit.data(), static_cast<int>(unit.size()));
            else
                CRtspPlayer::rtsp_video_cb(unit.data(), static_cast<int>(unit.size()), ts += 3600, 1, &player);
        }
        ASSERT_EQ(video.units.size(), player.decodedFrames());
        ASSERT_TRUE(obs.waitFrames(1, 10));
        if (c.onArrival) {
            // Presented before the feeding call returned, every one of them.
            EXPECT_EQ(video.units.size(), player.presentedOnArrival());
            EXPECT_EQ(0u, player.presentedByVideoThread());
        } else {
            EXPECT_EQ(0u, player.presentedOnArrival());
            EXPECT_GE(player.presentedByVideoThread(), 1u);
        }
        // Either way the tile takes the newest picture at its size.
        QImage image = player.presentation().take();
        EXPECT_EQ(QSize(320, 180), image.size());
        player.close();
    }
}
