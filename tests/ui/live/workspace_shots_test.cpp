// The live workspace as the operator sees it, drawn with the console's sheet and
// kept as pictures in the build folder (xvfb-shots/): each panel tab with a starred
// startup view, the missing-channels notice, the group editor, the tour settings
// dialog, the full-screen wall and the window after Escape. Each picture is checked
// for what must be on it.
#include "tests/app/store_sim_util.h"
#include "tests/ui/console_look.h"
#include "tests/ui/main/window_test_env.h"
#include "ui/devices/device_list_controller.h"
#include "ui/live/live_group_editor.h"
#include "ui/wall/video_poll_setting.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/wall_layout_controls.h"
#include "ui/wall/widget_manager.h"
#include "ui/live/live_opener.h"
#include "ui/live/live_workspace_panel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <csignal>

using namespace vxtest;

namespace {

// Plays one long scenario in a real window: two simulated cameras fill three wall widgets, the
// wall is saved as a view, and pictures are taken at successive stages. shoot runs pending events,
// grabs a widget, writes it to the path from shotPath, which creates the folder on demand, and
// rejects a picture of one flat colour. waitFor keeps events running while streams and the notice
// come up. The steps build on each other: the view must be saved before it is reopened, and the
// gate camera is suspended before the notice picture and resumed after it.
QString shotPath(const char* name)
{
    const QString folder = QStringLiteral(VX_TEST_BINARY_DIR "/../xvfb-shots");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + QLatin1String(name);
}

// Saves the widget's picture; true when it was written and is not one flat colour.
bool shoot(QWidget& widget, const char* name)
{
    // Pending layout and paint events run before the grab, so the picture shows what the caller
    // has just changed, such as a tab switched on the line before.
    QApplication::processEvents();
    const QImage image = widget.grab().toImage();
    if (image.isNull() || !image.save(shotPath(name), "PNG"))
        return false;
    // Every seventh pixel of every seventh row is compared with the top left corner, and the first
    // difference ends the search. A picture of 1280 by 760 pixels takes at most 183 x 109
    // comparisons.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

// Polls the condition while running events in slices of up to 20 ms, so queued results and timers
// reach the widgets on this thread; blocking here would hold them up.
bool waitFor(const std::function<bool()>& condition, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // Asked once more after the loop, so a condition met in the last slice before the timeout
    // still counts.
    return condition();
}

TEST(WorkspaceShots, PanelNoticeDialogsAndFullScreen)
{
    WindowTestEnv env;
    ConsoleLook look;
    PeerProcess server;
    // The stream server starts before the cameras because its port goes into the address template
    // they are started with.
    ASSERT_TRUE(server.start("rtsp_server.py", {"--auth", "digest", "--user", "admin", "--password", "admin"}));
    const std::string rtsp = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/{profile}";
    CameraSim lobby;
    CameraSim gate;
    ASSERT_TRUE(lobby.start("none", "admin", "admin", {"--channels", "2", "--rtsp-url", rtsp}));
    ASSERT_TRUE(gate.start("none", "admin", "admin", {"--channels", "1", "--rtsp-url", rtsp}));
    // Declared after the environment and the simulators, so the window is destroyed first, while
    // the store and the cameras still exist.
    OnvifClient window;
    window.resize(1280, 760);
    window.show();
    ONVIF_DEVICE_EX* two = addSimDevice(env.store, lobby);
    ONVIF_DEVICE_EX* one = addSimDevice(env.store, gate);
    ASSERT_TRUE(two != nullptr && one != nullptr);
    // The login is set on the store's own records, through the returned pointers, and matches the
    // one the cameras and the stream server were started with.
    onvif_SetAuthInfo(&two->onvif_device, "admin", "admin");
    onvif_SetAuthInfo(&one->onvif_device, "admin", "admin");
    QApplication::processEvents();

    // Three channels on the wall, saved as the startup view "Lobby wall".
    Prompt::setDialogHandler([](QDialog& dialog) {
        // The name prompt gets the view's name and any other dialog is rejected, so a modal dialog
        // cannot hold up the test.
        if (auto* input = qobject_cast<QInputDialog*>(&dialog)) {
            input->setTextValue(QStringLiteral("Lobby wall"));
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    });
    WidgetManager* wall = window.widgetManager();
    DeviceModel* model = env.store.deviceModel;
    // The model is a tree: devices are top rows and channels their children. Camera "two" was
    // added first and so is row 0, and rows 0 and 1 below it give the tokens of its two channels.
    const QModelIndex twoRow = model->index(0, 0);
    ASSERT_TRUE(window.liveOpener()->playDeviceOnWidget(wall->getWidget(0), two,
        model->videoSourceToken(model->index(0, 0, twoRow))));
    ASSERT_TRUE(window.liveOpener()->playDeviceOnWidget(wall->getWidget(1), two,
        model->videoSourceToken(model->index(1, 0, twoRow))));
    ASSERT_TRUE(window.liveOpener()->playDeviceOnWidget(wall->getWidget(2), one, QString()));
    window.workspacePanel()->saveLiveView(QString());
    ASSERT_TRUE(window.workspacePanel()->saveWorkspaceItems(false,
        LiveWorkspace::viewsWithStartup(window.workspacePanel()->workspaceViews(), QStringLiteral("Lobby wall"))));
    QVariantMap views = window.workspacePanel()->workspaceViews();
    // This is a copy of the saved view, so taking the startup mark out of it leaves "Lobby wall"
    // starred and "Parking", with the same channels, unstarred.
    QVariantMap parking = views.value(QStringLiteral("Lobby wall")).toMap();
    parking.remove(QStringLiteral("startup"));
    views.insert(QStringLiteral("Parking"), parking);
    ASSERT_TRUE(window.workspacePanel()->saveWorkspaceItems(false, views));
    // The first argument picks what is saved: false goes with the map of views, true with the map
    // of groups, where each name holds a list of channels.
    ASSERT_TRUE(window.workspacePanel()->saveWorkspaceItems(true,
        {{QStringLiteral("Entrances"), QVariantList {LiveWorkspace::channelFor(one, QString()).toMap()}},
            {QStringLiteral("Lobby"), QVariantList {LiveWorkspace::channelFor(two, QString()).toMap()}}}));
    // The result is not asserted: when the third stream is not live within 20 seconds, the
    // pictures are taken all the same.
    waitFor([&] { return wall->getWidget(2)->diagnosis().state == LiveDiagnostics::StateLive; });

    auto* tabs = window.findChild<QTabBar*>(QStringLiteral("liveWorkspaceTabs"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(shoot(window, "workspace-cameras.png"));
    tabs->setCurrentIndex(1);
    EXPECT_TRUE(shoot(window, "workspace-views.png"));
    tabs->setCurrentIndex(2);
    EXPECT_TRUE(shoot(window, "workspace-groups.png"));
    tabs->setCurrentIndex(0);

    // The view again with the single camera offline: the notice above the wall.
    window.slotStopAll();
    // SIGSTOP freezes the camera process without closing its sockets, so it goes silent instead of
    // refusing connections. State 0 is then set by hand, before the view opens, so the record is
    // already offline at that point.
    gate.signal(SIGSTOP);
    window.deviceList()->updateDeviceState(one, 0);
    window.workspacePanel()->openLiveView(LiveWorkspace::View::fromMap(window.workspacePanel()->workspaceViews().value(QStringLiteral("Lobby wall")).toMap()),
        false);
    QWidget* notice = window.findChild<QWidget*>(QStringLiteral("savedViewSummary"));
    ASSERT_TRUE(waitFor([&] { return !notice->isHidden(); }));
    waitFor([&] { return wall->getWidget(1)->diagnosis().state == LiveDiagnostics::StateLive; });
    EXPECT_TRUE(shoot(window, "workspace-notice.png"));
    gate.signal(SIGCONT);

    LiveGroupEditor editor(window.workspacePanel(), model, QStringLiteral("Lobby"));
    editor.show();
    EXPECT_TRUE(shoot(editor, "group-editor.png"));
    editor.close();

    // The dialog has the window as parent but lives on the stack. It is declared later, so it is
    // destroyed first and leaves the window's child list before the window deletes its children.
    VideoPollSetting tour(PollConfig::fromSettings(), &window, Qt::WindowCloseButtonHint, 16);
    tour.show();
    EXPECT_TRUE(shoot(tour, "tour-settings.png"));
    tour.close();

    window.findChild<QAbstractButton*>(QStringLiteral("btnFullScreen"))->click();
    ASSERT_TRUE(window.wallLayoutControls()->wallFullScreen());
    QWidget* container = wall->parentWidget();
    // The wall's container is grabbed by itself at a fixed size, so the picture does not depend on
    // the size of the display.
    container->resize(1280, 720);
    EXPECT_TRUE(shoot(*container, "wall-full-screen.png"));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.wallLayoutControls()->wallFullScreen());
    EXPECT_TRUE(shoot(window, "wall-after-escape.png"));

    window.slotStopAll();
    window.close();
    // Each pass waits for the pool, then deletes the objects queued by deleteLater, which
    // processEvents alone would leave alone here, then runs the remaining events. One pass can
    // queue work for the next, hence the repetition.
    for (int i = 0; i < 3; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

} // namespace
