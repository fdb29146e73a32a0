// The interactive LAN open and camera login against real peers on loopback: a
// one-channel camera simulator and an RTSP server, both with a digest login. The
// camera is stored with a wrong password, so its first read is rejected.
#include "ui/devices/device_list_controller.h"
#include "ui/live/live_opener.h"
#include "ui/main/onvifclient.h"

#include "app/device_model.h"
#include "tests/app/device_test_util.h"
#include "tests/common/peer_process.h"
#include "tests/ui/main/window_test_env.h"
#include "ui/devices/setloginuser.h"
#include "ui/kit/tool_tip.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

namespace {

// Upper limit of each wait in milliseconds. qWaitFor returns as soon as its condition holds, so
// the length costs time only when a test fails.
constexpr int kWaitMs = 30000;

// The tests compare these texts whole with the dialog's label, so a change of wording in the
// dialog needs the same change here. This one greets a dialog opened after the stored login
// failed; the next one follows a password typed into the dialog.
const QString kSavedRejected = QStringLiteral("The camera rejected the saved login. Check the username and password.");
const QString kRejected =
    QStringLiteral("The camera rejected the login. Check the username, password and camera permissions.");
const QString kNoAnswer = QStringLiteral("The camera did not respond. Check its network connection and try again.");
const QString kStillChecking = QStringLiteral("The camera is still being checked. Try again in a moment.");
const QString kStreamRejected =
    QStringLiteral("The video stream rejected the login. Check the username, password and camera permissions.");

// The label is found by its object name, so the dialog has to keep a QLabel of exactly this name.
QString feedback(SetLoginUser* dialog)
{
    return dialog->findChild<QLabel*>(QStringLiteral("playbackLoginFeedback"))->text();
}

// Takes a disabled Connect button as the sign that a check is running. The button is enabled again
// when the check ends with the dialog still open.
bool busy(SetLoginUser* dialog)
{
    return !dialog->findChild<QPushButton*>(QStringLiteral("btnConfirm"))->isEnabled();
}

QLineEdit* passwordEdit(SetLoginUser* dialog)
{
    return dialog->findChild<QLineEdit*>(QStringLiteral("editPassword"));
}

// Returns straight after the click, while the camera check may still be running. Callers therefore
// wait for busy() to turn false or for the opener to let go of the dialog.
void connectWith(SetLoginUser* dialog, const QString& password)
{
    passwordEdit(dialog)->setText(password);
    dialog->findChild<QPushButton*>(QStringLiteral("btnConfirm"))->click();
}

// Runs posted events and zero-delay timers until none is left to run now.
void drainEvents()
{
    // One pass is not enough when a handled event posts another one, so several short passes
    // follow each other.
    for (int i = 0; i < 5; i++)
        QTest::qWait(0);
}

// Each test calls start() itself, because the passwords decide which login is refused. The tests
// then follow the camera through the fields of the stored device and the user's side through the
// window's live opener.
class LanOpen : public ::testing::Test {
protected:
    // The RTSP server takes admin/rtspPassword; the camera admin/secret; the
    // camera record starts with admin/storedPassword.
    // auth and channels go to the camera simulator; method is the record's.
    void start(const char* rtspPassword, const char* storedPassword, const char* auth = "digest",
        const char* channels = "1", int method = 0)
    {
        // Answers true for every host, and is set before the window exists so that it already
        // holds for the window's first read of the camera.
        OnvifClient::options().isLocalHost = [](const char*) { return true; };
        ASSERT_TRUE(rtsp.start("rtsp_server.py", {"--auth", "digest", "--user", "admin", "--password", rtspPassword}));
        // The camera simulator needs the RTSP server's port, so that server has to be running
        // first. The braces are plain text here and reach the simulator unfilled.
        const std::string url = "rtsp://127.0.0.1:" + std::to_string(rtsp.port()) + "/{profile}";
        ASSERT_TRUE(camera.start("camera_sim.py", {"--auth", auth, "--user", "admin", "--password", "secret",
                                                      "--channels", channels, "--rtsp-url", url}));
        // The simulator's port is known only once it has started, so the record cannot be built
        // earlier.
        ONVIF_DEVICE_EX record = vxtest::makeDevice("127.0.0.1", camera.port(), "", 0);
        record.flag = 1;
        strcpy(record.onvif_device.username, "admin");
        snprintf(record.onvif_device.password, sizeof(record.onvif_device.password), "%s", storedPassword);
        record.onvif_device.timeout = 1500; // a stopped camera is given up quickly
        record.onvif_device.wsSecurity = uint8_t(method);
        // The tests watch the pointer the store returns; the local record is gone when start()
        // ends.
        device = env.store.addDevice(&record);
        ASSERT_NE(device, nullptr);
        // The handler captures this fixture, so TearDown has to remove it before the fixture goes
        // away.
        ToolTip::setHandler([this](const QPoint&, const QString& text, QWidget*) { toolTips.append(text); });
        // Created last: the camera is already stored, both servers answer and the tooltip handler
        // is in place when the window begins its first read.
        window = std::make_unique<OnvifClient>();
        window->show();
    }

    // Continues the camera first, since a test that fails after SIGSTOP would leave it frozen
    // while the window shuts down. SIGCONT does nothing to a process that is already running. The
    // window goes before the tooltip handler, so a late tooltip still finds its receiver.
    void TearDown() override
    {
        camera.signal(SIGCONT);
        window.reset();
        ToolTip::setHandler(nullptr);
    }

    // Row 0 is the camera, as start() stores just one device.
    QModelIndex deviceRow() const { return env.store.deviceModel->index(0, 0); }

    // Waits for the read the window started for the stored camera to end.
    bool waitForRead() { return QTest::qWaitFor([this] { return device->info_thread == 0; }, kWaitMs); }

    // Counts the tiles whose stream is live now; a tile that is still connecting or was refused
    // adds nothing.
    int liveTiles() const
    {
        WidgetManager* wall = window->widgetManager();
        int live = 0;
        for (int i = 0; i < wall->getWidgetNums(); i++)
            live += wall->getWidget(i)->diagnosis().state == LiveDiagnostics::StateLive ? 1 : 0;
        return live;
    }

    // Gives the first live tile in wall order, or null while there is none, so it can serve as the
    // condition of a wait.
    VideoWidget* liveTile() const
    {
        WidgetManager* wall = window->widgetManager();
        for (int i = 0; i < wall->getWidgetNums(); i++)
            if (wall->getWidget(i)->diagnosis().state == LiveDiagnostics::StateLive)
                return wall->getWidget(i);
        return nullptr;
    }

    // Members are destroyed in reverse order, so the environment and its store outlive the window
    // and the two peers.
    vxtest::WindowTestEnv env;
    vxtest::PeerProcess rtsp;
    vxtest::PeerProcess camera;
    // Points into the store of env and is not freed here.
    ONVIF_DEVICE_EX* device = nullptr;
    std::unique_ptr<OnvifClient> window;
    QStringList toolTips;
};

// Follows one dialog through a refused saved login, a refused typed login and an accepted one. The
// open requested by the double click has to survive both refusals and end in a live, selected
// tile.
TEST_F(LanOpen, WrongThenRightLoginPlays)
{
    ASSERT_NO_FATAL_FAILURE(start("secret", "wrong"));
    // Waits for both, as the flag alone could be seen while the read thread is still running, and
    // a double click would then meet a running read.
    ASSERT_TRUE(QTest::qWaitFor([this] { return device->login_required != 0 && device->info_thread == 0; }, kWaitMs));

    window->slotDevDoubleClicked(deviceRow());
    SetLoginUser* dialog = window->liveOpener()->manualLoginDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(feedback(dialog), kSavedRejected);
    EXPECT_TRUE(window->liveOpener()->hasPendingManualLanOpen());

    // A second open while the dialog is up only raises it.
    window->slotDevDoubleClicked(deviceRow());
    EXPECT_EQ(window->liveOpener()->manualLoginDialog(), dialog);

    connectWith(dialog, QStringLiteral("nope"));
    // No events have run since the click, so this shows that the click itself puts the dialog into
    // its checking state.
    EXPECT_TRUE(busy(dialog));
    EXPECT_EQ(feedback(dialog), QStringLiteral("Checking camera login…"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !busy(dialog); }, kWaitMs));
    EXPECT_EQ(feedback(dialog), kRejected);
    // A refused password is cleared from the field, while the dialog stays open for the next try.
    EXPECT_TRUE(passwordEdit(dialog)->text().isEmpty());
    EXPECT_EQ(window->liveOpener()->manualLoginDialog(), dialog);
    // The entered login stays on the record although it was rejected.
    EXPECT_STREQ(device->onvif_device.password, "nope");

    // The opener drops the dialog before the object is deleted. The guarded pointer turns null on
    // deletion, whereas the plain pointer must not be used after the accepted login.
    const QPointer<SetLoginUser> guarded(dialog);
    connectWith(dialog, QStringLiteral("secret"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->liveOpener()->manualLoginDialog() == nullptr; }, kWaitMs));
    EXPECT_FALSE(window->liveOpener()->hasPendingManualLanOpen());
    EXPECT_STREQ(device->onvif_device.password, "secret");
    EXPECT_EQ(device->login_required, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return liveTile() != nullptr; }, kWaitMs));
    EXPECT_TRUE(liveTile()->isSelected());
    EXPECT_TRUE(QTest::qWaitFor([&] { return guarded.isNull(); }, kWaitMs)); // deleted once closed
}

// A two-channel camera that takes only WS-Security: the login dialog offers the
// record's method, and the login entered to open the camera's video opens it.
TEST_F(LanOpen, LoginOnAMultiChannelCameraOpensItsChannels)
{
    // The camera itself wants WS-Security, while the RTSP server still uses digest; both accept
    // the password typed later. The last argument stores method 1 in the record.
    ASSERT_NO_FATAL_FAILURE(start("secret", "wrong", "wsse", "2", 1));
    ASSERT_TRUE(QTest::qWaitFor([this] { return device->login_required != 0 && device->info_thread == 0; }, kWaitMs));

    window->slotDevDoubleClicked(deviceRow());
    SetLoginUser* dialog = window->liveOpener()->manualLoginDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(feedback(dialog), kSavedRejected);
    // Method 1 of the record shows up as this entry, which proves that the dialog is filled from
    // the record.
    EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("cmbAuthMethod"))->currentText(),
        QStringLiteral("WS-Username Token"));

    connectWith(dialog, QStringLiteral("secret"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->liveOpener()->manualLoginDialog() == nullptr; }, kWaitMs));
    EXPECT_EQ(device->login_required, 0);
    EXPECT_EQ(device->onvif_device.wsSecurity, 1);
    // The channels are child rows of the camera's row, so the simulator's two channels give a row
    // count of 2.
    EXPECT_EQ(env.store.deviceModel->rowCount(deviceRow()), 2);
    // One login has to open both channels, so the wait asks for exactly two live tiles and prints
    // the number reached if it fails.
    EXPECT_TRUE(QTest::qWaitFor([&] { return liveTiles() == 2; }, kWaitMs)) << liveTiles();
    EXPECT_TRUE(env.prompts.isEmpty());
}

// Covers the two ways Connect can end without an answer about the login: the camera stays silent,
// or another read already occupies it. In both the dialog and the pending open remain, so the same
// dialog can finish the job later.
TEST_F(LanOpen, UnresponsiveCameraAndBusyCheckKeepTheDialog)
{
    ASSERT_NO_FATAL_FAILURE(start("secret", "wrong"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return device->login_required != 0 && device->info_thread == 0; }, kWaitMs));
    window->slotDevDoubleClicked(deviceRow());
    SetLoginUser* dialog = window->liveOpener()->manualLoginDialog();
    ASSERT_NE(dialog, nullptr);

    // A stopped process keeps its listening socket but answers nothing, so the check ends by the
    // record's 1500 ms timeout and not by a refused connection.
    ASSERT_TRUE(camera.signal(SIGSTOP));
    // The password is the right one, so the message that follows can only come from the silence.
    connectWith(dialog, QStringLiteral("secret"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !busy(dialog); }, kWaitMs));
    EXPECT_EQ(feedback(dialog), kNoAnswer);
    EXPECT_EQ(window->liveOpener()->manualLoginDialog(), dialog);
    EXPECT_TRUE(window->liveOpener()->hasPendingManualLanOpen());

    // Another read of the camera runs (the window's own retry, or one started
    // here): Connect waits for it.
    if (device->info_thread == 0) {
        // The camera is still stopped, so this read lasts long enough for the click below to meet
        // it.
        ASSERT_TRUE(window->deviceList()->startDeviceRead(device));
    }
    connectWith(dialog, QStringLiteral("secret"));
    EXPECT_EQ(feedback(dialog), kStillChecking);
    EXPECT_FALSE(busy(dialog));
    ASSERT_TRUE(waitForRead());
    // Lets whatever the end of the read has posted reach the opener before the dialog is looked
    // at.
    drainEvents();
    // That read's end is not the dialog's check: the dialog stays as it was.
    EXPECT_EQ(window->liveOpener()->manualLoginDialog(), dialog);
    EXPECT_EQ(feedback(dialog), kStillChecking);

    // Once the camera answers again, Connect goes through.
    ASSERT_TRUE(camera.signal(SIGCONT));
    // A read may be running again by now, and Connect would only repeat its request to wait, so
    // the read has to finish first.
    ASSERT_TRUE(waitForRead());
    connectWith(dialog, QStringLiteral("secret"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->liveOpener()->manualLoginDialog() == nullptr; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return liveTile() != nullptr; }, kWaitMs));
}

// Cancelling while the check runs drops the open at once, although the read itself goes on to its
// end in the background.
TEST_F(LanOpen, ClosingDuringTheCheckDropsTheOpen)
{
    ASSERT_NO_FATAL_FAILURE(start("secret", "wrong"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return device->login_required != 0 && device->info_thread == 0; }, kWaitMs));
    window->slotDevDoubleClicked(deviceRow());
    SetLoginUser* dialog = window->liveOpener()->manualLoginDialog();
    ASSERT_NE(dialog, nullptr);
    // Keeps the check from finishing before the cancel button is clicked.
    ASSERT_TRUE(camera.signal(SIGSTOP));
    connectWith(dialog, QStringLiteral("secret"));
    ASSERT_TRUE(busy(dialog));
    dialog->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    EXPECT_EQ(window->liveOpener()->manualLoginDialog(), nullptr);
    EXPECT_FALSE(window->liveOpener()->hasPendingManualLanOpen());

    // The check ends (the camera answers again) and opens nothing.
    ASSERT_TRUE(camera.signal(SIGCONT));
    ASSERT_TRUE(waitForRead());
    drainEvents();
    // The typed password was right, so the finished read clears the flag even though nobody waits
    // for the video any more.
    EXPECT_EQ(device->login_required, 0);
    EXPECT_EQ(window->liveOpener()->manualLoginDialog(), nullptr);
    WidgetManager* wall = window->widgetManager();
    // Looks at the address and not at the live state, because a tile gets its address as soon as
    // an open begins, well before it is live.
    for (int i = 0; i < wall->getWidgetNums(); i++)
        EXPECT_TRUE(wall->getWidget(i)->source().address.isEmpty()) << i;
}

// The stored password suits the camera but not the RTSP server, so the camera read succeeds and
// only the stream is refused.
TEST_F(LanOpen, RejectedStreamOffersTheLoginOnce)
{
    ASSERT_NO_FATAL_FAILURE(start("other", "secret"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return device->state == 1 && device->info_thread == 0; }, kWaitMs));
    ASSERT_EQ(device->login_required, 0);

    window->slotDevDoubleClicked(deviceRow());
    WidgetManager* wall = window->widgetManager();
    // The open has used the selected tile, which already holds the address although the stream has
    // not been answered yet.
    VideoWidget* tile = wall->getSelectedWidget();
    ASSERT_NE(tile, nullptr);
    ASSERT_FALSE(tile->source().address.isEmpty());
    // The dialog comes up by itself once the refusal is reported; no second double click is
    // needed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->liveOpener()->manualLoginDialog() != nullptr; }, kWaitMs));
    EXPECT_EQ(tile->diagnosis().state, LiveDiagnostics::StateAuthenticationRejected);
    SetLoginUser* dialog = window->liveOpener()->manualLoginDialog();
    EXPECT_EQ(feedback(dialog), kStreamRejected);
    dialog->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    EXPECT_FALSE(window->liveOpener()->hasPendingManualLanOpen());

    // The tile's request was taken: another rejection report offers nothing.
    emit wall->liveDiagnosticChanged(tile, tile->diagnosis().cameraKey, tile->source().shown.main,
        LiveDiagnostics::StateAuthenticationRejected, LiveDiagnostics::IssueAuthenticationRejected);
    // Gives a queued reaction the chance to open a dialog, without which the check below would
    // prove nothing.
    drainEvents();
    EXPECT_EQ(window->liveOpener()->manualLoginDialog(), nullptr);
}

TEST_F(LanOpen, OpenWaitsForARunningReadAndReconnectReadsAgain)
{
    ASSERT_NO_FATAL_FAILURE(start("secret", "secret"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return device->state == 1 && device->info_thread == 0; }, kWaitMs));

    // A reconnected stream reads its camera again, once.
    WidgetManager* wall = window->widgetManager();
    // Marks the camera as due for another read; the reconnect signal starts that read and clears
    // the mark.
    device->refresh_pending = 1;
    // The stopped camera holds the read open, so the checks up to SIGCONT all see the same running
    // thread.
    ASSERT_TRUE(camera.signal(SIGSTOP));
    emit wall->lanStreamReconnected(LiveWorkspace::channelFor(device, QString()));
    EXPECT_NE(device->info_thread, pthread_t(0));
    EXPECT_EQ(device->refresh_pending, 0);
    // The thread id is kept to show that the second signal, with the mark already cleared, starts
    // no other read.
    const pthread_t running = device->info_thread;
    emit wall->lanStreamReconnected(LiveWorkspace::channelFor(device, QString()));
    EXPECT_EQ(device->info_thread, running);

    // An open while that read runs waits for it and says so at the cursor.
    window->slotDevDoubleClicked(deviceRow());
    // Comparing the whole list also proves that the tooltip came up just once.
    EXPECT_EQ(toolTips, QStringList {QStringLiteral("Checking camera information…")});
    EXPECT_TRUE(window->liveOpener()->hasPendingManualLanOpen());
    EXPECT_EQ(window->liveOpener()->manualLoginDialog(), nullptr);
    ASSERT_TRUE(camera.signal(SIGCONT));
    ASSERT_TRUE(QTest::qWaitFor([&] { return liveTile() != nullptr; }, kWaitMs));
    EXPECT_FALSE(window->liveOpener()->hasPendingManualLanOpen());
}

} // namespace
