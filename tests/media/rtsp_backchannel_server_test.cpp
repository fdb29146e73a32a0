// Talk-back end to end: the scripted microphone plays a 1 kHz sine into a
// session with the GStreamer ONVIF back-channel mounts of the RTSP test server,
// over TCP interleaved, over UDP and interleaved over RTSPS; the server decodes what it receives into a
// file, which must hold the 1 kHz tone. A longer run with keep-alives shows
// that the interleaved packets never corrupt the control connection.
#include "media/audio/audio_backend_fake.h"
#include "media/codec/media_format.h"
#include "base/tls_client.h"
#include "media/rtsp/rtsp_client.h"
#include "tests/base/kit_log_capture.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_cert.h"
#include "tests/common/test_util.h"
#include "tests/media/audio_tone.h"
#include "tests/media/rtsp_client_helper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

struct TalkCase {
    const char* mount; // also the name of the server's output file
    bool udp;
    int codec;
    int rate;
    bool tls = false; // RTSPS with a certificate made for the run
};

void PrintTo(const TalkCase& c, std::ostream* os)
{
    *os << c.mount << (c.udp ? "/udp" : (c.tls ? "/rtsps" : "/tcp"));
}

// Runs one talk-back session for `seconds`; returns what the server wrote.
std::vector<int16_t> talk(const TalkCase& c, int seconds, int timeout_s, int* stopped_early, int* codec,
                          int* keepalives = nullptr)
{
    vxtest::TempDir dir;
    FakeAudioBackend mic;
    AudioDeviceInfo dev;
    dev.name = "Test Mic";
    dev.input_channels = 1;
    mic.setDevices({dev});
    mic.setSine(1000, 8000);
    audio_backend_install(&mic);
    std::vector<int16_t> out;
    {
        std::vector<std::string> args = {"--backchannel", dir.path(), "--timeout", std::to_string(timeout_s)};
        vxtest::TestCert cert;
        if (c.tls) {
            EXPECT_TRUE(vxtest::make_test_cert(dir.path(), "server", "localhost", "DNS:localhost,IP:127.0.0.1", &cert));
            args.insert(args.end(), {"--tls-cert", cert.cert_path, "--tls-key", cert.key_path});
            tls_set_pin_folder(nullptr); // trusted on first use, in memory
        }
        vxtest::PeerProcess peer;
        EXPECT_TRUE(peer.start("rtsp_server.py", args));
        if (!peer.running()) {
            audio_backend_install(nullptr);
            return out;
        }
        vxtest::KitLogCapture log(LL_DEBUG);
        vxtest::RtspObserver obs;
        CRtspClient client;
        obs.attach(client);
        client.set_rtp_over_udp(c.udp ? 1 : 0);
        client.set_bc_flag(1);
        client.set_audio_device(0);
        client.set_bc_data_flag(1);
        std::string url = std::string(c.tls ? "rtsps" : "rtsp") + "://127.0.0.1:" + std::to_string(peer.port()) + "/backchannel/" + c.mount;
        EXPECT_EQ(1, client.rtsp_start(url.c_str(), "", ""));
        bool playing = obs.wait_code(RTSP_EVE_PLAYING, 15);
        EXPECT_TRUE(playing);
        if (!playing) printf("%s\n", log.text().c_str());
        *codec = client.m_rua.talkback.codec;
        if (c.tls) {
            EXPECT_NE(0u, client.m_rua.flags & RCUA_FLAG_OVER_TLS);
        }
        EXPECT_EQ(1, client.m_bc_running.load());
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        *stopped_early = obs.count(RTSP_EVE_STOPPED);
        if (keepalives != nullptr) {
            std::string text = log.text();
            *keepalives = 0;
            for (size_t at = text.find("RTSP TX GET_PARAMETER"); at != std::string::npos;
                 at = text.find("RTSP TX GET_PARAMETER", at + 1))
                (*keepalives)++;
        }
        EXPECT_EQ(1, client.get_bc_flag());
        client.rtsp_stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        client.rtsp_close();
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the server flushes its file
        out = vxtest::read_s16_file(dir.file(std::string(c.mount) + ".raw"));
    }
    audio_backend_install(nullptr);
    return out;
}

} // namespace

class RtspTalkback : public ::testing::TestWithParam<TalkCase> {};

TEST_P(RtspTalkback, TheServerReceivesTheMicrophonesTone)
{
    const TalkCase c = GetParam();
    int stopped = 0, codec = 0;
    std::vector<int16_t> pcm = talk(c, 3, 60, &stopped, &codec);
    EXPECT_EQ(c.codec, codec);
    EXPECT_EQ(0, stopped);
    // About 3 s arrive; the server decodes at the offer's rate.
    ASSERT_GT(pcm.size(), static_cast<size_t>(c.rate * 2)) << "too little audio reached the server";
    EXPECT_NEAR(vxtest::dominant_hz(pcm, 1, c.rate), 1000, 3);
    EXPECT_GT(vxtest::rms(pcm), 2000);
}

INSTANTIATE_TEST_SUITE_P(Mounts, RtspTalkback,
                         ::testing::Values(TalkCase{"pcmu", false, AUDIO_CODEC_G711U, 8000},
                                           TalkCase{"pcmu", true, AUDIO_CODEC_G711U, 8000},
                                           TalkCase{"pcma", true, AUDIO_CODEC_G711A, 8000},
                                           TalkCase{"aac", false, AUDIO_CODEC_AAC, 16000},
                                           TalkCase{"pcma", false, AUDIO_CODEC_G711A, 8000, true}));

TEST(RtspTalkbackLong, KeepAlivesAndPacketsShareTheConnectionCleanly)
{
    // A short session time-out makes the client send keep-alives on the
    // connection that carries the interleaved talk-back packets.
    int stopped = 0, codec = 0, keepalives = 0;
    const int seconds = 9;
    std::vector<int16_t> pcm =
        talk(TalkCase{"pcmu", false, AUDIO_CODEC_G711U, 8000}, seconds, 6, &stopped, &codec, &keepalives);
    EXPECT_GE(keepalives, 1);
    EXPECT_EQ(0, stopped); // the server kept the session
    // Nearly all of it arrived: a corrupted frame would have ended the session.
    ASSERT_GT(pcm.size(), static_cast<size_t>(8000 * (seconds - 1)));
    EXPECT_NEAR(vxtest::dominant_hz(pcm, 1, 8000), 1000, 3);
}
