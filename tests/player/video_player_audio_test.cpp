// Live audio of the player: the G.711 and AAC test streams of the RTSP test
// server are played through SDL's "disk" audio driver, whose file holds the
// server's 440 Hz tone; a player without any audio output keeps playing video.
#include "media/audio/audio_backend_fake.h"
#include "media/player/rtsp_player.h"
#include "tests/common/peer_process.h"
#include "tests/media/audio_tone.h"
#include "tests/player/player_test_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

struct AudioCase {
    const char* path;
    int rate;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AudioCase; a failing case is then shown by its stream path.
void PrintTo(const AudioCase& c, std::ostream* os)
{
    *os << c.path;
}

// The path must bring its own leading slash, since nothing is put between it and the port.
std::string url(const vxtest::PeerProcess& peer, const char* path)
{
    return "rtsp://127.0.0.1:" + std::to_string(peer.port()) + path;
}

} // namespace

class PlayerAudioDisk : public ::testing::TestWithParam<AudioCase> {};

TEST_P(PlayerAudioDisk, TheDiskDriverFileHoldsTheServersTone)
{
    const AudioCase c = GetParam();
    // The process id keeps test processes running side by side from writing to the same file.
    std::string file = ::testing::TempDir() + "vx_player_audio_" + std::to_string(getpid()) + ".raw";
    unlink(file.c_str());
    // SDL takes its driver and output file from the environment, so both variables must be set
    // before the player opens its audio.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("rtsp_server.py"));
    {
        // The observer holds a pointer to the player and is declared after it, so it is destroyed
        // first; both are gone before the file is read.
        CRtspPlayer player;
        vxtest::PlayerObserver obs(&player);
        ASSERT_TRUE(player.open(QString::fromStdString(url(peer, c.path)), 0));
        ASSERT_TRUE(player.play());
        ASSERT_TRUE(obs.waitCode(PLAYER_EVE_PLAYING, 15));
        EXPECT_TRUE(player.isAudioOpen());
        EXPECT_EQ(c.rate, player.getAudioSampleRate());
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        player.setClosing();
        player.close();
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1); // the executable's default
    std::vector<int16_t> pcm = vxtest::read_s16_file(file);
    unlink(file.c_str());
    // The driver writes in real time: about 3 s, of which the first part may
    // be the silence before the first decoded frame.
    ASSERT_GT(pcm.size(), static_cast<size_t>(c.rate * 2)) << "disk driver output too short";
    // Takes 1.25 s of sound, from 1.5 s to 0.25 s before the end: 10000 samples at 8000 Hz. The
    // size check above keeps the start iterator inside the vector.
    std::vector<int16_t> tail(pcm.end() - c.rate * 3 / 2, pcm.end() - c.rate / 4);
    // The pitch also proves the rate: 8000 Hz samples taken for 16000 Hz would show the tone at
    // 880 Hz.
    EXPECT_NEAR(vxtest::dominant_hz(tail, 1, c.rate, 100, 2000), 440, 3);
    EXPECT_GT(vxtest::rms(tail), 2000);
}

INSTANTIATE_TEST_SUITE_P(Streams, PlayerAudioDisk,
                         ::testing::Values(AudioCase{"/pcma", 8000}, AudioCase{"/aac", 16000}));

TEST(PlayerAudio, WithoutAnOutputTheDecoderStaysOpenAndVideoPlays)
{
    FakeAudioBackend fake;
    fake.setOutputAvailable(false);
    audio_backend_install(&fake);
    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("rtsp_server.py"));
    {
        CRtspPlayer player;
        vxtest::PlayerObserver obs(&player);
        player.setWindowSize(QSize(320, 240));
        // Opening succeeds on the decoder alone: the player reports its audio open while the
        // backend counts no output.
        ASSERT_TRUE(player.openAudio(AV_CODEC_ID_PCM_ALAW, 8000, 1, 0));
        EXPECT_TRUE(player.isAudioOpen());
        EXPECT_EQ(fake.openOutputs(), 0);
        player.close();
        ASSERT_TRUE(player.open(QString::fromStdString(url(peer, "/h264")), 0));
        ASSERT_TRUE(player.play());
        ASSERT_TRUE(obs.waitFrames(1, 15));
        player.setClosing();
        player.close();
    }
    audio_backend_install(nullptr);
}

TEST(PlayerAudio, VolumeReachesTheOutputAndCloseReleasesIt)
{
    // The fake is declared outside the player's scope because the installed backend must outlive
    // the player that uses it.
    FakeAudioBackend fake;
    fake.setPacing(FakeAudioBackend::PACE_MANUAL);
    audio_backend_install(&fake);
    {
        CRtspPlayer player;
        ASSERT_TRUE(player.openAudio(AV_CODEC_ID_PCM_MULAW, 8000, 1, 0));
        EXPECT_EQ(fake.openOutputs(), 1);
        EXPECT_EQ(fake.outputRate(), 8000);
        std::vector<uint8_t> payload(160, 0x10); // mu-law, far from silence
        // Pulls one decoded payload's worth once the audio thread has handed it on.
        auto played = [&](int volume) {
            // The qualified name calls the base class version directly, without virtual dispatch.
            player.CVideoPlayer::setVolume(volume);
            // The fake's output keeps growing over the rounds, so the old size marks where this
            // round's bytes begin.
            size_t before = fake.output().size();
            player.playAudio(payload.data(), 160, 1000, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            // 160 mu-law bytes decode to 160 samples of 16 bits, hence 320 bytes.
            fake.pullOutput(320);
            std::vector<uint8_t> out = fake.output();
            return std::vector<uint8_t>(out.begin() + static_cast<long>(before), out.end());
        };
        std::vector<uint8_t> loud = played(255);
        ASSERT_EQ(loud.size(), 320u);
        EXPECT_NE(std::count(loud.begin(), loud.end(), 0), 320);
        std::vector<uint8_t> muted = played(0);
        // Muting still delivers the full 320 bytes, as zeros, rather than holding the output back.
        ASSERT_EQ(muted.size(), 320u);
        EXPECT_EQ(std::count(muted.begin(), muted.end(), 0), 320);
        // Closed explicitly so that the next check sees close() release the output, not the
        // destructor.
        player.close();
        EXPECT_EQ(fake.openOutputs(), 0);
    }
    audio_backend_install(nullptr);
}
