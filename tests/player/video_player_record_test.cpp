// The player's recorder on generated streams fed through playVideo/playAudio:
// file naming, rotation by size and by time (fake clock), managed segments
// published with their catalogue record, unfinished segments left unpublished,
// a disk that fills, and the 2 GiB limit.
#include "archive/local_recording_catalog.h"
#include "archive/local_recording_deletion.h"
#include "archive/local_recording_recovery.h"
#include "archive/local_recording_storage.h"
#include "archive/recording_env_archive.h"
#include "media/avi/avi_write.h"
#include "media/codec/media_format.h"
#include "media/player/recording_env.h"
#include "media/player/video_player.h"
#include "tests/archive/archive_settings_helper.h"
#include "tests/common/child_run.h"
#include "tests/media/av_encode.h"
#include "tests/media/avi_probe.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// Video chunks in the file's index: a player's frame slots.
qint64 video_chunks(const vxtest::AviLayout& avi)
{
    qint64 count = 0;
    for (const vxtest::AviIndexEntry& entry : avi.index)
        count += entry.code == "00dc" ? 1 : 0;
    return count;
}

using vxtest::Bytes;

const QString kCamera = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
constexpr qint64 kStartUtcMs = 1700000000000;

uint32_t g_now_ms = 0;
uint32_t fake_clock() { return g_now_ms; }
// The thread that feeds the player, and how far behind it the recorder's writer
// thread reads the UTC clock (a slow disk, or the work of a rotation).
std::thread::id g_feeder;
std::atomic<qint64> g_writer_lag_ms {0};
qint64 fake_utc()
{
    return kStartUtcMs + g_now_ms + (std::this_thread::get_id() == g_feeder ? 0 : g_writer_lag_ms.load());
}

// A player whose stream is whatever the test feeds: it describes the chosen codec
// for the file's header the way the RTSP player does.
class FedPlayer : public CVideoPlayer {
public:
    bool play() override { return true; }
    bool stop() override { return true; }
    bool pause() override { return false; }

    bool recordFormat(RecordStreamFormat& format) override
    {
        format.videoCodec = videoCodec;
        if (audioCodec != AUDIO_CODEC_NONE) {
            format.audioCodec = audioCodec;
            format.audioChannels = 1;
            format.audioSampleRate = audioRate;
        }
        format.videoExtra = extra;
        return true;
    }
    // Fed and written: the writes themselves run on the recorder's writer thread.
    void video(const Bytes& unit)
    {
        playVideo(const_cast<uint8_t*>(unit.data()), int(unit.size()), 1, 0);
        recordFlush();
    }
    void audio(const Bytes& payload)
    {
        playAudio(const_cast<uint8_t*>(payload.data()), int(payload.size()), 1, 0);
        recordFlush();
    }
    bool switchCheck() { return recorder().pastLimits(); }
    avi_file_context* file() { return recorder().file(); }

    int videoCodec = VIDEO_CODEC_H264;
    int audioCodec = AUDIO_CODEC_NONE;
    int audioRate = 8000;
    Bytes extra;
};

class VideoPlayerRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_now_ms = 1000;
        g_feeder = std::this_thread::get_id();
        g_writer_lag_ms.store(0);
        avi_set_clock(fake_clock);
        RecordingEnv env = recording_env_defaults();
        recording_env_register(env);
        archive_register_recording_env();
        env = recording_env();
        env.nowUtcMs = fake_utc;
        recording_env_register(env);
        recordDir = settings.folder("rec");
        QSettings().setValue("recordPath", recordDir);
    }
    void TearDown() override
    {
        avi_set_clock(nullptr);
        recording_env_register(recording_env_defaults());
    }
    QStringList files(const QString& folder, const QString& pattern)
    {
        return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
    }
    QString managedDir() { return recordDir + "/Vextora-Live-Archive"; }

    vxtest::PrivateSettings settings;
    QString recordDir;
};

// `count` test pictures of width × height through the named encoder.
vxtest::EncodedVideo encoded(const char* encoder, int width, int height, int count)
{
    vxtest::EncodedVideo video;
    vxtest::VideoEncodeOptions options;
    options.width = width;
    options.height = height;
    options.count = count;
    vxtest::encode_video(encoder, options, &video);
    return video;
}

const vxtest::EncodedVideo& h264_stream()
{
    static const vxtest::EncodedVideo video = encoded("libx264", 160, 120, 120);
    return video;
}

const vxtest::EncodedVideo& mjpeg_stream()
{
    static const vxtest::EncodedVideo video = encoded("mjpeg", 640, 480, 20);
    return video;
}

// Every finished file plays on its own: FFmpeg finds the video and decodes it cleanly.
void expect_plays(const QString& path, const char* codec)
{
    const std::string file = path.toStdString();
    vxtest::Probe probe = vxtest::ffprobe(file);
    ASSERT_TRUE(probe.ok) << file;
    ASSERT_GE(probe.streams.size(), 1u) << file;
    EXPECT_EQ(probe.streams[0].codec, codec) << file;
    EXPECT_GT(probe.streams[0].frames, 0) << file;
    std::string errors;
    EXPECT_EQ(vxtest::ffmpeg_decode(file, &errors), 0) << file;
    EXPECT_EQ(vxtest::decode_errors_beyond_parameter_sets(errors), "") << file;
    EXPECT_FALSE(QFileInfo::exists(path + ".idx")) << file;
}

TEST_F(VideoPlayerRecord, FileNamesAreMadeSafe)
{
    struct Row {
        const char* base;
        const char* prefix;
    };
    const Row rows[] = {
        {"Front:Door/1", "Front_Door_1"},
        {"a*b?c\"d<e>f|g\\h", "a_b_c_d_e_f_g_h"},
    };
    for (const Row& row : rows) {
        const QString base = QString::fromUtf8(row.base);
        FedPlayer player;
        player.videoCodec = VIDEO_CODEC_JPEG;
        ASSERT_TRUE(player.record(base));
        player.video(mjpeg_stream().units[0]);
        player.stopRecord();
        const QStringList names = files(recordDir, "*.avi");
        ASSERT_EQ(names.size(), 1) << row.base;
        const QRegularExpression form("^" + QRegularExpression::escape(row.prefix) + "_\\d{8}_\\d{9}\\.avi$");
        EXPECT_TRUE(form.match(names[0]).hasMatch()) << names[0].toStdString();
        QFile::remove(recordDir + "/" + names[0]);
    }
}

TEST_F(VideoPlayerRecord, PlainH264RecordingStartsWithParameterSetsAndPlays)
{
    const vxtest::EncodedVideo& video = h264_stream();
    ASSERT_FALSE(video.units.empty());
    FedPlayer player;
    player.audioCodec = AUDIO_CODEC_G711A;
    // Audio and pictures before the first key picture are not written.
    ASSERT_TRUE(player.record("cam"));
    EXPECT_TRUE(player.isRecording());
    EXPECT_FALSE(player.isLocalRecording());
    player.video(video.units[1]);
    player.audio(Bytes(160, 0xD5));
    for (size_t i = 0; i < 50; i++) {
        g_now_ms += 40;
        player.video(video.units[i]);
        player.audio(Bytes(160, 0xD5));
        player.audio(Bytes(160, 0xD5));
    }
    const QString path = QString::fromLocal8Bit(player.file()->path);
    player.stopRecord();
    EXPECT_FALSE(player.isRecording());

    vxtest::AviLayout avi = vxtest::read_avi(path.toStdString());
    ASSERT_TRUE(avi.ok) << avi.error;
    ASSERT_GE(avi.index.size(), 3u);
    EXPECT_EQ(avi.index[0].flags, 0u);   // SPS
    EXPECT_EQ(avi.index[1].flags, 0u);   // PPS
    EXPECT_EQ(avi.index[2].flags, 0x10u); // the key picture
    EXPECT_EQ(avi.index[2].code, "00dc");
    EXPECT_EQ(avi.avih[4], 50u);
    EXPECT_EQ(avi.avih[8], 160u);
    EXPECT_EQ(avi.avih[9], 120u);
    EXPECT_EQ(avi.streams.size(), 2u);
    expect_plays(path, "h264");
    vxtest::Probe probe = vxtest::ffprobe(path.toStdString());
    ASSERT_EQ(probe.streams.size(), 2u);
    EXPECT_EQ(probe.streams[1].codec, "pcm_alaw");
    EXPECT_EQ(probe.streams[1].packets, 100);
}

struct TimeRow {
    bool local;
    int recordTime;  // setting, seconds
    int files;       // expected for 50 s of pictures 500 ms apart
};

TEST_F(VideoPlayerRecord, RotatesByTimeWithTheLocalMinimum)
{
    const TimeRow rows[] = {
        {true, 10, 2},  // local: at least 30 s per segment
        {false, 10, 5}, // plain: 10 s files
        {true, 0, 1},   // no time limit
    };
    const vxtest::EncodedVideo& video = h264_stream();
    for (const TimeRow& row : rows) {
        QDir(recordDir).removeRecursively();
        QDir().mkpath(recordDir);
        QSettings().setValue("recordTime", row.recordTime);
        QSettings().setValue("localArchive/fifo", row.local);
        FedPlayer player;
        const bool started =
            row.local ? player.recordLocal("cam", kCamera, "Front door") : player.record("cam");
        ASSERT_TRUE(started);
        EXPECT_EQ(player.isLocalRecording(), row.local);
        for (int i = 0; i < 100; i++) {
            g_now_ms += 500;
            player.video(video.units[size_t(i) % video.units.size()]);
            if (row.local && i == 0) {
                EXPECT_TRUE(player.localRecordingHasVideo());
            }
        }
        player.stopRecord();

        const QString folder = row.local ? managedDir() : recordDir;
        const QStringList segments = files(folder, "*.avi");
        EXPECT_EQ(segments.size(), row.files) << "recordTime " << row.recordTime << " local " << row.local;
        EXPECT_TRUE(files(folder, "*.part").isEmpty());
        EXPECT_TRUE(files(folder, "*.idx").isEmpty());
        for (int k = 0; k < segments.size(); k++) {
            const QString path = folder + "/" + segments[k];
            expect_plays(path, "h264");
            vxtest::AviLayout avi = vxtest::read_avi(path.toStdString());
            ASSERT_TRUE(avi.ok) << avi.error;
            // Every segment, the later ones too, begins with SPS and PPS.
            ASSERT_GE(avi.chunks.size(), 3u);
            EXPECT_EQ(avi.index[0].flags, 0u);
            EXPECT_EQ(avi.index[1].flags, 0u);
            if (row.local) {
                // Managed names and their catalogue records.
                EXPECT_TRUE(QRegularExpression("^vxr-live-\\d{17}-[0-9a-f]{32}\\.avi$").match(segments[k]).hasMatch());
                const LocalRecordingCatalog::Segment record = LocalRecordingCatalog::read(QFileInfo(path));
                EXPECT_EQ(record.camera, kCamera);
                EXPECT_EQ(record.name, QStringLiteral("Front door"));
                EXPECT_GE(record.startUtcMs, kStartUtcMs);
                // The file's timeline: every video chunk, parameter sets included, at
                // the file's rate (rate / scale: measured at 100 pictures, else 25).
                EXPECT_EQ(record.durationMs, video_chunks(avi) * 1000 * vxtest::le32(avi.streams[0].strh, 20) / vxtest::le32(avi.streams[0].strh, 24));
                EXPECT_FALSE(record.audio);
                if (row.recordTime > 0 && k + 1 < segments.size()) {
                    EXPECT_GE(qint64(avi.avih[4]) * 500, 30000); // at least 30 s of pictures
                }
            } else {
                EXPECT_FALSE(QFileInfo::exists(path + ".vxr-index.json"));
            }
        }
    }
}

TEST_F(VideoPlayerRecord, RotatesBySizeWithTheLocalMinimum)
{
    struct Row {
        bool local;
        int recordSize; // KB
        uint64_t limit;
    };
    const Row rows[] = {
        {false, 500, 500 * 1024},   // plain: as set, no minimum
        {true, 500, 1024 * 1024},   // local: at least 1024 KB
    };
    const vxtest::EncodedVideo& video = mjpeg_stream();
    ASSERT_FALSE(video.units.empty());
    size_t largest = 0;
    for (const Bytes& unit : video.units)
        largest = std::max(largest, unit.size());
    for (const Row& row : rows) {
        QDir(recordDir).removeRecursively();
        QDir().mkpath(recordDir);
        QSettings().setValue("recordSize", row.recordSize);
        QSettings().setValue("localArchive/fifo", false); // local recordings in the recording folder
        FedPlayer player;
        player.videoCodec = VIDEO_CODEC_JPEG;
        ASSERT_TRUE(row.local ? player.recordLocal("cam", kCamera, "Yard") : player.record("cam"));
        uint64_t fed = 0;
        for (size_t i = 0; fed < 3 * row.limit; i++) {
            g_now_ms += 40;
            const Bytes& unit = video.units[i % video.units.size()];
            player.video(unit);
            fed += unit.size();
        }
        player.stopRecord();
        const QStringList segments = files(recordDir, "*.avi");
        ASSERT_GE(segments.size(), 3) << row.recordSize;
        for (int k = 0; k < segments.size(); k++) {
            const QString path = recordDir + "/" + segments[k];
            const qint64 size = QFileInfo(path).size();
            if (k + 1 < segments.size()) {
                EXPECT_GT(uint64_t(size), row.limit) << segments[k].toStdString();
                EXPECT_LE(uint64_t(size), row.limit + largest + 8 + 16 * 200) << segments[k].toStdString();
            }
            expect_plays(path, "mjpeg");
            // Local recordings in the recording folder get their catalogue record too.
            EXPECT_EQ(LocalRecordingCatalog::read(QFileInfo(path)).camera.isEmpty(), !row.local);
        }
    }
}

TEST_F(VideoPlayerRecord, ASegmentWithoutVideoIsNeitherPublishedNorCatalogued)
{
    QSettings().setValue("localArchive/fifo", true);
    FedPlayer player;
    player.audioCodec = AUDIO_CODEC_AAC;
    ASSERT_TRUE(player.recordLocal("cam", kCamera, "Door"));
    player.video(h264_stream().units[1]); // no parameter sets, no key picture
    EXPECT_FALSE(player.localRecordingHasVideo());
    player.stopRecord();
    EXPECT_TRUE(QDir(managedDir()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(player.localRecordingFailed());
}

TEST_F(VideoPlayerRecord, AnAdtsHeaderAloneIsNotRecorded)
{
    QSettings().setValue("localArchive/fifo", false);
    FedPlayer player;
    player.videoCodec = VIDEO_CODEC_JPEG;
    player.audioCodec = AUDIO_CODEC_AAC;
    player.audioRate = 16000;
    ASSERT_TRUE(player.recordLocal("cam", kCamera, "Door"));
    player.video(mjpeg_stream().units[0]);
    player.audio(Bytes{0xFF, 0xF1, 0x50, 0x80, 0x01, 0x1F, 0xFC}); // header only
    player.audio(Bytes{0xFF});
    player.audio(Bytes{0xFF, 0xF1, 0x50, 0x80, 0x01, 0x3F, 0xFC, 0x21}); // header and one byte
    const QString path = QString::fromLocal8Bit(player.file()->path);
    player.stopRecord();
    vxtest::AviLayout avi = vxtest::read_avi(path.toStdString());
    ASSERT_TRUE(avi.ok) << avi.error;
    ASSERT_EQ(avi.chunks.size(), 2u);
    EXPECT_EQ(avi.chunks[1].code, "01wb");
    EXPECT_EQ(avi.chunks[1].size, 1u);
    EXPECT_TRUE(LocalRecordingCatalog::read(QFileInfo(path)).audio);
}

TEST_F(VideoPlayerRecord, AWriterKilledMidwayLeavesAnUnpublishedSegment)
{
    QSettings().setValue("localArchive/fifo", true);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        FedPlayer* player = new FedPlayer; // never closed: the process dies writing
        if (!player->recordLocal("cam", kCamera, "Door"))
            _exit(2);
        for (size_t i = 0; i < 40; i++)
            player->video(h264_stream().units[i]);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(vxtest::wait_child(pid, &status, 120000), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const QStringList parts = files(managedDir(), "*.part");
    ASSERT_EQ(parts.size(), 1);
    const QString part = managedDir() + "/" + parts[0];
    EXPECT_TRUE(QFileInfo::exists(part + ".idx"));
    EXPECT_FALSE(LocalRecordingStorage::publishSegment(part));
    EXPECT_TRUE(files(managedDir(), "*.avi").isEmpty());
    EXPECT_TRUE(files(managedDir(), "*.json").isEmpty());
}

// A recording whose disk fills (a file-size limit in a child process) stops with
// the failed flag; the frames written stay readable and the player goes on.
TEST_F(VideoPlayerRecord, ADiskThatFillsStopsTheRecordingNotThePlayer)
{
    for (bool local : {true, false}) {
        QDir(recordDir).removeRecursively();
        QDir().mkpath(recordDir);
        QSettings().setValue("localArchive/fifo", false);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {300000, 300000};
            setrlimit(RLIMIT_FSIZE, &limit);
            FedPlayer player;
            player.videoCodec = VIDEO_CODEC_JPEG;
            bool started = local ? player.recordLocal("cam", kCamera, "Door") : player.record("cam");
            if (!started)
                _exit(2);
            int fed = 0;
            for (; fed < 200 && player.isRecording(); fed++)
                player.video(mjpeg_stream().units[size_t(fed) % mjpeg_stream().units.size()]);
            if (player.isRecording() || !player.localRecordingFailed() || fed >= 200)
                _exit(3);
            for (int i = 0; i < 20; i++) // the player takes frames on
                player.video(mjpeg_stream().units[0]);
            if (!player.takeLocalRecordingFailed() || player.localRecordingFailed())
                _exit(4);
            player.close();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(vxtest::wait_child(pid, &status, 120000), pid);
        ASSERT_TRUE(WIFEXITED(status)) << local;
        ASSERT_EQ(WEXITSTATUS(status), 0) << local;
        const QStringList written = files(recordDir, "*.avi");
        ASSERT_EQ(written.size(), 1);
        const QString path = recordDir + "/" + written[0];
        EXPECT_TRUE(QFileInfo::exists(path + ".idx")); // unfinished, so never published
        EXPECT_FALSE(QFileInfo::exists(path + ".vxr-index.json"));
        vxtest::Probe probe = vxtest::ffprobe(path.toStdString());
        ASSERT_TRUE(probe.ok);
        ASSERT_EQ(probe.streams.size(), 1u);
        EXPECT_GT(probe.streams[0].packets, 3);
    }
}

TEST_F(VideoPlayerRecord, SegmentsStayBelowTwoGigabytes)
{
    struct Row {
        bool local;
        int recordSize; // KB
        uint64_t limit;
    };
    const Row rows[] = {
        {false, 0, 1024ull * 1024 * 1024},
        {true, 0, 1024ull * 1024 * 1024},
        {false, 4000000, RECORD_MAX_SEGMENT_BYTES}, // 3.8 GiB asked: clamped
        {true, 2100000000, RECORD_MAX_SEGMENT_BYTES}, // would overflow 32-bit arithmetic
    };
    for (const Row& row : rows) {
        QSettings().setValue("recordSize", row.recordSize);
        QSettings().setValue("localArchive/fifo", false);
        FedPlayer player;
        player.videoCodec = VIDEO_CODEC_JPEG;
        ASSERT_TRUE(row.local ? player.recordLocal("cam", kCamera, "Door") : player.record("cam"));
        FILE* file = player.file()->file;
        ASSERT_EQ(fseek(file, long(row.limit) - 1, SEEK_SET), 0);
        EXPECT_FALSE(player.switchCheck()) << row.recordSize;
        ASSERT_EQ(fseek(file, long(row.limit) + 1, SEEK_SET), 0);
        EXPECT_TRUE(player.switchCheck()) << row.recordSize;
        ASSERT_EQ(fseek(file, 0, SEEK_END), 0);
        player.stopRecord();
    }
    EXPECT_LT(RECORD_MAX_SEGMENT_BYTES, 0x80000000ull);
}

std::atomic<int> g_size_reads {0};
int counted_record_size()
{
    ++g_size_reads;
    return QSettings().value("recordSize", 0).toInt();
}

// A plain recording follows a changed size limit, but reads the settings at most
// once a second of the recorder's clock, not once per written frame.
TEST_F(VideoPlayerRecord, PlainLimitsAreReadAgainOnceASecond)
{
    RecordingEnv env = recording_env();
    env.recordSizeKb = counted_record_size;
    recording_env_register(env);
    QSettings().setValue("recordSize", 0);
    const vxtest::EncodedVideo& video = h264_stream();
    FedPlayer player;
    ASSERT_TRUE(player.record("plain"));
    g_size_reads.store(0);
    for (size_t i = 0; i < 30; i++)
        player.video(video.units[i]); // all within the same second
    EXPECT_EQ(g_size_reads.load(), 1);
    EXPECT_FALSE(player.switchCheck());

    QSettings().setValue("recordSize", 1); // 1 KB: the file is past it
    g_now_ms += 999;
    player.video(video.units[30]);
    EXPECT_FALSE(player.switchCheck()) << "the limit read this second still holds";
    g_now_ms += 1;
    EXPECT_TRUE(player.switchCheck()) << "a second on, the new limit applies";
    EXPECT_EQ(g_size_reads.load(), 2);
    g_now_ms -= 5000; // the clock stepped back: read again rather than wait
    player.video(video.units[31]);
    EXPECT_EQ(g_size_reads.load(), 3);
    player.stopRecord();

    ASSERT_TRUE(player.record("again")); // at the same moment as the last read
    player.switchCheck();
    EXPECT_EQ(g_size_reads.load(), 4) << "a new recording reads the settings afresh";
    player.stopRecord();
}

TEST_F(VideoPlayerRecord, ManagedModeWithoutAUsableFolderDoesNotRecord)
{
    // A folder whose parent is gone (a disk not mounted) is not made.
    QSettings().setValue("localArchive/fifo", true);
    QSettings().setValue("recordPath", recordDir + "/missing/below");
    FedPlayer player;
    EXPECT_FALSE(player.recordLocal("cam", kCamera, "Door"));
    EXPECT_FALSE(player.isRecording());
    EXPECT_FALSE(player.isLocalRecording());
    EXPECT_FALSE(QFileInfo::exists(recordDir + "/missing"));
}

TEST_F(VideoPlayerRecord, TheRecordingFolderIsMadeAtTheFirstWrite)
{
    const struct {
        bool fifo;
        bool local;
        const char* folder;
        const char* written; // where the segment lands, below the folder
    } rows[] = {
        {false, false, "plain", ""},
        {false, true, "local", ""},
        {true, true, "managed", "/Vextora-Live-Archive"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder);
        const QString folder = recordDir + "/" + row.folder;
        QSettings().setValue("localArchive/fifo", row.fifo);
        QSettings().setValue("recordPath", folder);
        ASSERT_FALSE(QFileInfo::exists(folder));
        FedPlayer player;
        player.videoCodec = VIDEO_CODEC_JPEG;
        ASSERT_TRUE(row.local ? player.recordLocal("cam", kCamera, "Door") : player.record("cam"));
        player.video(mjpeg_stream().units[0]);
        player.stopRecord();
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_EQ(files(folder + row.written, "*.avi").size(), 1);
    }
}

} // namespace

namespace {

// Pictures of every finished segment in name order, with their catalogue records.
struct SegmentSummary {
    QString path;
    uint32_t pictures = 0;
    qint64 leadMs = 0; // file time of the first picture: the chunks before it
    LocalRecordingCatalog::Segment record;
};

std::vector<SegmentSummary> summarise(const QString& folder)
{
    std::vector<SegmentSummary> out;
    for (const QString& name : QDir(folder).entryList({"*.avi"}, QDir::Files, QDir::Name)) {
        SegmentSummary s;
        s.path = folder + "/" + name;
        const vxtest::AviLayout avi = vxtest::read_avi(s.path.toStdString());
        EXPECT_TRUE(avi.ok) << avi.error;
        if (!avi.ok)
            continue;
        s.pictures = avi.avih[4];
        qint64 lead = 0;
        for (const vxtest::AviIndexEntry& entry : avi.index) {
            if (entry.code != "00dc")
                continue;
            if (entry.flags & 0x10u)
                break;
            lead++;
        }
        s.leadMs = lead * 1000 * vxtest::le32(avi.streams[0].strh, 20) / vxtest::le32(avi.streams[0].strh, 24);
        // Parameter sets, then a key picture, open every segment.
        EXPECT_GE(avi.index.size(), 3u);
        if (avi.index.size() >= 3) {
            EXPECT_EQ(avi.index[0].flags, 0u) << name.toStdString();
            EXPECT_EQ(avi.index[1].flags, 0u) << name.toStdString();
            EXPECT_EQ(avi.index[2].flags, 0x10u) << name.toStdString();
        }
        s.record = LocalRecordingCatalog::read(QFileInfo(s.path));
        out.push_back(s);
    }
    return out;
}

// Pictures 500 ms apart with a key picture every 12: the 30 s limit falls between
// key pictures, so a rotation made there would lose the pictures up to the next.
TEST_F(VideoPlayerRecord, RotationWaitsForAKeyPictureAndLosesNoPicture)
{
    QSettings().setValue("recordTime", 30);
    QSettings().setValue("localArchive/fifo", true);
    const vxtest::EncodedVideo& video = h264_stream();
    // The writer lags: a segment still starts when its first picture arrived.
    g_writer_lag_ms.store(300);
    FedPlayer player;
    ASSERT_TRUE(player.recordLocal("cam", kCamera, "Gate"));
    // Pictures before the first key picture cannot be decoded and are not written.
    for (size_t i = 1; i < 12; i++) {
        g_now_ms += 500;
        player.video(video.units[i]);
    }
    constexpr int kPictures = 200;
    const qint64 firstKeyUtcMs = fake_utc() + 500;
    for (int i = 0; i < kPictures; i++) {
        g_now_ms += 500;
        player.video(video.units[size_t(12 + i) % video.units.size()]);
    }
    player.stopRecord();

    const std::vector<SegmentSummary> segments = summarise(managedDir());
    ASSERT_GE(segments.size(), 3u);
    uint32_t total = 0;
    for (const SegmentSummary& s : segments) {
        SCOPED_TRACE(s.path.toStdString());
        // Each segment's first picture, behind the parameter sets' frame slots in
        // the file, sits at the time it arrived.
        EXPECT_EQ(s.record.startUtcMs + s.leadMs, firstKeyUtcMs + qint64(total) * 500);
        total += s.pictures;
        expect_plays(s.path, "h264");
    }
    EXPECT_EQ(total, uint32_t(kPictures)) << "every picture from the first key picture is in a segment";
}

TEST_F(VideoPlayerRecord, MjpegRotatesAtTheLimitWithoutWaiting)
{
    QSettings().setValue("recordTime", 30);
    QSettings().setValue("localArchive/fifo", true);
    FedPlayer player;
    player.videoCodec = VIDEO_CODEC_JPEG;
    ASSERT_TRUE(player.recordLocal("cam", kCamera, "Gate"));
    for (int i = 0; i < 130; i++) {
        g_now_ms += 500;
        player.video(mjpeg_stream().units[size_t(i) % mjpeg_stream().units.size()]);
    }
    player.stopRecord();
    const QStringList segments = files(managedDir(), "*.avi");
    ASSERT_EQ(segments.size(), 3);
    uint32_t total = 0;
    for (const QString& name : segments) {
        const vxtest::AviLayout avi = vxtest::read_avi((managedDir() + "/" + name).toStdString());
        ASSERT_TRUE(avi.ok) << avi.error;
        total += avi.avih[4];
    }
    EXPECT_EQ(total, 130u);
}

int g_publish_calls = 0;

// The second publication never happens: the process dies after the segment's
// record was written and before the rename.
bool publish_then_die(const QString& part)
{
    if (++g_publish_calls == 2)
        raise(SIGKILL);
    return LocalRecordingStorage::publishSegment(part);
}

TEST_F(VideoPlayerRecord, ACrashBetweenRecordAndPublishLosesNoFinishedRecording)
{
    QSettings().setValue("recordTime", 30);
    QSettings().setValue("localArchive/fifo", true);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        RecordingEnv env = recording_env();
        env.publishSegment = publish_then_die;
        recording_env_register(env);
        FedPlayer* player = new FedPlayer; // never closed: the process dies writing
        if (!player->recordLocal("cam", kCamera, "Door"))
            _exit(2);
        for (size_t i = 0; i < 200; i++) {
            g_now_ms += 500;
            player->video(h264_stream().units[i % h264_stream().units.size()]);
        }
        _exit(3); // the second rotation should have killed the process
    }
    int status = 0;
    ASSERT_EQ(vxtest::wait_child(pid, &status, 120000), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    // The first segment is finished; the second is closed but unpublished; the
    // third was being written.
    const QStringList finished = files(managedDir(), "*.avi");
    const QStringList parts = files(managedDir(), "*.part");
    ASSERT_EQ(finished.size(), 1);
    ASSERT_EQ(parts.size(), 2);
    const QString closed = managedDir() + "/" + parts[0];
    const QString interrupted = managedDir() + "/" + parts[1];
    EXPECT_FALSE(QFileInfo::exists(closed + ".idx"));
    EXPECT_TRUE(QFileInfo::exists(interrupted + ".idx"));
    EXPECT_EQ(LocalRecordingCatalog::read(QFileInfo(managedDir() + "/" + finished[0])).camera, kCamera);

    std::atomic<bool> cancel{false};
    EXPECT_EQ(LocalRecordingStorage::planFinishedDeletion({recordDir}, cancel).files, 1);

    // The next start publishes the closed one, whose record was written first.
    const QStringList published = LocalRecordingStorage::publishClosedSegments(recordDir);
    ASSERT_EQ(published.size(), 1);
    const LocalRecordingCatalog::Segment record = LocalRecordingCatalog::read(QFileInfo(published[0]));
    EXPECT_EQ(record.camera, kCamera);
    EXPECT_EQ(record.name, QStringLiteral("Door"));
    const vxtest::AviLayout avi = vxtest::read_avi(published[0].toStdString());
    ASSERT_TRUE(avi.ok) << avi.error;
    EXPECT_EQ(record.durationMs, video_chunks(avi) * 1000 * vxtest::le32(avi.streams[0].strh, 20) / vxtest::le32(avi.streams[0].strh, 24));
    EXPECT_GT(record.startUtcMs, kStartUtcMs + 30000) << "the second segment";
    EXPECT_TRUE(QFileInfo::exists(interrupted));
    EXPECT_TRUE(QFileInfo::exists(interrupted + ".idx"));
    EXPECT_EQ(LocalRecordingStorage::planFinishedDeletion({recordDir}, cancel).files, 2);
    // No partial record anywhere: two whole index files and nothing else.
    EXPECT_EQ(files(managedDir(), "*json*").size(), 2);
    EXPECT_EQ(files(managedDir(), "*").size(), 2 + 2 + 2); // .avi and index twice, .part and .idx
}

TEST_F(VideoPlayerRecord, AFailedPublicationTakesItsRecordBack)
{
    QSettings().setValue("localArchive/fifo", true);
    RecordingEnv env = recording_env();
    env.publishSegment = [](const QString&) { return false; };
    recording_env_register(env);
    FedPlayer player;
    ASSERT_TRUE(player.recordLocal("cam", kCamera, "Door"));
    for (size_t i = 0; i < 24; i++)
        player.video(h264_stream().units[i]);
    player.stopRecord();
    EXPECT_TRUE(player.localRecordingFailed());
    EXPECT_EQ(files(managedDir(), "*.part").size(), 1);
    EXPECT_TRUE(files(managedDir(), "*json*").isEmpty());
}

} // namespace
