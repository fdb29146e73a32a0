// A local recording that runs into a full disk: this test binary runs itself as a
// child process whose file size limit is 2 MiB (SIGXFSZ ignored, so a write past it
// fails with EFBIG). The recording stops with "Recording stopped: could not write
// to disk.", the record control goes back to 0, the automatic flag is cleared, the
// tile stays live, and the part written decodes up to the cut last picture.
#include "ui/tile/video_widget.h"

#include "ui/kit/prompt.h"
#include "ui/tile/float_widget.h"
#include "ui_FloatWidget.h"

#include "app/app_settings.h"
#include "app/device_data.h"
#include "media/player/video_player.h"
#include "tests/app/app_test_env.h"
#include "tests/common/child_run.h"
#include "tests/common/peer_process.h"
#include "tests/media/avi_probe.h"
#include "tests/ui/players_drain.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QSettings>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

using namespace vxtest;

namespace {

constexpr const char* kChildVariable = "VX_DISK_FULL_CHILD";
constexpr rlim_t kFileLimit = 2 * 1024 * 1024;

using vxtest::drainPlayers;

} // namespace

// The child's half: runs only when the parent started this binary for it.
TEST(VideoWidgetDiskFullChild, RecordingIntoALimitedFile)
{
    if (getenv(kChildVariable) == nullptr)
        GTEST_SKIP() << "runs as the child of VideoWidgetDiskFull.StopsCleanlyAndStaysLive";
    AppTestEnv env;
    DeviceData store;
    g_pDevData = &store;
    PeerProcess server;
    ASSERT_TRUE(server.start("rtsp_server.py", {}));
    const QString folder = env.folder("recordings");
    saveRecordPath(folder);
    QSettings().setValue("localArchive/fifo", false);
    QSettings().sync();
    // From here on no file of this process grows past 2 MiB.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit {kFileLimit, kFileLimit};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    {
        VideoWidget tile;
        VideoWidget::Timing t;
        t.progressMs = 200;
        t.recordingVolume = [](const QString& f) {
            LocalRecordingStartCheck::Volume v = LocalRecordingStartCheck::readVolume(f);
            v.freeBytes = 100ll << 30;
            v.totalBytes = 1000ll << 30;
            return v;
        };
        tile.setTiming(t);
        tile.resize(642, 302);
        tile.show();
        const QString uri = QString("rtsp://127.0.0.1:%1/mjpeg25").arg(server.port());
        OnvifLiveStream s;
        s.uri = uri;
        s.endpointAddress = "urn:uuid:disk-full";
        tile.setMediaInfo({.address = uri, .host = "127.0.0.1", .port = server.port(), .stream = s});
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return tile.diagnosis().state == LiveDiagnostics::StateLive && tile.player()
                && tile.player()->canStartRecording();
        }, 20000));
        tile.showFloatWidget(true);
        ASSERT_NE(tile.floatWidget(), nullptr);
        ASSERT_TRUE(tile.recording().setLocal(true, true));
        EXPECT_TRUE(tile.recording().isAutomatic());
        const bool stopped = QTest::qWaitFor([&] { return !tile.recording().error().isEmpty(); }, 60000);
        QStringList sizes;
        for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files))
            sizes << QStringLiteral("%1 %2").arg(f.fileName()).arg(f.size());
        ASSERT_TRUE(stopped) << "the write past the limit stops the recording; "
                             << sizes.join(", ").toStdString() << "; " << tile.recording().status().toStdString();
        EXPECT_EQ(tile.recording().error(), "Recording stopped: could not write to disk.");
        EXPECT_EQ(tile.recording().status(), "Recording stopped: could not write to disk.");
        EXPECT_TRUE(tile.recording().hasError());
        EXPECT_FALSE(tile.recording().isAutomatic());
        EXPECT_FALSE(tile.recording().inProgress());
        QPushButton* record = tile.floatWidget()->form()->btnRecord;
        EXPECT_EQ(record->property("recordingControlState").toInt(), 0);
        EXPECT_EQ(record->toolTip(), "Start local recording");
        // The video goes on.
        const uint64_t frames = tile.player()->decodedFrames();
        EXPECT_TRUE(QTest::qWaitFor([&] { return tile.player()->decodedFrames() > frames + 10; }, 20000));
        EXPECT_EQ(tile.diagnosis().state, LiveDiagnostics::StateLive);
        tile.closeVideo();
        drainPlayers();
    }
    // The part written is a file ffmpeg decodes.
    const QStringList files = QDir(folder).entryList({"cam-*.avi"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString path = folder + "/" + files[0];
    EXPECT_GT(QFileInfo(path).size(), 1024 * 1024);
    EXPECT_LE(QFileInfo(path).size(), qint64(kFileLimit));
    const Probe probe = ffprobe(path.toStdString());
    ASSERT_TRUE(probe.ok);
    ASSERT_FALSE(probe.streams.empty());
    EXPECT_GT(probe.streams[0].frames, 10);
    // The write that hit the limit may leave its chunk cut short: at most that last
    // picture is incomplete, every one before it decodes.
    std::string errors;
    EXPECT_EQ(ffmpeg_decode(path.toStdString(), &errors), 0) << errors;
    const std::string rest = decode_errors_beyond_parameter_sets(errors);
    EXPECT_LE(std::count(rest.begin(), rest.end(), '\n'), 1) << rest;
    g_pDevData = nullptr;
}

TEST(VideoWidgetDiskFull, StopsCleanlyAndStaysLive)
{
    setenv(kChildVariable, "1", 1);
    const std::string self = QFileInfo("/proc/self/exe").symLinkTarget().toStdString();
    const ChildRun run = run_child({self, "--gtest_filter=VideoWidgetDiskFullChild.RecordingIntoALimitedFile"}, 180000);
    unsetenv(kChildVariable);
    EXPECT_FALSE(run.killed);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("SKIPPED"), std::string::npos) << run.out;
}
