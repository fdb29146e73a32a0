// The recording replay window playing on its own tile: the simulator hands out
// addresses of the RTSP test server's replay mounts; the server's request log
// shows the replay PLAY with its clock Range, and the tile shows the mount's
// picture. With VX_SHOT_DIR set the window is saved there as PNG.
#include "ui/recordings/recording_replay.h"

#include "media/player/video_player.h"
#include "onvif/device_state/onvif_device_reads.h"
#include "tests/common/peer_process.h"
#include "tests/ui/config/config_sim_env.h"
#include "ui/kit/device_call.h"
#include "ui/recordings/replay_video_widget.h"
#include "ui/tile/float_widget.h"
#include "ui/tile/progress_seek.h"
#include "ui/tile/video_widget.h"
#include "ui_FloatWidget.h"

#include <QDateTimeEdit>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <set>
#include <sstream>

namespace {

void saveShot(QWidget& widget, const char* name)
{
    const char* dir = getenv("VX_SHOT_DIR");
    if (dir == nullptr || dir[0] == '\0')
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    widget.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/replay-%1.png").arg(QLatin1String(name)));
}

// Distinct colours among a grid of the picture's pixels: a test pattern has
// many, an empty tile one or two.
int colours(const QImage& image)
{
    QSet<QRgb> seen;
    for (int y = image.height() / 8; y < image.height(); y += image.height() / 8)
        for (int x = image.width() / 16; x < image.width(); x += image.width() / 16)
            seen.insert(image.pixel(x, y) & 0xf0f0f0);
    return int(seen.size());
}

std::vector<std::string> playLines(const std::string& log)
{
    std::vector<std::string> out;
    std::istringstream in(vxtest::read_file(log));
    std::string line;
    while (std::getline(in, line))
        if (line.find("\"method\": \"PLAY\"") != std::string::npos)
            out.push_back(line);
    return out;
}

TEST(RecordingReplayPlay, TheTileShowsTheRecordingAndANewRangeMovesItsSession)
{
    setenv("TZ", "UTC", 1);
    tzset();
    vxtest::TempDir dir;
    const std::string log = dir.file("rtsp.jsonl");
    vxtest::PeerProcess server;
    ASSERT_TRUE(server.start("rtsp_server.py", {"--replay", "--log", log}));
    vxtest::ConfigSimEnv sim;
    ASSERT_TRUE(sim.start({"--with", "recording,search,replay", "--replay-url",
        "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/replay/{recording}"}));
    ASSERT_TRUE(GetCapabilities(&sim.device->onvif_device));
    ReplayTiming timing;
    timing.lanPollMs = 20;
    RecordingReplay dialog(&sim.device->onvif_device, sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags(), timing);
    dialog.resize(1120, 780);
    dialog.show();
    auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("tableRecordings"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.jobRunning() && table->rowCount() > 0; }, 30000));
    saveShot(dialog, "loaded");
    ASSERT_EQ(table->item(0, 8)->text(), QStringLiteral("Recording_1"));

    dialog.slotPlaySelectedRange();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.handed().count == 1; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return colours(dialog.tile()->grab().toImage()) >= 5; }, 60000));
    saveShot(dialog, "playing");
    ASSERT_TRUE(QTest::qWaitFor([&] { return playLines(log).size() == 1; }, 30000));
    const std::string first = playLines(log)[0];
    EXPECT_NE(first.find("\"require\": \"onvif-replay\""), std::string::npos) << first;
    EXPECT_NE(first.find("\"range\": \"clock="), std::string::npos) << first;
    // The login went along: the replay host is the device's own.
    EXPECT_EQ(dialog.handed().user, QStringLiteral("admin"));

    // Another range on the same recording: one PLAY on the same session, Immediate.
    auto* from = dialog.findChild<QDateTimeEdit*>(QStringLiteral("dtFrom"));
    from->setDateTime(from->dateTime().addSecs(-600));
    dialog.slotPlaySelectedRange();
    ASSERT_TRUE(QTest::qWaitFor([&] { return playLines(log).size() == 2; }, 30000));
    const std::string moved = playLines(log)[1];
    EXPECT_NE(moved.find("\"immediate\": \"yes\""), std::string::npos) << moved;
    EXPECT_EQ(vxtest::json_string_field(moved, "session_id"), vxtest::json_string_field(first, "session_id"));
    // The same range again keeps playing: nothing is sent.
    dialog.slotPlaySelectedRange();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.handed().count == 3; }, 30000));
    QTest::qWait(300);
    EXPECT_EQ(playLines(log).size(), 2u);
    dialog.tile()->closeVideo();
}

// "clock=" text of a time: 20261214T100000Z.
std::string clockText(qint64 t)
{
    char buf[32];
    const time_t tt = static_cast<time_t>(t);
    struct tm utc;
    gmtime_r(&tt, &utc);
    strftime(buf, sizeof(buf), "%Y%m%dT%H%M%SZ", &utc);
    return buf;
}

// The RTSP test server's replay mounts on host (with the login admin/admin when
// auth is given), the simulator handing out their addresses, and the window.
struct ReplayRig {
    bool start(const std::string& host, const std::string& auth)
    {
        setenv("TZ", "UTC", 1);
        tzset();
        log = dir.file("rtsp.jsonl");
        std::vector<std::string> args = {"--replay", "--log", log, "--address", host};
        if (!auth.empty())
            args.insert(args.end(), {"--auth", auth, "--user", "admin", "--password", "admin"});
        if (!server.start("rtsp_server.py", args))
            return false;
        if (!sim.start({"--with", "recording,search,replay", "--replay-url",
                "rtsp://" + host + ":" + std::to_string(server.port()) + "/replay/{recording}"}))
            return false;
        if (!GetCapabilities(&sim.device->onvif_device))
            return false;
        ReplayTiming timing;
        timing.lanPollMs = 20;
        dialog = std::make_unique<RecordingReplay>(&sim.device->onvif_device, sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags(),
            timing);
        dialog->resize(1120, 780);
        dialog->show();
        auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("tableRecordings"));
        return QTest::qWaitFor([&] { return !dialog->jobRunning() && table->rowCount() > 0; }, 30000);
    }
    // Every request line of the server's log.
    std::vector<std::string> requests() const
    {
        std::vector<std::string> out;
        std::istringstream in(vxtest::read_file(log));
        std::string line;
        while (std::getline(in, line))
            if (line.find("\"event\": \"request\"") != std::string::npos)
                out.push_back(line);
        return out;
    }
    ~ReplayRig()
    {
        if (dialog)
            dialog->tile()->closeVideo();
    }

    vxtest::TempDir dir;
    std::string log;
    vxtest::PeerProcess server;
    vxtest::ConfigSimEnv sim;
    std::unique_ptr<RecordingReplay> dialog;
};

// The tile's own figures: its elapsed time in seconds (the toolbar's label) and
// its progress slider, as its progress tick sets them now.
struct TileFigures {
    int seconds = -1;
    int percent = -1;
};

TileFigures figures(VideoWidget& tile)
{
    tile.ensureFloatWidget();
    tile.slotProgress();
    TileFigures out;
    const QStringList parts = tile.floatWidget()->form()->labElapse->text().split(QLatin1Char(':'));
    out.seconds = 0;
    for (const QString& part : parts)
        out.seconds = out.seconds * 60 + part.toInt();
    out.percent = tile.floatWidget()->form()->sliderProgress->value();
    return out;
}

// The replay mounts send 25 pictures a second of stream time.
constexpr int kFramesPerSecond = 25;

// The tile's pictures count: the stream's own time, read from the player.
uint64_t frames(VideoWidget& tile)
{
    return tile.player() != nullptr ? tile.player()->decodedFrames() : 0;
}

std::vector<std::string> methodLines(const ReplayRig& rig, const std::string& method)
{
    std::vector<std::string> out;
    for (const std::string& line : rig.requests())
        if (vxtest::json_string_field(line, "method") == method)
            out.push_back(line);
    return out;
}

// Plays the first recording's 300 s range and waits for its picture, with the
// tile's per-player picture count on.
bool playFirstRange(ReplayRig& rig)
{
    RecordingReplay& dialog = *rig.dialog;
    dialog.slotPlaySelectedRange();
    if (!QTest::qWaitFor([&] { return dialog.handed().count == 1 && dialog.tile()->player() != nullptr; }, 30000))
        return false;
    dialog.tile()->player()->setPlayerStatistics(true);
    return QTest::qWaitFor([&] { return colours(dialog.tile()->grab().toImage()) >= 5; }, 60000)
        && QTest::qWaitFor([&] { return playLines(rig.log).size() == 1; }, 30000);
}

// The tile's elapsed time and progress count the range from its start by the
// stream's own pictures, stay put while paused and go on from there on Play.
TEST(RecordingReplayPlay, TheTileCountsTheRangeAndAPauseKeepsItsPlace)
{
    ReplayRig rig;
    ASSERT_TRUE(rig.start("127.0.0.1", ""));
    ASSERT_TRUE(playFirstRange(rig));
    VideoWidget& tile = *rig.dialog->tile();
    ASSERT_EQ(rig.dialog->handed().to - rig.dialog->handed().from, 300);

    // Playing: the elapsed time moves as the pictures do (25 a second), give or
    // take the pictures still on their way and the label's whole seconds.
    const TileFigures before = figures(tile);
    const uint64_t framesBefore = frames(tile);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames(tile) >= framesBefore + 6 * kFramesPerSecond; }, 60000));
    const TileFigures playing = figures(tile);
    const int streamSeconds = int((frames(tile) - framesBefore) / kFramesPerSecond);
    EXPECT_NEAR(playing.seconds - before.seconds, streamSeconds, 2) << before.seconds << " " << playing.seconds;
    EXPECT_LT(playing.seconds, 150);
    EXPECT_EQ(playing.percent, playing.seconds * 100 / 300);

    // Paused: once no more pictures come, the figures stay where they are.
    tile.slotPause();
    ASSERT_TRUE(tile.isPaused());
    ASSERT_TRUE(QTest::qWaitFor([&] { return methodLines(rig, "PAUSE").size() == 1; }, 30000));
    bool quiet = false;
    for (int i = 0; i < 60 && !quiet; i++) {
        const uint64_t seen = frames(tile);
        QTest::qWait(500);
        quiet = frames(tile) == seen;
    }
    ASSERT_TRUE(quiet);
    const TileFigures paused = figures(tile);
    EXPECT_GE(paused.seconds, playing.seconds);
    QTest::qWait(1500);
    EXPECT_EQ(figures(tile).seconds, paused.seconds);
    EXPECT_EQ(figures(tile).percent, paused.percent);

    // Play: the session goes on (PLAY without a Range) and so do the figures, from
    // where the pause left them.
    tile.slotPause();
    ASSERT_FALSE(tile.isPaused());
    ASSERT_TRUE(QTest::qWaitFor([&] { return playLines(rig.log).size() == 2; }, 30000));
    EXPECT_EQ(vxtest::json_string_field(playLines(rig.log)[1], "range"), "");
    const uint64_t framesResumed = frames(tile);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames(tile) >= framesResumed + 3 * kFramesPerSecond; }, 60000));
    const TileFigures resumed = figures(tile);
    const int resumedSeconds = int((frames(tile) - framesResumed) / kFramesPerSecond);
    EXPECT_NEAR(resumed.seconds - paused.seconds, resumedSeconds, 2) << paused.seconds << " " << resumed.seconds;
}

// The tile's progress slider moved to 50 %: the session plays on from the middle
// of the range (one PLAY, Immediate, clock Range from the middle to the end), and
// the tile's figures start from there.
TEST(RecordingReplayPlay, TheProgressSliderAtHalfSeeksToTheMiddleOfTheRange)
{
    ReplayRig rig;
    ASSERT_TRUE(rig.start("127.0.0.1", ""));
    RecordingReplay& dialog = *rig.dialog;
    ASSERT_TRUE(playFirstRange(rig));
    const qint64 from = dialog.handed().from;
    const qint64 to = dialog.handed().to;
    ASSERT_EQ(to - from, 300);
    VideoWidget& tile = *dialog.tile();
    ASSERT_LT(figures(tile).seconds, 150);

    tile.ensureFloatWidget();
    QSlider* slider = tile.floatWidget()->form()->sliderProgress;
    slider->setSliderPosition(50);
    slider->triggerAction(QAbstractSlider::SliderMove);
    ASSERT_TRUE(QTest::qWaitFor([&] { return playLines(rig.log).size() == 2; }, 30000));
    const std::string first = playLines(rig.log)[0];
    const std::string seek = playLines(rig.log)[1];
    EXPECT_EQ(vxtest::json_string_field(seek, "range"), "clock=" + clockText(from + 150) + "-" + clockText(to)) << seek;
    EXPECT_EQ(vxtest::json_string_field(seek, "immediate"), "yes") << seek;
    EXPECT_EQ(vxtest::json_string_field(seek, "session_id"), vxtest::json_string_field(first, "session_id"));

    // From the seek point on: 02:30 once the answer is in, then on by the pictures.
    ASSERT_TRUE(QTest::qWaitFor([&] { return figures(tile).seconds >= 150; }, 30000));
    const uint64_t framesAtSeek = frames(tile);
    const TileFigures atSeek = figures(tile);
    EXPECT_LE(atSeek.seconds, 152);
    EXPECT_GE(atSeek.percent, 50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames(tile) >= framesAtSeek + 4 * kFramesPerSecond; }, 60000));
    const TileFigures later = figures(tile);
    const int streamSeconds = int((frames(tile) - framesAtSeek) / kFramesPerSecond);
    EXPECT_NEAR(later.seconds - atSeek.seconds, streamSeconds, 2) << atSeek.seconds << " " << later.seconds;
    EXPECT_EQ(later.percent, later.seconds * 100 / 300);
    tile.showFloatWidget(true);
    figures(tile);
    saveShot(dialog, "seeked");
}

// Where the slider's handle stands at value (its centre), as the style places it.
QPoint handleCentre(const QSlider& slider, int value)
{
    QStyleOptionSlider opt;
    opt.initFrom(&slider);
    opt.subControls = QStyle::SC_None;
    opt.activeSubControls = QStyle::SC_None;
    opt.orientation = slider.orientation();
    opt.minimum = slider.minimum();
    opt.maximum = slider.maximum();
    opt.tickPosition = slider.tickPosition();
    opt.tickInterval = slider.tickInterval();
    opt.upsideDown = false;
    opt.direction = slider.layoutDirection();
    opt.sliderPosition = value;
    opt.sliderValue = value;
    opt.singleStep = slider.singleStep();
    opt.pageStep = slider.pageStep();
    opt.state |= QStyle::State_Horizontal;
    return slider.style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, &slider).center();
}

// Drags the handle from where it stands through every value up to `to`, the
// pacing's clock moving stepMs per step, and lets go. The steps taken.
int drag(QSlider& slider, int to, int64_t& now, int stepMs)
{
    const int from = slider.sliderPosition();
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, handleCentre(slider, from));
    for (int v = from + 1; v <= to; v++) {
        now += stepMs;
        QTest::mouseMove(&slider, handleCentre(slider, v));
    }
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, handleCentre(slider, to));
    QCoreApplication::processEvents(); // the release is taken after the slider's own
    return to - from;
}

// A drag of the tile's progress slider is one PLAY where it is let go (a
// step-by-step drag sent one per step), and with the handle held long enough one
// more per 250 ms of the pacing's clock, as the pacing recorded its decisions.
TEST(RecordingReplayPlay, ADragOfTheProgressSliderSeeksWhereItIsLetGo)
{
    ReplayRig rig;
    ASSERT_TRUE(rig.start("127.0.0.1", ""));
    RecordingReplay& dialog = *rig.dialog;
    ASSERT_TRUE(playFirstRange(rig));
    const qint64 from = dialog.handed().from;
    const qint64 to = dialog.handed().to;
    ASSERT_EQ(to - from, 300);
    VideoWidget& tile = *dialog.tile();
    tile.ensureFloatWidget();
    tile.showFloatWidget(true);
    QSlider* slider = tile.floatWidget()->form()->sliderProgress;
    ASSERT_TRUE(QTest::qWaitFor([&] { return slider->isVisible() && slider->width() > 100; }, 30000));
    ASSERT_NE(tile.progressSeek(), nullptr);
    SeekPacing& pacing = tile.progressSeek()->pacing();
    int64_t now = 0;
    pacing.setClock([&now] { return now; });

    const struct {
        const char* name;
        int to;     // percent the drag ends at
        int stepMs; // the pacing clock's advance per step
    } drags[] = {
        {"quick", 60, 0},
        {"held", 95, 100},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.name);
        {
            // Some 40 steps before the end point, whatever the play has reached.
            const QSignalBlocker quiet(slider);
            slider->setValue(d.to - 40);
        }
        const size_t playsBefore = playLines(rig.log).size();
        const int seeksBefore = pacing.seeks();
        const size_t decided = pacing.decisions().size();
        const int steps = drag(*slider, d.to, now, d.stepMs);
        ASSERT_GE(steps, 30);
        EXPECT_EQ(slider->sliderPosition(), d.to);
        // The tile's progress tick right after the release, answered or not: the
        // slider stays where it was let go, not where the play stood before.
        tile.slotProgress();
        EXPECT_NEAR(slider->sliderPosition(), d.to, 1);
        const int seeks = pacing.seeks() - seeksBefore;
        if (d.stepMs == 0) {
            EXPECT_EQ(seeks, 1);
        } else {
            EXPECT_GE(seeks, 2);
            EXPECT_LE(seeks, 1 + steps * d.stepMs / int(SeekPacing::kHeldIntervalMs));
        }
        // The seeks the pacing let through, 250 ms of its clock apart while held,
        // the last one where the drag was let go.
        std::vector<SeekPacing::Decision> sought;
        for (size_t i = decided; i < pacing.decisions().size(); i++)
            if (pacing.decisions()[i].seek)
                sought.push_back(pacing.decisions()[i]);
        ASSERT_EQ(sought.size(), size_t(seeks));
        for (size_t i = 1; i < sought.size(); i++)
            EXPECT_GE(sought[i].atMs - sought[i - 1].atMs, SeekPacing::kHeldIntervalMs) << i;
        EXPECT_EQ(sought.back().position, d.to);

        // The camera got one PLAY per seek, no more.
        ASSERT_TRUE(QTest::qWaitFor([&] { return playLines(rig.log).size() >= playsBefore + size_t(seeks); }, 30000));
        QTest::qWait(500);
        const std::vector<std::string> plays = playLines(rig.log);
        ASSERT_EQ(plays.size(), playsBefore + size_t(seeks));
        EXPECT_EQ(vxtest::json_string_field(plays.back(), "range"),
            "clock=" + clockText(from + 3 * d.to) + "-" + clockText(to)) << plays.back();
    }
}

// The device's login goes with a replay address on the device's own host only: a
// replay server on another loopback address (127.0.0.2) is never sent it.
TEST(RecordingReplayPlay, TheLoginGoesOnlyToTheDeviceHost)
{
    const struct {
        const char* host;
        const char* scheme; // the Authorization scheme the server sees, "" for none
    } rows[] = {
        {"127.0.0.1", "Digest"},
        {"127.0.0.2", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.host);
        ReplayRig rig;
        ASSERT_TRUE(rig.start(row.host, "digest"));
        rig.dialog->slotPlaySelectedRange();
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.dialog->handed().count == 1; }, 30000));
        EXPECT_EQ(rig.dialog->handed().user.isEmpty(), row.scheme[0] == '\0');
        // The server answers DESCRIBE; with the login the session goes on to PLAY.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (const std::string& line : rig.requests())
                if (vxtest::json_string_field(line, "method") == (row.scheme[0] ? "PLAY" : "DESCRIBE"))
                    return true;
            return false;
        }, 60000)) << vxtest::read_file(rig.log);
        std::set<std::string> schemes;
        for (const std::string& line : rig.requests())
            schemes.insert(vxtest::json_string_field(line, "authorization"));
        if (row.scheme[0] == '\0') {
            // The server takes the device's login (the first row plays with it): here
            // every DESCRIBE is refused and nothing is set up or played, so the login
            // never reached it, whatever the client answers the challenge with.
            for (const std::string& line : rig.requests()) {
                const std::string method = vxtest::json_string_field(line, "method");
                EXPECT_NE(method, "SETUP") << line;
                if (method == "DESCRIBE") {
                    EXPECT_NE(line.find("\"status\": 401"), std::string::npos) << line;
                }
            }
            EXPECT_TRUE(playLines(rig.log).empty());
        } else {
            EXPECT_TRUE(schemes.count(row.scheme)) << vxtest::read_file(rig.log);
        }
    }
}

} // namespace
