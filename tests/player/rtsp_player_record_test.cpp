// Recording real streams of the GStreamer test server through CRtspPlayer:
// H.264 with G.711 A-law, H.265 with AAC, MJPEG. Each file must carry the right
// streams and play in FFmpeg for as long as the stream time it holds, however fast
// the machine let the pictures arrive. And the P2P mode's recording that waits for
// the stream's configuration, and Opus left out.
#include "archive/local_recording_catalog.h"
#include "archive/recording_env_archive.h"
#include "media/avi/avi_write.h"
#include "media/codec/avc_util.h"
#include "media/codec/media_format.h"
#include "media/player/recording_env.h"
#include "media/player/rtsp_player.h"
#include "tests/archive/archive_settings_helper.h"
#include "tests/base/kit_log_capture.h"
#include "tests/common/peer_process.h"
#include "tests/media/av_encode.h"
#include "tests/media/avi_probe.h"
#include "tests/player/player_test_helper.h"
#include "tests/player/qt_media_probe_helper.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

const QString kCamera = QStringLiteral("ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100");

struct RecordCase {
    const char* path;
    const char* video;   // ffprobe's codec names
    const char* audio;   // "" without audio
    bool local;          // a local archive recording with the FIFO policy on
};

void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << c.path;
}

// The recorder measures the frame rate from the times its pictures arrive. Here
// those times are the stream's own: 40 ms per picture the player decoded (the
// test streams run at 25 per second), so a loaded machine that delays or bunches
// the pictures does not change what the file must say.
constexpr int kStreamRate = 25;
std::atomic<const CVideoPlayer*> g_clock_player{nullptr};

uint32_t stream_clock_ms()
{
    const CVideoPlayer* player = g_clock_player.load();
    return player != nullptr ? uint32_t(player->decodedFrames() * (1000 / kStreamRate)) : 0u;
}

struct StreamClock {
    explicit StreamClock(const CVideoPlayer* player)
    {
        g_clock_player.store(player);
        avi_set_clock(stream_clock_ms);
    }
    ~StreamClock()
    {
        avi_set_clock(nullptr);
        g_clock_player.store(nullptr);
    }
};

// Waits until the player decoded count pictures more than from; false after a
// deadline that only a stalled stream reaches.
bool wait_decoded(const CVideoPlayer& player, uint64_t from, uint64_t count)
{
    for (int i = 0; i < 6000 && player.decodedFrames() - from < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return player.decodedFrames() - from >= count;
}

} // namespace

class RtspPlayerRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RtspPlayerRecord, RecordedFilePlaysInFfmpeg)
{
    const RecordCase c = GetParam();
    vxtest::PrivateSettings settings;
    recording_env_register(recording_env_defaults());
    archive_register_recording_env();
    const QString recordDir = settings.folder("rec");
    QSettings().setValue("recordPath", recordDir);
    QSettings().setValue("localArchive/fifo", c.local);

    vxtest::PeerProcess peer;
    ASSERT_TRUE(peer.start("rtsp_server.py"));
    uint64_t decoded_while_recording = 0;
    uint64_t decoded_before_stop = 0;
    {
        CRtspPlayer player;
        const StreamClock clock(&player);
        vxtest::PlayerObserver obs(&player);
        player.setWindowSize(QSize(320, 240));
        player.setPlayerStatistics(true);
        const std::string url = "rtsp://127.0.0.1:" + std::to_string(peer.port()) + c.path;
        ASSERT_TRUE(player.open(QString::fromStdString(url), 0));
        ASSERT_TRUE(player.play());
        ASSERT_TRUE(obs.waitCode(PLAYER_EVE_PLAYING, 15));
        ASSERT_TRUE(obs.waitFrames(1, 15));
        const uint64_t decoded_before = player.decodedFrames();
        ASSERT_TRUE(c.local ? player.recordLocal("Front:Door/1", kCamera, "Front door") : player.record("Front:Door/1"));
        EXPECT_TRUE(player.isRecording());
        // Record 130 pictures: after the wait for a key picture (at most 25) more than
        // 100 stay, and the rate is measured from 100 on (it is 25 before).
        ASSERT_TRUE(wait_decoded(player, decoded_before, 130)) << "the player stopped decoding";
        EXPECT_TRUE(player.isRecording());
        // Pictures decoded before the stop arrived before it and are all in the file;
        // the stop's drain takes a while, during which more arrive that may not be.
        decoded_before_stop = player.decodedFrames() - decoded_before;
        player.stopRecord();
        decoded_while_recording = player.decodedFrames() - decoded_before;
        EXPECT_FALSE(player.localRecordingFailed());
        player.setClosing();
        player.close();
    }

    const QString folder = c.local ? recordDir + "/Vextora-Live-Archive" : recordDir;
    const QStringList names = QDir(folder).entryList({"*.avi"}, QDir::Files);
    ASSERT_EQ(names.size(), 1);
    const QString path = folder + "/" + names[0];
    if (!c.local) {
        EXPECT_TRUE(names[0].startsWith("Front_Door_1_")) << names[0].toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path + ".idx"));

    vxtest::Probe probe = vxtest::ffprobe(path.toStdString());
    ASSERT_TRUE(probe.ok);
    ASSERT_EQ(probe.streams.size(), c.audio[0] != '\0' ? 2u : 1u);
    EXPECT_EQ(probe.streams[0].type, "video");
    EXPECT_EQ(probe.streams[0].codec, c.video);
    if (c.audio[0] != '\0') {
        EXPECT_EQ(probe.streams[1].type, "audio");
        EXPECT_EQ(probe.streams[1].codec, c.audio);
        EXPECT_GT(probe.streams[1].packets, 0);
    }
    // Every picture decoded while recording is in the file, but those before the
    // first key picture (at most 25); a picture or two may straddle start and stop.
    const long pictures = probe.streams[0].frames;
    EXPECT_GE(pictures, long(decoded_before_stop) - 25 - 2);
    EXPECT_LE(pictures, long(decoded_while_recording) + 2);
    vxtest::AviLayout avi = vxtest::read_avi(path.toStdString());
    ASSERT_TRUE(avi.ok) << avi.error;
    EXPECT_EQ(long(avi.avih[4]), pictures);
    // The rate is measured from the pictures' arrival on the stream's clock, so it
    // is the stream's own, and the video lasts as long as the stream time it holds:
    // within a frame or two of pictures / rate.
    ASSERT_GT(vxtest::le32(avi.streams[0].strh, 20), 0u);
    const double rate = double(vxtest::le32(avi.streams[0].strh, 24)) / vxtest::le32(avi.streams[0].strh, 20);
    // The writer reads the clock when it writes, so a backlog at the start on a
    // loaded machine shortens the measured span by a frame or two.
    EXPECT_NEAR(rate, double(kStreamRate), 1.0);
    ASSERT_GT(rate, 0.0);
    const double video_s = probe.streams[0].duration_s;
    EXPECT_NEAR(video_s, double(pictures) / rate, 2.0 / rate);
    if (c.audio[0] != '\0') {
        // The audio covers the same stream time, give or take one receive block (the
        // plain receiver hands G.711 on in blocks of 8 KiB, about 1 s).
        const auto& strh = avi.streams[1].strh;
        const double audio_s = double(vxtest::le32(strh, 32)) * vxtest::le32(strh, 20) / vxtest::le32(strh, 24);
        EXPECT_NEAR(audio_s, video_s, 1.2);
    }
    std::string errors;
    EXPECT_EQ(vxtest::ffmpeg_decode(path.toStdString(), &errors), 0);
    EXPECT_EQ(vxtest::decode_errors_beyond_parameter_sets(errors), "");

    // The platform media player opens it too, with the same duration.
    const vxtest::QtMediaProbe qt = vxtest::qt_media_probe(path);
    EXPECT_TRUE(qt.loaded) << qt.error.toStdString();
    EXPECT_TRUE(qt.hasVideo);
    EXPECT_EQ(qt.hasAudio, c.audio[0] != '\0');
    EXPECT_NEAR(qt.duration_ms / 1000.0, probe.duration_s, 0.2 * probe.duration_s + 0.1);
    EXPECT_GE(qt.frames, 1);

    if (c.local) {
        const LocalRecordingCatalog::Segment record = LocalRecordingCatalog::read(QFileInfo(path));
        EXPECT_EQ(record.camera, kCamera);
        EXPECT_EQ(record.name, QStringLiteral("Front door"));
        // The file's timeline: the pictures and the parameter sets ahead of them,
        // each a frame slot.
        long chunks = 0;
        for (const vxtest::AviIndexEntry& entry : avi.index)
            chunks += entry.code == "00dc" ? 1 : 0;
        EXPECT_GE(chunks, pictures);
        EXPECT_NEAR(double(record.durationMs), chunks * 1000.0 / rate, 1.0);
        EXPECT_EQ(record.audio, c.audio[0] != '\0');
    }
    recording_env_register(recording_env_defaults());
}

INSTANTIATE_TEST_SUITE_P(Streams, RtspPlayerRecord,
                         ::testing::Values(RecordCase{"/h264-pcma", "h264", "pcm_alaw", true},
                                           RecordCase{"/h265-aac", "hevc", "aac", false},
                                           RecordCase{"/mjpeg25", "mjpeg", "", false}),
                         [](const ::testing::TestParamInfo<RecordCase>& info) {
                             std::string name = info.param.path + 1;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

// In P2P mode a plain recording asked for before the stream's configuration is
// deferred and starts when the configuration arrives; a local one is refused.
TEST(RtspPlayerRecordP2P, DeferredUntilTheConfigurationArrives)
{
    vxtest::PrivateSettings settings;
    recording_env_register(recording_env_defaults());
    const QString recordDir = settings.folder("rec");
    QSettings().setValue("recordPath", recordDir);

    vxtest::EncodedVideo video;
    vxtest::VideoEncodeOptions options;
    options.count = 30;
    ASSERT_TRUE(vxtest::encode_video("libx264", options, &video));
    h26x_param_sets ps{};
    ASSERT_EQ(avc_get_h26x_paramsets(video.units[0].data(), int(video.units[0].size()), VIDEO_CODEC_H264, &ps), 1);
    std::vector<uint8_t> extra(ps.sps, ps.sps + ps.sps_len);
    extra.insert(extra.end(), ps.pps, ps.pps + ps.pps_len);

    QString written;
    {
        CRtspPlayer player;
        ASSERT_TRUE(player.open(QStringLiteral("rtsp://p2p://camera/1"), 0));
        ASSERT_TRUE(player.play());
        std::shared_ptr<P2PPlayerDelivery> delivery = player.p2pDelivery();
        EXPECT_FALSE(player.recordLocal("cam", kCamera, "Door"));
        EXPECT_TRUE(player.record("remote"));
        EXPECT_FALSE(player.isRecording());
        EXPECT_TRUE(QDir(recordDir).entryList(QDir::Files).isEmpty());

        p2p_delivery_config(delivery.get(), VIDEO_CODEC_H264, extra.data(), int(extra.size()));
        EXPECT_TRUE(player.isRecording());
        for (const auto& unit : video.units)
            p2p_delivery_push(delivery.get(), const_cast<uint8_t*>(unit.data()), int(unit.size()));
        player.stopRecord();
        player.setClosing();
        player.close();
    }
    const QStringList names = QDir(recordDir).entryList({"remote_*.avi"}, QDir::Files);
    ASSERT_EQ(names.size(), 1);
    vxtest::Probe probe = vxtest::ffprobe((recordDir + "/" + names[0]).toStdString());
    ASSERT_TRUE(probe.ok);
    ASSERT_EQ(probe.streams.size(), 1u);
    EXPECT_EQ(probe.streams[0].codec, "h264");
    EXPECT_EQ(probe.streams[0].frames, 30);
}

// Opus is not recorded: the file keeps the video, and the log says so once.
TEST(RtspPlayerRecordOpus, KeepsVideoOnlyAndSaysSoOnce)
{
    vxtest::PrivateSettings settings;
    recording_env_register(recording_env_defaults());
    const QString recordDir = settings.folder("rec");
    QSettings().setValue("recordPath", recordDir);
    vxtest::KitLogCapture log(LL_INFO);
    ASSERT_TRUE(log.ok());

    vxtest::EncodedVideo video;
    vxtest::VideoEncodeOptions options;
    options.count = 10;
    ASSERT_TRUE(vxtest::encode_video("mjpeg", options, &video));
    {
        CRtspPlayer player;
        // The negotiated stream as the client's session record holds it: MJPEG with Opus.
        player.rtspClient().m_rua.video_codec = VIDEO_CODEC_JPEG;
        player.rtspClient().m_rua.audio_codec = AUDIO_CODEC_OPUS;
        player.rtspClient().m_rua.sample_rate = 48000;
        player.rtspClient().m_rua.audio_channels = 2;
        ASSERT_TRUE(player.record("opus"));
        for (const auto& unit : video.units) {
            player.playVideo(const_cast<uint8_t*>(unit.data()), int(unit.size()), 1, 0);
            uint8_t opus[40] = {0x78};
            player.playAudio(opus, sizeof(opus), 1, 0);
        }
        player.stopRecord();
        player.close();
    }
    const QStringList names = QDir(recordDir).entryList({"opus_*.avi"}, QDir::Files);
    ASSERT_EQ(names.size(), 1);
    vxtest::AviLayout avi = vxtest::read_avi((recordDir + "/" + names[0]).toStdString());
    ASSERT_TRUE(avi.ok) << avi.error;
    EXPECT_EQ(avi.streams.size(), 1u);
    EXPECT_EQ(avi.avih[4], 10u);
    for (const vxtest::AviChunk& chunk : avi.chunks)
        EXPECT_EQ(chunk.code, "00dc");
    const std::string text = log.text();
    const std::string line = "Opus audio is not recorded";
    const size_t first = text.find(line);
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(text.find(line, first + 1), std::string::npos);
}
