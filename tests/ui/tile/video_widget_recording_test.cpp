// Local recording of a live tile against the real RTSP test server, offscreen: the
// record button's states and tooltips, the REC badge in a grab, the status texts,
// the files written (checked with ffprobe and decoded by ffmpeg, both independent
// of the recorder), the start checks on made-up volumes, the plain recording of a
// preview tile, and motion recording with an injected cap and time unit.
#include "ui/tile/video_widget.h"

#include "ui/kit/prompt.h"
#include "ui/tile/float_widget.h"
#include "ui/tile/video_sub_widget.h"
#include "ui_FloatWidget.h"

#include "app/app_state.h"
#include "app/app_settings.h"
#include "app/device_data.h"
#include "app/motion_recording_tail.h"
#include "archive/local_recording_storage.h"
#include "archive/recording_env_archive.h"
#include "media/player/rtsp_player.h"
#include "tests/app/app_test_env.h"
#include "tests/common/peer_process.h"
#include "tests/media/avi_probe.h"
#include "tests/ui/players_drain.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QEnterEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace vxtest;

namespace {

// Upper bound for the condition waits: qWaitFor returns as soon as its condition holds, so a
// passing run rarely spends this long and a failing one gives up after 20 s.
constexpr int kWaitMs = 20000;
constexpr int64_t GiB = 1024ll * 1024ll * 1024ll;

using vxtest::drainPlayers;

// Plays a hover without a real pointer. The event carries the centre in tile, window and screen
// coordinates, and sendEvent delivers it before returning, so the caller can look at the toolbar
// right away. The event may live on the stack because sendEvent, unlike postEvent, takes no
// ownership.
void enter(VideoWidget* t)
{
    const QPoint centre = t->rect().center();
    QCursor::setPos(t->mapToGlobal(centre));
    QEnterEvent e(QPointF(centre), QPointF(t->mapTo(t->window(), centre)), QPointF(t->mapToGlobal(centre)));
    QApplication::sendEvent(t, &e);
}

// A volume reading: the real folder's existence, made-up sizes.
std::function<LocalRecordingStartCheck::Volume(const QString&)> madeUpVolume(int64_t freeBytes, int64_t totalBytes)
{
    // Captured by value, since the returned function outlives this call inside the tile's timing.
    return [freeBytes, totalBytes](const QString& folder) {
        // The real reading comes first and only the two sizes are replaced. A folder that does not
        // exist therefore still reads as missing, which the "missing folder" row of the start
        // checks depends on.
        LocalRecordingStartCheck::Volume v = LocalRecordingStartCheck::readVolume(folder);
        v.freeBytes = freeBytes;
        v.totalBytes = totalBytes;
        return v;
    };
}

// A live tile on the test server, recording into a private folder.
struct RecordingTile {
    // Declared first, so it is constructed before the other members and destroyed after them.
    AppTestEnv env;
    DeviceData store;
    PeerProcess server;
    std::unique_ptr<VideoWidget> tile;
    QString folder;
    QList<PromptRequest> prompts;

    RecordingTile()
    {
        // The global points into this object, so the fixture has to stay in place while it lives;
        // the destructor clears the pointer before the store goes.
        g_pDevData = &store;
        archive_register_recording_env();
        folder = env.folder("recordings");
        saveRecordPath(folder);
        // Prompts are collected and answered with Ok, so a test can count them and read their
        // texts. The handler captures this and must be removed before the fixture ends.
        Prompt::setHandler([this](const PromptRequest& r) {
            prompts << r;
            return QMessageBox::Ok;
        });
    }
    // The order matters: the tile goes first, while the server is still running, and then its
    // players are drained. The prompt handler and the device store stay in place until that is
    // done, so late work from a player still finds them.
    ~RecordingTile()
    {
        tile.reset();
        drainPlayers();
        Prompt::setHandler(nullptr);
        g_pDevData = nullptr;
    }
    // The defaults pass the start checks in both modes: 100 GiB free is far above the 512 MiB
    // minimum, and 900 of 1000 GiB used is 90 %, below the 95 % limit used with FIFO.
    VideoWidget::Timing timing(int64_t freeBytes = 100 * GiB, int64_t totalBytes = 1000 * GiB)
    {
        VideoWidget::Timing t;
        t.progressMs = 200;
        t.recordingVolume = madeUpVolume(freeBytes, totalBytes);
        return t;
    }
    // Brings up a tile and returns true once it could record. False means that the server did not
    // start or the stream was not live within kWaitMs, so callers assert on it. A server that
    // already runs is kept, and a custom timing is read during this call only.
    bool start(const QString& path = "/Profile_1", const VideoWidget::Timing* custom = nullptr, bool preview = false)
    {
        if (!server.running() && !server.start("rtsp_server.py", {}))
            return false;
        tile = std::make_unique<VideoWidget>();
        // Timing goes in before setMediaInfo opens the stream, so the injected values apply from
        // the start.
        tile->setTiming(custom ? *custom : timing());
        tile->resize(642, 302);
        tile->show();
        QApplication::processEvents();
        const QString uri = QString("rtsp://127.0.0.1:%1%2").arg(server.port()).arg(path);
        OnvifLiveStream s;
        s.uri = uri;
        s.endpointAddress = "urn:uuid:recording-test";
        s.videoSourceToken = "VS_1";
        s.profileToken = "Profile_1";
        // Marked before setMediaInfo, so the tile is already a preview when its stream opens.
        if (preview)
            tile->setInspectionPreview();
        tile->setMediaInfo({.address = uri, .host = "127.0.0.1", .port = server.port(), .stream = s});
        // A playing picture alone is not enough: the diagnosis must say live and the player must
        // accept a recording, or a click straight after start() could be refused for reasons the
        // test is not about. The player pointer is tested before it is used, as it may still be
        // null here.
        const bool live = QTest::qWaitFor([&] {
            return tile->playingFlag() == 1 && tile->diagnosis().state == LiveDiagnostics::StateLive
                && tile->player() && tile->player()->canStartRecording();
        }, kWaitMs);
        // The toolbar the tests read, made as a hover makes it: whether the pointer
        // happens to lie over the offscreen tile must not matter.
        if (live)
            tile->ensureFloatWidget();
        return live;
    }
    // Needs an existing toolbar, as it goes through floatWidget() unchecked; recordState() tests
    // for that first.
    QPushButton* recordButton() { return tile->floatWidget()->form()->btnRecord; }
    // The toolbar's record state; -1 while the tile has not made its toolbar yet.
    int recordState()
    {
        // The states as the tests see them: 0 is idle, 1 is requested but waiting for the first
        // video write, 2 is recording.
        return tile->floatWidget() != nullptr ? recordButton()->property("recordingControlState").toInt() : -1;
    }
    bool waitRecording()
    {
        // Asks both the recorder and the button, so that a test which goes on to read tooltips or
        // the badge does not run ahead of the toolbar.
        return QTest::qWaitFor([&] { return tile->recording().isRecordingLocally() && recordState() == 2; }, kWaitMs);
    }
};

// ffprobe's view of a file: codec, size, frames counted, duration and rate.
struct Probe {
    // The empty and zero defaults stand for "not read": a probe that failed then misses the codec
    // and frame expectations instead of passing them.
    QString codec;
    int width = 0;
    int height = 0;
    int frames = 0;
    double seconds = 0;
    double rate = 0;
};

// Counts frames by reading the stream through, not from the header, so a header that promises more
// than the file holds is noticed. If ffprobe cannot start or takes over a minute, the result is an
// empty Probe.
Probe probe(const QString& path)
{
    QProcess p;
    p.start("/usr/bin/ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
        "stream=codec_name,width,height,nb_read_frames,avg_frame_rate:format=duration", "-of", "json", path});
    Probe out;
    if (!p.waitForFinished(60000))
        return out;
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    const QJsonObject stream = root.value("streams").toArray().at(0).toObject();
    out.codec = stream.value("codec_name").toString();
    out.width = stream.value("width").toInt();
    out.height = stream.value("height").toInt();
    // ffprobe writes the frame count and the duration as JSON strings, hence toString() before the
    // conversion; toInt() on the value itself would give 0. Width and height are plain numbers.
    out.frames = stream.value("nb_read_frames").toString().toInt();
    out.seconds = root.value("format").toObject().value("duration").toString().toDouble();
    // The rate arrives as a fraction: "25/1" becomes 25. With "0/0" the divisor test leaves the
    // rate at 0, which expectPlayableFile takes as unknown.
    const QStringList rate = stream.value("avg_frame_rate").toString().split('/');
    if (rate.size() == 2 && rate[1].toDouble() > 0)
        out.rate = rate[0].toDouble() / rate[1].toDouble();
    return out;
}

// ffmpeg decodes the whole file; its only messages are those of the parameter-set
// chunks the AVI layout keeps on their own (see avi_probe.h).
QString decodeErrors(const QString& path)
{
    // An empty result means a good decode. The exit status is added to the messages, so a decoder
    // that fails silently still gives a non-empty text.
    std::string errors;
    const int status = ffmpeg_decode(path.toStdString(), &errors);
    return QString::fromStdString(decode_errors_beyond_parameter_sets(errors))
        + (status != 0 ? QStringLiteral("exit status %1").arg(status) : QString());
}

// Checks a recording from outside the recorder. For example, a file of 2.4 s at 25 frames a second
// should hold 60 frames: 58 to 62 pass, 63 fails. The size is fixed at 640x360, so this suits
// recordings of the /Profile_1 stream.
void expectPlayableFile(const QString& path)
{
    const Probe info = probe(path);
    EXPECT_EQ(info.codec, "h264") << path.toStdString();
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 360);
    EXPECT_GE(info.frames, 25) << "at least a second of video";
    // The frames agree with the time the file covers, within two.
    if (info.rate > 0) {
        EXPECT_NEAR(info.frames, info.seconds * info.rate, 2.0) << path.toStdString();
    }
    const QString errors = decodeErrors(path);
    EXPECT_TRUE(errors.isEmpty()) << path.toStdString() << ": " << errors.toStdString();
}

// Waits until the player decoded `frames` more pictures while recording: the
// stream's own progress, never the wall clock.
bool waitFramesDecoded(VideoWidget* tile, int64_t frames)
{
    // The player is remembered, because a reopened stream may bring a new one with its own count.
    // The comparison comes first in the condition, so the old pointer is not followed once the
    // tile has another player; the wait then runs out and returns false.
    CVideoPlayer* player = tile->player();
    if (player == nullptr)
        return false;
    const uint64_t start = player->decodedFrames();
    return QTest::qWaitFor([&] { return tile->player() == player && player->decodedFrames() >= start + frames; },
        kWaitMs);
}

// Walks one recording from idle to a finished file, once in the plain folder and once in the FIFO
// layout.
TEST(VideoWidgetRecording, ToolbarRecordsIntoTheFolder)
{
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO on" : "FIFO off");
        // A new fixture for each mode, so the file counts below see a single recording.
        RecordingTile r;
        QSettings().setValue("localArchive/fifo", fifo);
        ASSERT_TRUE(r.start());
        enter(r.tile.get());
        ASSERT_NE(r.tile->floatWidget(), nullptr);
        EXPECT_EQ(r.recordState(), 0);
        EXPECT_EQ(r.recordButton()->toolTip(), "Start local recording");
        EXPECT_TRUE(r.recordButton()->isEnabled());
        EXPECT_EQ(r.tile->recording().status(), "Ready");
        EXPECT_TRUE(r.tile->recording().canStartNow());

        // The state is read straight after the click, without running the event loop, which is why
        // the waiting state 1 can be seen before the first video write turns it into 2.
        r.recordButton()->click();
        EXPECT_TRUE(r.prompts.isEmpty());
        EXPECT_EQ(r.recordState(), 1);
        EXPECT_EQ(r.recordButton()->toolTip(), "Waiting for video. Click to stop local recording.");
        EXPECT_EQ(r.tile->recording().status(), "Starting — waiting for first video write");
        EXPECT_TRUE(r.tile->recording().inProgress());
        ASSERT_TRUE(r.waitRecording());
        EXPECT_EQ(r.recordButton()->toolTip(), "Stop local recording");
        EXPECT_EQ(r.tile->recording().status(), "Recording");
        EXPECT_FALSE(r.tile->recording().isAutomatic());

        // The REC badge in a grab of the surface: its dark red box at the top right.
        auto* badge = r.tile->surface()->findChild<QWidget*>("localRecordingBadge");
        ASSERT_NE(badge, nullptr);
        ASSERT_TRUE(badge->isVisible());
        const QImage grab = r.tile->surface()->grab().toImage();
        const QRect box = badge->geometry();
        // The sample lies just inside the top right corner of the badge. The badge's geometry is
        // used directly as image coordinates, which holds while it sits directly on the surface
        // and the grab is unscaled.
        EXPECT_EQ(QColor(grab.pixel(box.right() - 2, box.top() + 1)), QColor(64, 21, 28));
        EXPECT_GT(box.center().x(), grab.width() / 2);

        // With FIFO on, recordings go into the managed subfolder and not into the chosen folder
        // itself.
        const QString written = fifo ? r.folder + "/" + LocalRecordingStorage::managedFolderName : r.folder;
        // Sixty decoded pictures leave a margin over the 25 frames that expectPlayableFile
        // demands.
        ASSERT_TRUE(waitFramesDecoded(r.tile.get(), 60));

        // The files are opened below without a further wait, so stopping has to close the
        // recording before the click returns.
        r.recordButton()->click();
        EXPECT_EQ(r.recordState(), 0);
        EXPECT_EQ(r.recordButton()->toolTip(), "Start local recording");
        EXPECT_FALSE(badge->isVisible());
        EXPECT_EQ(r.tile->recording().status(), "Ready");
        EXPECT_TRUE(r.tile->recording().stoppedByUser());
        EXPECT_FALSE(r.tile->recording().inProgress());

        // The full key has 64 characters; its first eight go into the plain file name and into the
        // fallback channel name.
        const QString key = r.tile->recording().cameraKey();
        EXPECT_EQ(key, r.tile->diagnosis().cameraKey);
        EXPECT_EQ(key.size(), 64);
        if (!fifo) {
            const QStringList files = QDir(r.folder).entryList({"*.avi"}, QDir::Files);
            ASSERT_EQ(files.size(), 1);
            EXPECT_TRUE(files[0].startsWith("cam-" + key.left(8) + "-")) << files[0].toStdString();
            expectPlayableFile(r.folder + "/" + files[0]);
        } else {
            const QStringList files = QDir(written).entryList({"*.avi"}, QDir::Files);
            ASSERT_EQ(files.size(), 1);
            // A leftover .part file would mean that the recording was not brought to its final
            // name.
            EXPECT_TRUE(QDir(written).entryList({"*.part"}, QDir::Files).isEmpty());
            expectPlayableFile(written + "/" + files[0]);
            // The index sits beside the video and adds its suffix to the whole name, .avi
            // included.
            QFile index(written + "/" + files[0] + ".vxr-index.json");
            ASSERT_TRUE(index.open(QIODevice::ReadOnly));
            const QByteArray text = index.readAll();
            EXPECT_TRUE(text.contains(key.toUtf8())) << text.toStdString();
            // No channel caption: the name comes from the key.
            EXPECT_TRUE(text.contains(("Direct source " + key.left(8)).toUtf8())) << text.toStdString();
        }
    }
}

// Each row breaks one condition. 500 MiB is under the 512 MiB minimum; 49 GiB free of 1000 means
// 95.1 % used, just over 95; a total of 0 allows no percentage and must be refused despite 10 GiB
// free. The missing folder gets plenty of space, so that space cannot be the cause.
TEST(VideoWidgetRecording, StartChecksRefuseWithTheirTexts)
{
    const struct {
        const char* name;
        bool fifo;
        int64_t freeBytes;
        int64_t totalBytes;
        bool missingFolder;
        const char* text;
    } rows[] = {
        {"FIFO off, 500 MiB free", false, 500ll << 20, 10 * GiB, false,
            "Not enough disk space to start recording (minimum 512 MiB free)."},
        {"negative free", false, -1, 10 * GiB, false,
            "Not enough disk space to start recording (minimum 512 MiB free)."},
        {"FIFO 95, 1000 GiB, 49 GiB free", true, 49 * GiB, 1000 * GiB, false,
            "Disk usage is above the recording limit. Check FIFO and free space in Recordings."},
        {"FIFO, total 0", true, 10 * GiB, 0, false,
            "Disk usage is above the recording limit. Check FIFO and free space in Recordings."},
        {"missing folder", false, 100 * GiB, 1000 * GiB, true,
            "Recording folder unavailable. Check the folder in System settings."},
    };
    // One live tile serves all rows, which works because a refused start leaves nothing running.
    RecordingTile r;
    ASSERT_TRUE(r.start());
    enter(r.tile.get());
    for (const auto& c : rows) {
        SCOPED_TRACE(c.name);
        r.prompts.clear();
        QSettings().setValue("localArchive/fifo", c.fifo);
        saveRecordPath(c.missingFolder ? r.folder + "/gone" : r.folder);
        VideoWidget::Timing t = r.timing(c.freeBytes, c.totalBytes);
        // Replaced on the running tile: the start check has to use the reading in force at the
        // click.
        r.tile->setTiming(t);
        r.recordButton()->click();
        ASSERT_EQ(r.prompts.size(), 1);
        EXPECT_EQ(r.prompts[0].icon, QMessageBox::Warning);
        EXPECT_EQ(r.prompts[0].title, "Local recordings");
        EXPECT_EQ(r.prompts[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(r.tile->recording().status(), QString::fromUtf8(c.text));
        EXPECT_TRUE(r.tile->recording().hasError());
        EXPECT_FALSE(r.tile->recording().inProgress());
        EXPECT_EQ(r.recordState(), 0);
    }
    // A start that passes clears the error text.
    QSettings().setValue("localArchive/fifo", false);
    // The last row left the path on the missing folder, so it is put back before the start that
    // must pass.
    saveRecordPath(r.folder);
    r.tile->setTiming(r.timing());
    // The second argument marks the start as automatic; without it a start counts as made by the
    // user.
    EXPECT_TRUE(r.tile->recording().setLocal(true, true));
    EXPECT_FALSE(r.tile->recording().hasError());
    EXPECT_TRUE(r.tile->recording().isAutomatic());
    EXPECT_TRUE(r.tile->recording().setLocal(false));
}

// On a fresh install no recording folder is set and the default one beside the
// executable does not exist yet: the first recording makes it, in both modes.
TEST(VideoWidgetRecording, FirstRecordingMakesTheDefaultFolder)
{
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO on" : "FIFO off");
        RecordingTile r;
        const QString app = r.env.folder(fifo ? "app-fifo" : "app");
        setApplicationFolder(app);
        // The fixture's constructor stored a folder, which would hide the default one; removing
        // the key restores the fresh state.
        QSettings().remove("recordPath");
        QSettings().setValue("localArchive/fifo", fifo);
        ASSERT_TRUE(r.start());
        // Still absent with the stream live, which shows that the recording start makes the folder
        // and not the opening of the tile.
        ASSERT_FALSE(QFileInfo::exists(app + "/record"));
        EXPECT_TRUE(r.tile->recording().setLocal(true));
        EXPECT_TRUE(r.prompts.isEmpty());
        EXPECT_FALSE(r.tile->recording().hasError()) << r.tile->recording().status().toStdString();
        EXPECT_TRUE(QFileInfo(app + "/record").isDir());
        ASSERT_TRUE(r.waitRecording());
        EXPECT_TRUE(r.tile->recording().setLocal(false));
    }
}

// Shows who owns a running recording after a hand-over: each row starts one, lets act change its
// owner, then calls stopAutomatic() and looks at what is left. Automatic recordings end there,
// while manual and motion ones go on.
TEST(VideoWidgetRecording, HandOverTable)
{
    RecordingTile r;
    ASSERT_TRUE(r.start());
    const QString key = r.tile->workspaceChannel().key();
    QSettings().setValue("liveWorkspace/v1/motionRecordingTailSeconds/" + LiveDiagnostics::cameraKey(key), 3);
    const struct {
        const char* name;
        bool automatic; // started by the automatic recording, else by motion
        std::function<void(VideoWidget&)> act;
        bool recording; // still recording after recording().stopAutomatic()
        bool motionManaged;
    } rows[] = {
        {"automatic, stop-auto stops", true, [](VideoWidget&) {}, false, false},
        {"adopted as manual survives stop-auto", true, [](VideoWidget& t) { t.recording().adopt(false); }, true,
            false},
        {"motion adopted as automatic is stopped", false, [](VideoWidget& t) { t.recording().adopt(true); }, false,
            false},
        {"motion, stop-auto leaves it", false, [](VideoWidget&) {}, true, true},
        {"motion kept goes on unmanaged", false, [](VideoWidget& t) { t.recording().keepMotion(); }, true, false},
    };
    for (const auto& c : rows) {
        SCOPED_TRACE(c.name);
        if (c.automatic) {
            ASSERT_TRUE(r.tile->recording().setLocal(true, true));
        } else {
            // Arming comes first, since a motion report on an unarmed tile starts nothing.
            r.tile->recording().setMotionEnabled(true);
            ASSERT_TRUE(r.tile->recording().motionEnabled());
            r.tile->recording().observeMotion(true, true);
            ASSERT_TRUE(r.tile->recording().motionRunning());
        }
        c.act(*r.tile);
        r.tile->recording().stopAutomatic();
        EXPECT_EQ(r.tile->recording().inProgress(), c.recording);
        EXPECT_EQ(r.tile->recording().motionRunning(), c.motionManaged);
        // The motion timer belongs to managed recordings; one that was adopted or kept must lose
        // it, or the cap would still end it.
        EXPECT_EQ(r.tile->recording().motionTimerIntervalMs() > 0, c.motionManaged);
        // Clears the way for the next row. Motion was not reported off, and a stop by hand during
        // motion blocks a restart, so disarming and arming again has to lift that block for the
        // next motion row to start.
        r.tile->recording().setLocal(false);
        r.tile->recording().setMotionEnabled(false);
        EXPECT_FALSE(r.tile->recording().inProgress());
    }
}

// Motion recording with a 1500 ms cap and 100 ms seconds.
TEST(VideoWidgetRecording, MotionRecording)
{
    RecordingTile r;
    VideoWidget::Timing t = r.timing();
    // Short values keep the test quick and still distinct: a tail of 5 s lasts 500 ms, one of 12 s
    // lasts 1200 ms, and both stay under the 1500 ms cap, so the interval tells which one is
    // running.
    t.motionCapMs = 1500;
    t.motionTailUnitMs = 100;
    ASSERT_TRUE(r.start("/Profile_1", &t));
    VideoWidget& tile = *r.tile;
    const QString tailKey =
        "liveWorkspace/v1/motionRecordingTailSeconds/" + LiveDiagnostics::cameraKey(tile.workspaceChannel().key());

    // Not armed: motion does nothing.
    tile.recording().observeMotion(true, true);
    EXPECT_FALSE(tile.recording().inProgress());
    // Motion is reported off before arming, so the armed tile does not begin in the middle of a
    // motion.
    tile.recording().observeMotion(false, true);
    tile.recording().setMotionEnabled(true);
    ASSERT_TRUE(tile.recording().motionEnabled());
    EXPECT_EQ(tile.recording().status(), "Ready — record on motion");

    // A start that is not allowed does not record.
    tile.recording().observeMotion(true, false);
    // The second argument of observeMotion says whether a start is allowed; here motion is on but
    // the start is not.
    EXPECT_FALSE(tile.recording().inProgress());
    tile.recording().observeMotion(false, false);

    // The time after motion as stored: 0 stops at once, 500 and text mean 5 s.
    const struct {
        QVariant stored;
        int timerMs; // 0: stopped at once
    } tails[] = {{0, 0}, {500, 500}, {QStringLiteral("soon"), 500}, {12, 1200}};
    for (const auto& c : tails) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        // Changed between rounds on the same tile, so the stored value must be read anew for each
        // motion.
        QSettings().setValue(tailKey, c.stored);
        tile.recording().observeMotion(true, true);
        ASSERT_TRUE(tile.recording().motionRunning());
        // While motion lasts, the timer holds the cap. The end of motion sets it to the tail, and
        // new motion sets it back to the full cap.
        EXPECT_EQ(tile.recording().motionTimerIntervalMs(), 1500);
        tile.recording().observeMotion(false, true);
        if (c.timerMs == 0) {
            EXPECT_FALSE(tile.recording().motionRunning());
            EXPECT_FALSE(tile.recording().inProgress());
        } else {
            EXPECT_TRUE(tile.recording().motionTailArmed());
            EXPECT_EQ(tile.recording().motionTimerIntervalMs(), c.timerMs);
            // Motion again before the tail ends keeps the recording.
            tile.recording().observeMotion(true, true);
            EXPECT_FALSE(tile.recording().motionTailArmed());
            EXPECT_EQ(tile.recording().motionTimerIntervalMs(), 1500);
            tile.recording().observeMotion(false, true);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !tile.recording().inProgress(); }, kWaitMs));
            EXPECT_FALSE(tile.recording().motionRunning());
        }
    }

    // One motion-on report and nothing after: the cap ends the recording.
    tile.recording().observeMotion(true, true);
    ASSERT_TRUE(tile.recording().motionRunning());
    // No off report follows, so nothing but the 1500 ms cap can end this recording.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tile.recording().inProgress(); }, kWaitMs));
    EXPECT_FALSE(tile.recording().motionRunning());

    // Stopped by hand while motion continues: no restart until motion ends.
    tile.recording().observeMotion(false, true);
    // The capped motion was still reported on, so the off report above closes it and this one
    // counts as new motion.
    tile.recording().observeMotion(true, true);
    ASSERT_TRUE(tile.recording().motionRunning());
    // The same call as a stop from the user: besides ending the recording it blocks a restart,
    // otherwise the next report of the ongoing motion would start it again at once.
    EXPECT_TRUE(tile.recording().setLocal(false));
    EXPECT_TRUE(tile.recording().motionRestartBlocked());
    tile.recording().observeMotion(true, true);
    EXPECT_FALSE(tile.recording().inProgress());
    // The off report lifts the block, and the next on report may record again.
    tile.recording().observeMotion(false, true);
    EXPECT_FALSE(tile.recording().motionRestartBlocked());
    tile.recording().observeMotion(true, true);
    EXPECT_TRUE(tile.recording().motionRunning());

    // Disarming ends a running motion recording.
    tile.recording().setMotionEnabled(false);
    EXPECT_FALSE(tile.recording().motionEnabled());
    EXPECT_FALSE(tile.recording().motionRunning());
    EXPECT_FALSE(tile.recording().inProgress());
    // An interval of -1 means that no motion timer is running.
    EXPECT_EQ(tile.recording().motionTimerIntervalMs(), -1);
}

// An inspection preview records plainly (as replay and remote tiles do): a
// decodable file named after the host.
TEST(VideoWidgetRecording, PlainRecordingOfAPreviewTile)
{
    // Passing nullptr keeps the fixture's default timing; the last argument makes the tile a
    // preview.
    RecordingTile r;
    ASSERT_TRUE(r.start("/h264", nullptr, true));
    EXPECT_TRUE(r.tile->openState().inspectionPreview);
    // A preview has no toolbar: the record button's slot directly.
    EXPECT_FALSE(r.tile->recording().setLocal(true)) << "no local recording on a preview";
    // The slot toggles: this call starts the plain recording and the second one, below, stops it.
    // It is reached although setLocal(true) has just been refused.
    r.tile->slotRecord();
    EXPECT_TRUE(r.tile->player()->isRecording());
    EXPECT_TRUE(r.tile->recording().inProgress());
    EXPECT_TRUE(r.tile->recording().isRequested());
    ASSERT_TRUE(waitFramesDecoded(r.tile.get(), 60));
    r.tile->slotRecord();
    EXPECT_FALSE(r.tile->recording().inProgress());
    EXPECT_FALSE(r.tile->recording().isRequested());
    // Read right after the stop, so the file must be complete by then. Plain recordings land in
    // the same folder but are named after the host, without a camera key.
    const QStringList files = QDir(r.folder).entryList({"*.avi"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith("127.0.0.1_")) << files[0].toStdString();
    const Probe info = probe(r.folder + "/" + files[0]);
    EXPECT_EQ(info.codec, "h264");
    EXPECT_GE(info.frames, 10);
    const QString errors = decodeErrors(r.folder + "/" + files[0]);
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
}

} // namespace
