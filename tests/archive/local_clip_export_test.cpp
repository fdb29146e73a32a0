// Clip export on real segments: the chain choice, every outcome of exportClip, and
// each saved clip checked by ffprobe and decoded by ffmpeg.
#include "archive/local_clip_export.h"
#include "archive/local_clip_export_text.h"

#include "tests/archive/archive_fixture.h"
#include "tests/archive/archive_settings_helper.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <limits>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

namespace {

using LocalClipExport::Result;
using LocalRecordingCatalog::Segment;

// Checks the clip exporter from choosing segments to the finished file. The fixture writes real
// segments and hands their records straight to exportClip(), so an outcome test controls the exact
// chain. Saved clips are then judged from outside: ffprobe reports streams, packets and times, and
// ffmpeg decodes the whole file. Expected numbers come from the fixture's layout, 40 ms slots with
// parameter sets first, through pictures() and pictureTimeMs(). Separate tests cover cancelling,
// progress, a full disk, seeking and the texts shown to the user.
const qint64 kT0 = 1774778400000; // 2026-03-29 12:00 Europe/Berlin

QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess process;
    // Error output is merged into the returned text, and decodeErrors() relies on that to see
    // ffmpeg's messages.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    process.waitForFinished(120000);
    if (exitCode != nullptr)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAll());
}

// codecs and packets are filled side by side, so one index means the same stream in both.
struct Probe {
    QStringList codecs;  // per stream, in order
    double startS = -1;
    double durationS = -1;
    QList<int> packets;  // per stream
};

Probe probe(const QString& clip)
{
    const QString json = run("ffprobe", {"-v", "error", "-count_packets", "-show_entries",
                                         "stream=codec_name,nb_read_packets,start_time:format=start_time,duration",
                                         "-of", "json", clip});
    const QJsonObject root = QJsonDocument::fromJson(json.toUtf8()).object();
    Probe p;
    for (const QJsonValue& v : root.value("streams").toArray()) {
        p.codecs << v.toObject().value("codec_name").toString();
        // ffprobe writes packet counts and times as JSON strings, hence the detour through
        // toString().
        p.packets << v.toObject().value("nb_read_packets").toString().toInt();
    }
    p.startS = root.value("format").toObject().value("start_time").toString().toDouble();
    p.durationS = root.value("format").toObject().value("duration").toString().toDouble();
    return p;
}

// Presentation times (ms) of the clip's video packets, in file order (no B-frames).
QList<qint64> videoTimes(const QString& clip)
{
    const QString json = run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time",
                                         "-of", "json", clip});
    QList<qint64> times;
    for (const QJsonValue& v : QJsonDocument::fromJson(json.toUtf8()).object().value("packets").toArray())
        times << qRound64(v.toObject().value("pts_time").toString().toDouble() * 1000.0);
    return times;
}

QString decodeErrors(const QString& clip)
{
    // Decodes everything and throws the pictures away. At this log level only errors are printed,
    // so an empty result means ffmpeg reported none.
    return run("ffmpeg", {"-v", "error", "-nostdin", "-i", clip, "-f", "null", "-"});
}

QStringList folderEntries(const QString& folder)
{
    // Hidden entries are included so that a leftover temporary file shows up even if its name
    // starts with a dot.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

class ClipExport : public ::testing::Test {
protected:
    // Declared first because rec and out below are made from it during construction.
    vxtest::PrivateSettings settings;
    vxtest::LocalZone zone {"Europe/Berlin"};
    QString rec = settings.folder("rec");
    QString out = settings.folder("out");
    QString camera = vxtest::cameraKey('a');

    Segment segment(qint64 start, int frames = 250, const QString& codec = "h264", const QString& audio = {},
                    int width = 320, int height = 180, bool pictureRecord = false)
    {
        vxtest::SegmentSpec spec;
        spec.pictureRecord = pictureRecord;
        spec.folder = rec;
        spec.camera = camera;
        spec.startUtcMs = start;
        spec.frames = frames;
        spec.codec = codec;
        spec.audio = audio;
        spec.width = width;
        spec.height = height;
        // The record comes back as written to the index, ready to use as a link of a chain; tests
        // may change the copy without touching the file.
        return vxtest::writeSegment(spec);
    }
};

// Pictures of a segment laid out by the fixture whose segment time lies in [from, to).
int pictures(const QString& codec, int frames, qint64 from, qint64 to)
{
    int count = 0;
    for (int k = 0; k < frames; ++k) {
        const qint64 t = vxtest::pictureTimeMs(codec, k);
        // The end is exclusive. For H.264 from 80 to 9000, pictures 0 to 222 count, 223 in all;
        // picture 223 lies exactly at 9000 and is left out.
        count += t >= from && t < to ? 1 : 0;
    }
    return count;
}

TEST_F(ClipExport, SelectChoosesTheCoveringChain)
{
    // Builds records only. No file stands behind the path, so the choice has to come from the
    // records alone.
    auto rec = [this](qint64 start, qint64 duration, const QString& cam = {}) {
        Segment s;
        s.path = "/none.avi";
        s.camera = cam.isEmpty() ? camera : cam;
        s.startUtcMs = start;
        s.durationMs = duration;
        return s;
    };
    const qint64 six = LocalClipExport::kLongestRangeMs;
    // Six hours is allowed and one millisecond more is not, even though that record is long
    // enough. A gap of 400 ms still joins and one of 600 ms does not. With equal starts the 10000
    // ms record has to win, since the 3000 ms one would leave a gap. In the last row the middle
    // record ends at 3000, inside the first, so the chain goes from the first to the third.
    struct Row {
        const char* name;
        QList<Segment> segments;
        qint64 from, to;
        int chain; // expected chain length; 0 = empty
    } rows[] = {
        {"six hours", {rec(kT0, six)}, kT0, kT0 + six, 1},
        {"six hours and 1 ms", {rec(kT0, six + 10)}, kT0, kT0 + six + 1, 0},
        {"join 400 ms apart", {rec(kT0, 10000), rec(kT0 + 10400, 10000)}, kT0 + 1, kT0 + 15000, 2},
        {"join 600 ms apart", {rec(kT0, 10000), rec(kT0 + 10600, 10000)}, kT0 + 1, kT0 + 15000, 0},
        {"unsorted, equal starts, longer first", {rec(kT0 + 10000, 5000), rec(kT0, 3000), rec(kT0, 10000)},
         kT0 + 1, kT0 + 12000, 2},
        {"first starts after the range", {rec(kT0 + 100, 10000)}, kT0, kT0 + 5000, 0},
        {"other camera ignored", {rec(kT0, 10000, vxtest::cameraKey('b'))}, kT0 + 1, kT0 + 5000, 0},
        {"range reversed", {rec(kT0, 10000)}, kT0 + 5000, kT0 + 1000, 0},
        {"range not covered to its end", {rec(kT0, 10000)}, kT0 + 1, kT0 + 10001, 0},
        {"overlap passed over", {rec(kT0, 10000), rec(kT0 + 1000, 2000), rec(kT0 + 9000, 10000)}, kT0 + 1,
         kT0 + 15000, 2},
    };
    for (const Row& row : rows) {
        const QList<Segment> chain = LocalClipExport::select(row.segments, camera, row.from, row.to);
        EXPECT_EQ(chain.size(), row.chain) << row.name;
    }
    // Without a camera key nothing is chosen, although the record would cover the range.
    EXPECT_TRUE(LocalClipExport::select({rec(kT0, 10000)}, QString(), kT0 + 1, kT0 + 5000).isEmpty());
}

// Every outcome of exportClip, each saved clip probed and decoded.
TEST_F(ClipExport, ExportOutcomes)
{
    const qint64 six = LocalClipExport::kLongestRangeMs;
    struct Row {
        const char* name;
        // A function, so that the segments and any prepared files are made when the row runs,
        // after the output folder has been emptied.
        std::function<QList<Segment>()> chain;
        qint64 from, to; // relative to kT0
        int status;
        QStringList codecs;  // streams of the clip (status 0)
        int videoPackets;    // -1: not checked
        // The export begins at the last key picture at or before the wanted start. Key pictures
        // lie 2000 ms apart, so in H.264 a start of 30000 goes back to 80 + 14 × 2000 = 28080. A
        // range that begins before the first key picture starts at that picture.
        qint64 actualStart;  // relative to kT0 (status 0)
        bool audio;
        QString target = QStringLiteral("clip.mkv");
        // Set to 40 where the second segment's key picture lies at the first one's end or up to 40
        // ms before it. The clip must then run on evenly, with neither a short step nor a repeated
        // time at the join.
        int stepMs = 0; // > 0: every video packet follows the one before it by this much
    };
    // The end of a 250-picture H.264 segment's record: its file's timeline, the two
    // parameter-set slots included. A following segment's record starts two slots
    // before its first (key) picture, so "start e - 80" continues it seamlessly.
    const qint64 e = vxtest::pictureTimeMs("h264", 250);
    // The first record starts at 80, so its first picture is placed at 160. It ends at 10080,
    // which leaves room for 248 of the 250 pictures; the second segment's first picture then lands
    // at e + 80.
    auto legacyPair = [&] {
        // As an earlier recorder indexed them: each record starts at its file's first
        // picture and counts pictures only, 80 ms short of the file.
        return QList<Segment> {segment(kT0, 250, "h264", {}, 320, 180, true),
                               segment(kT0 + e - 80, 250, "h264", {}, 320, 180, true)};
    };
    // In the join rows the second segment's key pictures lie 80, 2080 and so on after its start. A
    // start of e - 1380 puts one at e + 700, which is accepted; e - 1280 puts it at e + 800, which
    // gives status 5. At e - 140 the first key picture is 60 ms too early and the next comes only
    // at e + 1940, so that join fails as well.
    const QList<Row> rows = {
        {"h264 one segment", [&] { return QList<Segment> {segment(kT0)}; }, 1000, 9000, 0, {"h264"},
         pictures("h264", 250, 80, 9000), 80, false},
        // The recorder's parameter-set chunks come before the first key picture.
        {"a range from the recording's start", [&] { return QList<Segment> {segment(kT0)}; }, 0, 5000, 0, {"h264"},
         pictures("h264", 250, 80, 5000), 80, false},
        {"a start 30 s in", [&] { return QList<Segment> {segment(kT0, 1000)}; }, 30000, 34000, 0, {"h264"},
         pictures("h264", 1000, 28080, 34000), 28080, false},
        // FFmpeg's H.265 parser joins the parameter-set chunks to the first picture.
        {"hevc", [&] { return QList<Segment> {segment(kT0, 125, "hevc")}; }, 500, 4500, 0, {"hevc"}, -1, 0, false},
        {"mjpeg", [&] { return QList<Segment> {segment(kT0, 125, "mjpeg")}; }, 500, 4500, 0, {"mjpeg"},
         pictures("mjpeg", 125, 480, 4500), 480, false},
        {"640x360", [&] { return QList<Segment> {segment(kT0, 125, "h264", {}, 640, 360)}; }, 100, 4000, 0, {"h264"},
         pictures("h264", 125, 80, 4000), 80, false},
        {"pcma audio", [&] { return QList<Segment> {segment(kT0, 125, "h264", "pcma")}; }, 100, 4000, 0,
         {"h264", "pcm_alaw"}, -1, 80, true},
        {"aac audio", [&] { return QList<Segment> {segment(kT0, 125, "h264", "aac")}; }, 100, 4000, 0,
         {"h264", "aac"}, -1, 80, true},
        {"audio flag off drops the file's audio",
         [&] {
             Segment s = segment(kT0, 125, "h264", "pcma");
             // The file still holds its A-law chunks; the clip must follow the record's flag and
             // carry video only.
             s.audio = false;
             return QList<Segment> {s};
         },
         100, 4000, 0, {"h264"}, -1, 80, false},
        {"six hours accepted",
         [&] {
             Segment s = segment(kT0, 125);
             // Only the record is stretched. The file still has 125 pictures, and all of them are
             // expected in the clip.
             s.durationMs = six;
             return QList<Segment> {s};
         },
         100, 100 + six, 0, {"h264"}, 125, 80, false},
        {"six hours and 1 ms refused", [&] { return QList<Segment> {segment(kT0, 25)}; }, 100, 101 + six, 2, {}, -1, 0,
         false},
        {"join 400 ms apart", [&] { return QList<Segment> {segment(kT0), segment(kT0 + e + 400)}; }, 1000,
         e + 5400, 0, {"h264"}, 250 + pictures("h264", 250, 80, 5000), 80, false},
        {"join key picture 700 ms after the end",
         [&] { return QList<Segment> {segment(kT0), segment(kT0 + e - 1380)}; }, 1000, e + 5000, 0, {"h264"},
         250 + pictures("h264", 250, 2080, 6380), 80, false},
        {"join key picture 800 ms after the end",
         [&] { return QList<Segment> {segment(kT0), segment(kT0 + e - 1280)}; }, 1000, e + 5000, 5, {}, -1, 0,
         false},
        {"join key picture exactly at the end", [&] { return QList<Segment> {segment(kT0), segment(kT0 + e - 80)}; },
         1000, e + 5000, 0, {"h264"}, 250 + pictures("h264", 250, 80, 5080), 80, false, "clip.mkv", 40},
        {"join key picture 5 ms before the end",
         [&] { return QList<Segment> {segment(kT0), segment(kT0 + e - 85)}; }, 1000, e + 5000, 0, {"h264"},
         250 + pictures("h264", 250, 80, 5085), 80, false, "clip.mkv", 40},
        {"join key picture 30 ms before the end",
         [&] { return QList<Segment> {segment(kT0), segment(kT0 + e - 110)}; }, 1000, e + 5000, 0, {"h264"},
         250 + pictures("h264", 250, 80, 5110), 80, false, "clip.mkv", 40},
        {"join key picture 40 ms before the end, a frame slot",
         [&] { return QList<Segment> {segment(kT0), segment(kT0 + e - 120)}; }, 1000, e + 5000, 0, {"h264"},
         250 + pictures("h264", 250, 80, 5120), 80, false, "clip.mkv", 40},
        // A larger overlap holds pictures the previous segment has shown: the join
        // waits for the next key picture at or after its end.
        {"join key picture 60 ms before the end",
         [&] { return QList<Segment> {segment(kT0), segment(kT0 + e - 140)}; }, 1000, e + 5000, 5, {}, -1, 0,
         false},
        {"join of records that count pictures only", legacyPair, 1000, e + 5000, 0, {"h264"},
         248 + pictures("h264", 250, 80, 5000), 160, false},
        {"resolution change",
         [&] { return QList<Segment> {segment(kT0, 125), segment(kT0 + 5000, 125, "h264", {}, 640, 360)}; }, 1000,
         8000, 4, {}, -1, 0, false},
        {"codec change", [&] { return QList<Segment> {segment(kT0, 125), segment(kT0 + 5000, 125, "hevc")}; }, 1000,
         8000, 4, {}, -1, 0, false},
        {"existing name",
         [&] {
             QFile existing(out + "/clip.mkv");
             existing.open(QIODevice::WriteOnly);
             // The file is closed when the lambda returns, so the text is on disk before the
             // export starts.
             existing.write("keep");
             return QList<Segment> {segment(kT0, 125)};
         },
         100, 4000, 6, {}, -1, 0, false},
        {"missing folder", [&] { return QList<Segment> {segment(kT0, 125)}; }, 100, 4000, 6, {}, -1, 0, false,
         "nowhere/clip.mkv"},
        {"vanished segment",
         [&] {
             Segment s = segment(kT0, 125);
             // The record outlives its file, as when a segment is deleted between choosing and
             // exporting.
             QFile::remove(s.path);
             return QList<Segment> {s};
         },
         100, 4000, 3, {}, -1, 0, false},
        {"unfinished segment",
         [&] {
             Segment s = segment(kT0, 125);
             QFile idx(s.path + ".idx");
             // Opening for writing creates an empty ".idx" beside the segment, which is enough for
             // the export to treat it as unfinished.
             idx.open(QIODevice::WriteOnly);
             return QList<Segment> {s};
         },
         100, 4000, 3, {}, -1, 0, false},
        {"non-AVI segment",
         [&] {
             Segment s = segment(kT0, 125);
             QFile f(s.path);
             f.open(QIODevice::WriteOnly | QIODevice::Truncate);
             // The path and the record stay valid, so the refusal has to come from reading the
             // content.
             f.write(QByteArray(4096, 'x'));
             return QList<Segment> {s};
         },
         100, 4000, 3, {}, -1, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts with an empty output folder. The recording folder keeps earlier rows'
        // segments, which does no harm because exportClip() is given its chain directly.
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        const QList<Segment> chain = row.chain();
        // Taken after chain(), which may itself put a file there; a refused export must leave
        // exactly this list.
        const QStringList before = folderEntries(out);
        const QString target = out + "/" + row.target;
        std::atomic<bool> cancel {false};
        const Result r = LocalClipExport::exportClip(chain, kT0 + row.from, kT0 + row.to, target, cancel);
        // ASSERT, because the checks below make no sense on an unexpected status; a mismatch ends
        // the remaining rows too.
        ASSERT_EQ(r.status, row.status);
        if (row.status != 0) {
            EXPECT_EQ(folderEntries(out), before); // no clip, no temporary file
            continue;
        }
        EXPECT_EQ(folderEntries(out), QStringList {"clip.mkv"});
        EXPECT_EQ(r.actualStartUtcMs, kT0 + row.actualStart);
        EXPECT_EQ(r.audio, row.audio);
        const Probe p = probe(target);
        EXPECT_EQ(p.codecs, row.codecs);
        EXPECT_DOUBLE_EQ(p.startS, 0.0);
        // The clip ends with the range or with the last record, whichever comes first. The first
        // row gives min(9000, 10080) - 80 = 8920 ms, so 8.92 s.
        const double wanted = double(std::min(row.to, chain.last().startUtcMs - kT0 + chain.last().durationMs) -
                                     row.actualStart) / 1000.0;
        // The tolerance is two 40 ms slots and a little more. The six-hour row is left out because
        // its record is far longer than the pictures in its file.
        if (row.status == 0 && QString(row.name) != "six hours accepted")
            EXPECT_NEAR(p.durationS, wanted, 0.081);
        if (row.videoPackets >= 0)
            EXPECT_EQ(p.packets.value(0), row.videoPackets);
        // Audio chunks need not line up with the cut, so only their presence is checked.
        if (row.codecs.size() > 1)
            EXPECT_GT(p.packets.value(1), 0);
        const QList<qint64> times = videoTimes(target);
        ASSERT_FALSE(times.isEmpty());
        // Clip time 0 is the first picture, the moment reported as the actual start.
        EXPECT_EQ(times.first(), 0);
        for (int k = 1; k < times.size(); ++k) {
            // Equal times are refused too, so a picture doubled at a join would show up here.
            EXPECT_GT(times[k], times[k - 1]) << "packet " << k;
            if (row.stepMs > 0)
                EXPECT_EQ(times[k] - times[k - 1], row.stepMs) << "packet " << k;
        }
        EXPECT_EQ(decodeErrors(target), QString());
    }
}

TEST_F(ClipExport, ExistingTargetIsNeverReplaced)
{
    const Segment s = segment(kT0, 125);
    QFile existing(out + "/clip.mkv");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep");
    // Closing flushes the text to disk before the export looks at the target, and lets the same
    // object be reopened for reading.
    existing.close();
    std::atomic<bool> cancel {false};
    EXPECT_EQ(LocalClipExport::exportClip({s}, kT0 + 100, kT0 + 4000, out + "/clip.mkv", cancel).status, 6);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    // Goes further than the table's row for an existing name, which compares names only: the
    // content has to survive as well.
    EXPECT_EQ(existing.readAll(), QByteArray("keep"));
}

TEST_F(ClipExport, CancelMidCopyLeavesTheFolderUnchanged)
{
    const Segment s = segment(kT0, 1000);
    std::atomic<bool> cancel {false};
    double last = 0;
    const Result r = LocalClipExport::exportClip({s}, kT0 + 100, kT0 + 39000, out + "/clip.mkv", cancel,
                                                 [&](double share) {
                                                     last = share;
                                                     // Cancelling from the progress callback puts the
                                                     // request in the middle of the copy without
                                                     // depending on timing. The upper bound of 0.5 then
                                                     // shows that copying stopped soon after it.
                                                     if (share > 0.3)
                                                         cancel.store(true);
                                                 });
    EXPECT_EQ(r.status, 1);
    EXPECT_GT(last, 0.3);
    EXPECT_LT(last, 0.5);
    EXPECT_TRUE(folderEntries(out).isEmpty());
}

TEST_F(ClipExport, ProgressRisesToTheWholeRange)
{
    const Segment s = segment(kT0, 250);
    std::atomic<bool> cancel {false};
    QList<double> shares;
    const Result r = LocalClipExport::exportClip({s}, kT0 + 100, kT0 + 9000, out + "/clip.mkv", cancel,
                                                 [&](double share) { shares << share; });
    ASSERT_EQ(r.status, 0);
    ASSERT_FALSE(shares.isEmpty());
    // Equal neighbours are allowed; only a step backwards fails.
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    // The last share need not be exactly 1, but it may not go above it.
    EXPECT_GT(shares.last(), 0.98);
    EXPECT_LE(shares.last(), 1.0);
}

// A full disk: the child may write 256 KiB per file, so the clip cannot be written.
TEST_F(ClipExport, FullDiskGivesStatus7AndNoTemporaryFile)
{
    // Written before the fork, so that neither the encoder nor the segment file falls under the
    // child's size limit.
    const Segment s = segment(kT0, 1000);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process. Ignored, it lets the write past the limit fail
        // with an error, which the export has to handle like a full disk.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {256 * 1024, 256 * 1024};
        // Applies to the child only, so the parent's test run can go on writing normally.
        setrlimit(RLIMIT_FSIZE, &limit);
        std::atomic<bool> cancel {false};
        const Result r = LocalClipExport::exportClip({s}, kT0 + 100, kT0 + 39000, out + "/clip.mkv", cancel);
        // Carries the status out as the exit code and skips destructors; otherwise the child would
        // clear the settings and remove the folders the parent still uses.
        _exit(r.status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Tells a normal exit from a death by signal, for which the exit code would mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_TRUE(folderEntries(out).isEmpty());
}

TEST_F(ClipExport, FileIoSeekRefusesBadArguments)
{
    QFile file(out + "/io.bin");
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(QByteArray(100, 'x'));
    LocalClipExport::FileIo io(file, false);
    // The rows share one file position, so their order matters: 5 from the current position gives
    // 15 only after the seek to 10. AVSEEK_SIZE asks for the length, 100 bytes. -200 from the end
    // would land at -100, and the largest offset added to 100 would overflow; both have to be
    // refused. AVSEEK_FORCE is a flag on top of the origin and must not spoil it.
    struct Row {
        int64_t offset;
        int whence;
        int64_t result;
    } rows[] = {
        {10, SEEK_SET, 10},
        {5, SEEK_CUR, 15},
        {-20, SEEK_END, 80},
        {0, AVSEEK_SIZE, 100},
        {-1, SEEK_SET, AVERROR(EINVAL)},
        {-200, SEEK_END, AVERROR(EINVAL)},
        {std::numeric_limits<int64_t>::max(), SEEK_END, AVERROR(EINVAL)},
        {0, 7, AVERROR(EINVAL)},
        {3, SEEK_SET | AVSEEK_FORCE, 3},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LocalClipExport::FileIo::seekFile(&io, row.offset, row.whence), row.result)
            << row.offset << " " << row.whence;
}

} // namespace

namespace {

TEST(ClipExportText, SuffixAndStatusTexts)
{
    // An existing .mkv suffix is kept in either case. Another suffix is not replaced: clip.mp4
    // becomes clip.mp4.mkv.
    struct Name {
        const char* chosen;
        const char* result;
    } names[] = {{"/a/clip", "/a/clip.mkv"}, {"/a/clip.MKV", "/a/clip.MKV"}, {"/a/clip.mkv", "/a/clip.mkv"},
                 {"/a/clip.mp4", "/a/clip.mp4.mkv"}};
    for (const Name& n : names)
        EXPECT_EQ(LocalClipExport::withClipSuffix(n.chosen), QString(n.result)) << n.chosen;

    // The saved text shows local time, so the expected 12:00 needs the Berlin zone; in UTC the
    // same moment is 10:00.
    vxtest::LocalZone zone("Europe/Berlin");
    Result saved {0, 1774778400123, true};
    EXPECT_EQ(LocalClipExport::statusText(saved),
              QString::fromUtf8("Clip saved. Actual start: 2026-03-29 12:00:00.123 · audio included."));
    saved.audio = false;
    EXPECT_TRUE(LocalClipExport::statusText(saved).endsWith("no recorded audio in the clip."));
    // For a status other than 0 the text tells only the outcome, so the start time and audio flag
    // given here do not appear.
    EXPECT_EQ(LocalClipExport::statusText({1, 0, false}), QString("Export cancelled. No clip was saved."));
    EXPECT_EQ(LocalClipExport::statusText({7, 0, false}),
              QString("Could not write the clip. Check free space and try exporting one segment."));
}

} // namespace
