// Local recording and playback end to end: two tiles on the RTSP test server's
// H.264 + G.711 stream recorded by the window's Record all over two rotations, the
// Local Playback window opened for the first tile's camera listing its three
// segments, a click on a row playing it into the preview, and an export across both
// joins that FFmpeg reads and decodes without a message.
#include "archive/local_recording_catalog.h"
#include "archive/local_recording_start_check.h"
#include "archive/local_recording_storage.h"
#include "archive/recording_env_archive.h"
#include "media/avi/avi_write.h"
#include "media/player/recording_env.h"
#include "media/player/video_player.h"
#include "tests/media/avi_probe.h"
#include "tests/ui/live/live_window_fixture.h"
#include "ui/archive/local_archive_playback.h"
#include "ui/archive/local_archive_preview.h"
#include "ui/archive/local_archive_ruler.h"
#include "ui/archive/local_archive_timeline.h"
#include "ui/archive/local_archive_window.h"
#include "ui/kit/prompt.h"
#include "ui/live/live_recording_controls.h"
#include "ui/live/recording_controls_timing.h"

#include "ui_LocalArchiveTimeline.h"

#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QThreadPool>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <atomic>

namespace {

using namespace vxtest;
using LocalRecordingCatalog::Segment;

constexpr int64_t GiB = 1024ll * 1024ll * 1024ll;

// The recorder's clock (the AVI writer's arrival times, which decide when a segment
// has reached its time limit) runs at twelve times the stream: 480 ms for each
// picture the first tile decoded. A segment then reaches the 30 s minimum after
// about 63 pictures and rotates at the next key picture (one every 25), so three
// segments take a few seconds. Segments stay below the 100 pictures the writer
// needs to measure a rate, so each file keeps the stream's 25 per second, and the
// start times stay the real UTC times the recorder reads. Once frozen, the clock
// stands still and no segment reaches its limit any more.
std::atomic<const CVideoPlayer*> g_clockPlayer {nullptr};
std::atomic<int64_t> g_frozenAt {-1};

uint32_t fastClockMs()
{
    const int64_t frozen = g_frozenAt.load();
    if (frozen >= 0)
        return uint32_t(frozen);
    const CVideoPlayer* player = g_clockPlayer.load();
    return player != nullptr ? uint32_t(player->decodedFrames() * 480) : 0u;
}

struct FastRecorderClock {
    explicit FastRecorderClock(const CVideoPlayer* player)
    {
        g_frozenAt.store(-1);
        g_clockPlayer.store(player);
        avi_set_clock(fastClockMs);
    }
    ~FastRecorderClock()
    {
        avi_set_clock(nullptr);
        g_clockPlayer.store(nullptr);
        g_frozenAt.store(-1);
    }
    void freeze() { g_frozenAt.store(int64_t(fastClockMs())); }
};

// The finished, indexed recordings of camera in folder, by start.
QList<Segment> finishedOf(const QString& folder, const QString& camera)
{
    QList<Segment> out;
    for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral("vxr-live-*.avi")}, QDir::Files)) {
        const Segment s = LocalRecordingCatalog::read(info);
        if (s.camera == camera)
            out << s;
    }
    std::sort(out.begin(), out.end(), [](const Segment& a, const Segment& b) { return a.startUtcMs < b.startUtcMs; });
    return out;
}

QPushButton* stripButton(OnvifClient* window, const QString& text)
{
    for (QPushButton* b : window->recordingControls()->recordingStrip()->findChildren<QPushButton*>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

TEST(LocalPlaybackEndToEnd, RecordAllOverTwoRotationsThenPlayAndExportAcrossTheJoins)
{
    VideoWidget::defaultTiming().recordingVolume = [](const QString& folder) {
        LocalRecordingStartCheck::Volume v = LocalRecordingStartCheck::readVolume(folder);
        v.freeBytes = 500 * GiB;
        v.totalBytes = 1000 * GiB;
        return v;
    };
    recordingControlsTiming() = RecordingControlsTiming();
    {
        LiveWindowFixture f;
        archive_register_recording_env();
        const QString root = f.env.app.folder("recordings");
        QSettings().setValue("recordPath", root);
        // Segments of the shortest time limit a local recording takes.
        RecordingEnv env = recording_env();
        env.recordTimeSeconds = [] { return 30; };
        recording_env_register(env);
        LocalRecordingStorage::savePolicy({true, 95});
        f.window->recordingControls()->setStoragePolicy({true, 95});
        const QString out = f.env.app.folder("clips");
        Prompt::setFileHandler([&](const FileRequest&) { return out + "/joined"; });

        f.wall()->setLayoutMode(4);
        ASSERT_TRUE(f.startServer());
        ONVIF_DEVICE_EX* lobby = f.addCamera({}, "h264-pcma");
        ONVIF_DEVICE_EX* gate = f.addCamera({}, "h264-pcma");
        ASSERT_NE(lobby, nullptr);
        ASSERT_NE(gate, nullptr);
        VideoWidget* first = f.play(0, lobby, f.token(lobby));
        VideoWidget* second = f.play(1, gate, f.token(gate));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(first->player(), nullptr);
        const QString key = first->diagnosis().cameraKey;
        const QString otherKey = second->diagnosis().cameraKey;
        ASSERT_EQ(key.size(), 64);
        ASSERT_NE(key, otherKey);

        FastRecorderClock clock(first->player());
        QMetaObject::invokeMethod(f.window->findChild<QTimer*>(QStringLiteral("mediaStatsTimer")), "timeout");
        QPushButton* recordAll = stripButton(f.window.get(), QStringLiteral("Record all"));
        QPushButton* stopRec = stripButton(f.window.get(), QStringLiteral("Stop REC"));
        ASSERT_NE(recordAll, nullptr);
        ASSERT_NE(stopRec, nullptr);
        ASSERT_TRUE(recordAll->isEnabled());
        recordAll->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return first->recording().inProgress() && second->recording().inProgress(); },
                                    kLiveWaitMs))
            << "the queue starts the second tile at its next step";

        const QString managed = LocalRecordingStorage::managedDirectory(root, false);
        ASSERT_FALSE(managed.isEmpty());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return finishedOf(managed, key).size() >= 2 && finishedOf(managed, otherKey).size() >= 2; },
            4 * kLiveWaitMs))
            << "two rotations on each tile";
        clock.freeze();
        // The third segment gets two seconds of pictures, then Stop REC closes it.
        const uint64_t decoded = first->player()->decodedFrames();
        ASSERT_TRUE(QTest::qWaitFor([&] { return first->player()->decodedFrames() >= decoded + 50; }, kLiveWaitMs));
        stopRec->click();
        EXPECT_FALSE(first->recording().inProgress());
        EXPECT_FALSE(second->recording().inProgress());
        EXPECT_EQ(first->diagnosis().state, LiveDiagnostics::StateLive) << "live video stays";
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return finishedOf(managed, key).size() >= 3 && finishedOf(managed, otherKey).size() >= 3 &&
                    QDir(managed).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty();
            },
            kLiveWaitMs));
        const QList<Segment> recorded = finishedOf(managed, key);
        ASSERT_EQ(recorded.size(), 3);
        EXPECT_EQ(finishedOf(managed, otherKey).size(), 3);
        for (int i = 0; i < 3; ++i) {
            // The G.711 track arrives in blocks of about a second: the short last
            // segment may hold none.
            if (i < 2) {
                EXPECT_TRUE(recorded[i].audio) << i;
            }
            if (i > 0) {
                const qint64 gap = recorded[i].startUtcMs - (recorded[i - 1].startUtcMs + recorded[i - 1].durationMs);
                // A segment's start is the wall clock at its first picture, its length
                // the stream's: on a loaded machine they part by some hundred ms. A lost
                // group of pictures or segment shows as seconds.
                EXPECT_LE(std::abs(gap), 1500) << "segment " << i << " continues the one before it";
            }
        }

        // The tile's Local Playback request opens the window on its camera.
        first->requestLocalPlayback();
        LocalArchiveTimeline* w = LocalArchiveWindow::current();
        ASSERT_NE(w, nullptr);
        w->ui->dateEdit->setDate(QDateTime::fromMSecsSinceEpoch(recorded[0].startUtcMs).date());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->scanning; }, kLiveWaitMs));
        EXPECT_EQ(w->ui->cameraCombo->currentData().toString(), key);
        ASSERT_EQ(w->ruler->segments.size(), 3);
        QTableWidget* table = w->ui->recordingsTable;
        ASSERT_EQ(table->rowCount(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(w->ruler->segments[i].path, recorded[i].path);
            EXPECT_EQ(table->item(i, 2)->text(),
                      recorded[i].audio ? QStringLiteral("Available") : QStringLiteral("No audio"));
        }

        // The file time of every frame the player shows, with the recording playing
        // when it arrived.
        struct Shown {
            int index;
            qint64 fileMs;
        };
        QList<Shown> shown;
        const QMetaObject::Connection watch = QObject::connect(
            w->playback->player->videoSink(), &QVideoSink::videoFrameChanged, w, [&](const QVideoFrame& f) {
                if (f.isValid())
                    shown.append({w->playback->currentIndex, f.startTime() / 1000});
            });
        // A click on the second row plays it: its pictures reach the preview.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(1, 0)).center());
        // The picture is taken when it arrives: the preview starts afresh when
        // playback moves on to the next recording.
        QImage frame;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                frame = w->playback->preview->image;
                return !frame.isNull();
            },
            kLiveWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->playback->currentWallMs > recorded[1].startUtcMs; }, kLiveWaitMs));
        EXPECT_LT(w->playback->currentWallMs, recorded[2].startUtcMs + recorded[2].durationMs);
        EXPECT_GT(frame.width(), 0);
        // Playback shows the file's last picture, in the record's last 40 ms slot (the
        // segments keep the stream's 25 per second), then goes on with the next file's
        // first picture, which follows its parameter sets' slots. The decoder may time
        // this stream's pictures one slot late (it allows for a reordered picture).
        const AviLayout next = read_avi(recorded[2].path.toStdString());
        ASSERT_TRUE(next.ok) << next.error;
        qint64 lead = 0;
        for (const AviIndexEntry& entry : next.index) {
            if (entry.code == "00dc" && (entry.flags & 0x10u))
                break;
            lead += entry.code == "00dc" ? 40 : 0;
        }
        // The step back in file time where the third recording takes over.
        int drop = -1;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (int k = 1; k < shown.size() && drop < 0; ++k)
                    drop = shown[k].index == 2 && shown[k].fileMs < shown[k - 1].fileMs ? k : -1;
                return drop > 0;
            },
            kLiveWaitMs))
            << w->ui->statusLabel->text().toStdString();
        EXPECT_GE(shown[drop - 1].fileMs, recorded[1].durationMs - 40) << "the second recording's last picture";
        EXPECT_LE(shown[drop - 1].fileMs, recorded[1].durationMs);
        EXPECT_GE(shown[drop].fileMs, lead) << "the third recording's first picture";
        EXPECT_LE(shown[drop].fileMs, lead + 40);
        saveShot(w, "local-playback-end-to-end");

        // All three segments as one clip, across both joins.
        const qint64 end = recorded[2].startUtcMs + recorded[2].durationMs;
        w->setRange(recorded[0].startUtcMs, end);
        ASSERT_EQ(w->exportSegments.size(), 3) << w->ui->statusLabel->text().toStdString();
        ASSERT_TRUE(w->ui->exportButton->isEnabled());
        w->ui->exportButton->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->exporting; }, kLiveWaitMs));
        EXPECT_TRUE(w->ui->statusLabel->text().startsWith(QStringLiteral("Clip saved.")))
            << w->ui->statusLabel->text().toStdString();
        const QString clip = out + "/joined.mkv";
        ASSERT_TRUE(QFileInfo::exists(clip));

        long recordedPictures = 0;
        for (const Segment& s : recorded) {
            const AviLayout avi = read_avi(s.path.toStdString());
            ASSERT_TRUE(avi.ok) << avi.error;
            recordedPictures += long(avi.avih[4]);
        }
        const Probe probe = ffprobe(clip.toStdString());
        ASSERT_TRUE(probe.ok);
        ASSERT_EQ(probe.streams.size(), 2u);
        EXPECT_EQ(probe.streams[0].codec, "h264");
        EXPECT_EQ(probe.streams[1].codec, "pcm_alaw");
        // Every recorded picture, each once: the range runs from the first record's
        // start to the last one's end, every file starts with a key picture, and each
        // join takes the next segment's first one.
        EXPECT_EQ(probe.streams[0].frames, recordedPictures);
        // The clip lasts the range; an audio block at its end may reach up to a second past it.
        const double span = double(end - recorded[0].startUtcMs) / 1000.0;
        EXPECT_GE(probe.duration_s, span - 0.2);
        EXPECT_LE(probe.duration_s, span + 1.2);
        std::string errors;
        EXPECT_EQ(ffmpeg_decode(clip.toStdString(), &errors), 0);
        EXPECT_EQ(errors, "") << "the clip decodes without a message";

        QObject::disconnect(watch);
        w->close();
        Prompt::setFileHandler(nullptr);
    }
    QThreadPool::globalInstance()->waitForDone();
    recording_env_register(recording_env_defaults());
    VideoWidget::defaultTiming() = VideoWidget::Timing();
    recordingControlsTiming() = RecordingControlsTiming();
}

} // namespace
