// SIGTERM while a tile is full screen with its camera controls open: this test
// binary runs itself as a child that puts a live tile of the main window's wall
// full screen (which hides the window), opens the panel beside its video, and then
// quits on the signal the way the application does. The window must still close
// as after a close, and the child end with status 0 and no sanitizer report.
#include "tests/ui/tile/camera_controls_fixture.h"

#include "ui/main/app_startup.h"
#include "ui/main/onvifclient.h"
#include "ui/wall/widget_manager.h"

#include "tests/ui/main/window_test_env.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

using namespace vxtest;

namespace {

constexpr const char* kChildVariable = "VX_FULL_SCREEN_SIGNAL_CHILD";
constexpr const char* kReadyLine = "full screen tile ready";

} // namespace

// The child's half: runs only when the parent started this binary for it.
TEST(TileFullScreenSignalChild, QuitsOnSigterm)
{
    if (getenv(kChildVariable) == nullptr)
        GTEST_SKIP() << "runs as the child of TileFullScreenSignal.SigtermExitsCleanly";
    WindowTestEnv env;
    PeerProcess server;
    ASSERT_TRUE(server.start("rtsp_server.py", {"--auth", "digest", "--user", "admin", "--password", "admin"}));
    CameraSim sim;
    ASSERT_TRUE(sim.start("none", "admin", "admin",
        {"--rtsp-url", "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/{profile}"}));
    ONVIF_DEVICE_EX* device = addSimDevice(env.store, sim);
    ASSERT_NE(device, nullptr);
    onvif_SetAuthInfo(&device->onvif_device, "admin", "admin");
    auto window = std::make_unique<OnvifClient>();
    window->resize(1280, 800);
    window->show();
    QApplication::processEvents();
    QPointer<VideoWidget> tile = window->widgetManager()->getWidget(0);
    ASSERT_TRUE(tile);
    ASSERT_TRUE(tile->setOnvifLiveChannel(device, QString(), StreamKind::Main));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return tile->playingFlag() == 1 && tile->diagnosis().state == LiveDiagnostics::StateLive; },
        kControlsWaitMs));
    tile->slotFullscreen();
    ASSERT_TRUE(tile->input().fullScreen);
    ASSERT_TRUE(window->isHidden());
    tile->toggleCameraControls();
    ASSERT_TRUE(tile->floatWidget() && tile->floatWidget()->cameraControlsOpen());

    quitOnTerminationSignals();
    printf("%s\n", kReadyLine);
    fflush(stdout);
    EXPECT_EQ(QApplication::exec(), 0);
    // The window closed as after a close: the tile is back in its wall and the
    // wall's streams are closed.
    ASSERT_TRUE(tile);
    EXPECT_FALSE(tile->input().fullScreen);
    EXPECT_TRUE(window->isAncestorOf(tile));
    EXPECT_TRUE(tile->source().address.isEmpty());
    EXPECT_EQ(g_ptzOwner, nullptr);
    window.reset();
    drainTilePlayers();
    EXPECT_TRUE(tile.isNull());
}

TEST(TileFullScreenSignal, SigtermExitsCleanly)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildVariable, "1");
    child.setProcessEnvironment(environment);
    child.start(QFileInfo("/proc/self/exe").symLinkTarget(),
        {"--gtest_filter=TileFullScreenSignalChild.QuitsOnSigterm"});
    ASSERT_TRUE(child.waitForStarted(30000));
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    while (!out.contains(kReadyLine) && child.state() == QProcess::Running && waited.elapsed() < 180000) {
        child.waitForReadyRead(1000);
        out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains(kReadyLine)) << out.toStdString() << child.readAllStandardError().toStdString();
    kill(static_cast<pid_t>(child.processId()), SIGTERM);
    ASSERT_TRUE(child.waitForFinished(120000));
    out += child.readAllStandardOutput();
    const QByteArray err = child.readAllStandardError();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    EXPECT_FALSE(out.contains("SKIPPED")) << out.toStdString();
    EXPECT_FALSE(err.contains("Sanitizer")) << err.toStdString();
    EXPECT_FALSE(err.contains("runtime error")) << err.toStdString();
}
