// The "Set login user" device command: what the operator confirms lands on the
// device record, an over-long entry is refused and changes nothing, Cancel keeps
// the old login; against a camera that answers, a refused login is told in the
// box, which stays open.
#include "ui/main/onvifclient.h"

#include "app/device_model.h"
#include "app/device_persistence.h"
#include "tests/app/device_test_util.h"
#include "tests/common/peer_process.h"
#include "tests/ui/main/window_test_env.h"
#include "ui/devices/device_tree.h"
#include "ui/devices/remote_access_controller.h"
#include "ui/devices/setloginuser.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Entry {
    QString user;
    QString password;
    int method;
};

// Fills the modal login box once it runs and presses its confirming button, then
// Cancel when the box is still open afterwards (a refused entry).
void answerLoginBox(const Entry& entry, bool confirm)
{
    QTimer::singleShot(0, [entry, confirm]() {
        auto* dialog = qobject_cast<SetLoginUser*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("editUsername"))->setText(entry.user);
        dialog->findChild<QLineEdit*>(QStringLiteral("editPassword"))->setText(entry.password);
        dialog->findChild<QComboBox*>(QStringLiteral("cmbAuthMethod"))->setCurrentIndex(entry.method);
        if (confirm)
            dialog->findChild<QPushButton*>(QStringLiteral("btnConfirm"))->click();
        if (dialog->isVisible())
            dialog->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
}

class SetLoginInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nobody listens there: every read of the camera ends at once.
        OnvifClient::options().isLocalHost = [](const char*) { return true; };
        ONVIF_DEVICE_EX record = vxtest::makeDevice("127.0.0.1", vxtest::freeLoopbackPort(), "", 0);
        strcpy(record.onvif_device.username, "old");
        strcpy(record.onvif_device.password, "oldpw");
        record.login_required = 1;
        device = env.store.addDevice(&record);
        ASSERT_NE(device, nullptr);
        window = std::make_unique<OnvifClient>();
        window->deviceTree()->setCurrentDeviceIndex(env.store.deviceModel->index(0, 0));
        // The window's own first read of the camera ends before each test acts.
        ASSERT_TRUE(QTest::qWaitFor([this] { return device->info_thread == 0; }, 30000));
    }
    void TearDown() override { window.reset(); }

    vxtest::WindowTestEnv env;
    ONVIF_DEVICE_EX* device = nullptr;
    std::unique_ptr<OnvifClient> window;
};

TEST_F(SetLoginInfo, ConfirmedLoginLandsOnTheRecord)
{
    answerLoginBox({QStringLiteral("admin"), QStringLiteral("secret"), 1}, true);
    window->slotSetLoginInfo();
    EXPECT_STREQ(device->onvif_device.username, "admin");
    EXPECT_STREQ(device->onvif_device.password, "secret");
    EXPECT_EQ(device->onvif_device.wsSecurity, 1);
    // The device is read again with it right away: nothing is left due or rejected.
    EXPECT_EQ(device->login_required, 0);
    EXPECT_NE(device->info_thread, pthread_t(0));
    EXPECT_EQ(device->refresh_pending, 0);
    EXPECT_TRUE(env.prompts.isEmpty());
    // Saved when entered: the vault holds the password, the file the login without it.
    EXPECT_EQ(env.app.secrets->entries.value(deviceSecretKey(*device)), QStringLiteral("secret"));
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/1/user")).toString(), QStringLiteral("admin"));
    EXPECT_EQ(QSettings().value(QStringLiteral("devices/1/pass")).toString(), QString());
    ASSERT_TRUE(QTest::qWaitFor([this] { return device->info_thread == 0; }, 30000));

    // An empty user name is a login too (cameras without one).
    answerLoginBox({QString(), QString(), 0}, true);
    window->slotSetLoginInfo();
    EXPECT_STREQ(device->onvif_device.username, "");
    EXPECT_STREQ(device->onvif_device.password, "");
    EXPECT_EQ(device->onvif_device.wsSecurity, 0);
    EXPECT_NE(device->info_thread, pthread_t(0));
}

TEST_F(SetLoginInfo, RefusedOrCancelledChangesNothing)
{
    // 32 bytes would be cut to 31 by the ONVIF layer: refused, the box stays open.
    answerLoginBox({QStringLiteral("admin"), QString(32, QLatin1Char('p')), 1}, true);
    window->slotSetLoginInfo();
    ASSERT_EQ(env.prompts.size(), 1);
    EXPECT_EQ(env.prompts[0].text, QStringLiteral("The camera username or password is too long for this client."));

    answerLoginBox({QStringLiteral("admin"), QStringLiteral("secret"), 1}, false);
    window->slotSetLoginInfo();
    EXPECT_STREQ(device->onvif_device.username, "old");
    EXPECT_STREQ(device->onvif_device.password, "oldpw");
    EXPECT_EQ(device->onvif_device.wsSecurity, 0);
    EXPECT_EQ(device->login_required, 1);
}

// A remote camera: the login lands on the record and the camera is read through
// its agent by remote access (here no agent runs, so the read starts nothing).
TEST(SetLoginInfoRemote, ARemoteCameraIsReadThroughItsAgent)
{
    vxtest::WindowTestEnv env;
    ONVIF_DEVICE_EX record = vxtest::makeDevice("127.0.0.1", 80, "", 0);
    strcpy(record.onvif_device.binfo.XAddr.host, "p2p://cam-1");
    record.is_p2p = 1;
    record.state = 1;
    ONVIF_DEVICE_EX* device = env.store.addDevice(&record);
    ASSERT_NE(device, nullptr);
    OnvifClient window;
    window.deviceTree()->setCurrentDeviceIndex(env.store.deviceModel->index(0, 0));
    ASSERT_NE(window.remoteAccess(), nullptr);

    answerLoginBox({QStringLiteral("admin"), QStringLiteral("secret"), 1}, true);
    window.slotSetLoginInfo();
    EXPECT_STREQ(device->onvif_device.username, "admin");
    EXPECT_STREQ(device->onvif_device.password, "secret");
    EXPECT_EQ(device->onvif_device.wsSecurity, 1);
    // Marked until the camera takes it; no LAN read thread.
    EXPECT_EQ(device->login_required, 1);
    EXPECT_EQ(device->info_thread, pthread_t(0));
    EXPECT_EQ(window.remoteAccess()->decisions().newLoginReads, 1);
    EXPECT_TRUE(env.prompts.isEmpty());
}

// A camera simulator that takes only WS-Security with admin/secret; the record
// starts with the refused admin/wrong and the WS-Security method.
class SetLoginChecked : public ::testing::Test {
protected:
    void SetUp() override
    {
        OnvifClient::options().isLocalHost = [](const char*) { return true; };
        ASSERT_TRUE(camera.start("camera_sim.py", {"--auth", "wsse", "--user", "admin", "--password", "secret"}));
        ONVIF_DEVICE_EX record = vxtest::makeDevice("127.0.0.1", camera.port(), "", 0);
        record.flag = 1;
        strcpy(record.onvif_device.username, "admin");
        strcpy(record.onvif_device.password, "wrong");
        record.onvif_device.wsSecurity = 1;
        device = env.store.addDevice(&record);
        ASSERT_NE(device, nullptr);
        window = std::make_unique<OnvifClient>();
        window->deviceTree()->setCurrentDeviceIndex(env.store.deviceModel->index(0, 0));
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return device->login_required != 0 && device->state == 1 && device->info_thread == 0; }, 30000));
    }
    void TearDown() override { window.reset(); }

    vxtest::WindowTestEnv env;
    vxtest::PeerProcess camera;
    ONVIF_DEVICE_EX* device = nullptr;
    std::unique_ptr<OnvifClient> window;
};

const QString kRefused =
    QStringLiteral("The camera rejected the login. Check the username, password and authentication method.");

// Works the modal box through the tries, then leaves it with Cancel when it is
// still open (a test that failed halfway never hangs in exec()).
void workLoginBox(const QStringList& passwords, QStringList* seen)
{
    QTimer::singleShot(0, [passwords, seen]() {
        auto* dialog = qobject_cast<SetLoginUser*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        const QPointer<SetLoginUser> guarded(dialog);
        auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("btnConfirm"));
        seen->append(dialog->findChild<QComboBox*>(QStringLiteral("cmbAuthMethod"))->currentText());
        for (const QString& password : passwords) {
            dialog->findChild<QLineEdit*>(QStringLiteral("editPassword"))->setText(password);
            confirm->click();
            const bool settled = QTest::qWaitFor(
                [&] { return guarded.isNull() || !guarded->isVisible() || confirm->isEnabled(); }, 30000);
            seen->append(QStringLiteral("%1 settled=%2 open=%3").arg(password).arg(settled).arg(
                !guarded.isNull() && guarded->isVisible()));
            if (guarded.isNull() || !guarded->isVisible())
                return;
            seen->append(dialog->findChild<QLabel*>(QStringLiteral("playbackLoginFeedback"))->text());
        }
        if (!guarded.isNull() && guarded->isVisible())
            dialog->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    });
}

TEST_F(SetLoginChecked, RefusedLoginIsToldAndTheBoxStaysOpen)
{
    QStringList seen;
    workLoginBox({QStringLiteral("nope"), QStringLiteral("secret")}, &seen);
    window->slotSetLoginInfo();
    const QStringList expected = {QStringLiteral("WS-Username Token"), QStringLiteral("nope settled=1 open=1"),
        kRefused, QStringLiteral("secret settled=1 open=0")};
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(env.prompts.isEmpty());
    EXPECT_STREQ(device->onvif_device.password, "secret");
    EXPECT_EQ(device->onvif_device.wsSecurity, 1);
    EXPECT_EQ(device->login_required, 0);
}

TEST_F(SetLoginChecked, LeavingAfterARefusedTryPutsTheOldLoginBack)
{
    QStringList seen;
    workLoginBox({QStringLiteral("nope")}, &seen);
    window->slotSetLoginInfo();
    const QStringList expected = {
        QStringLiteral("WS-Username Token"), QStringLiteral("nope settled=1 open=1"), kRefused};
    EXPECT_EQ(seen, expected);
    EXPECT_STREQ(device->onvif_device.password, "wrong");
    EXPECT_EQ(device->onvif_device.wsSecurity, 1);
    // Read again with the login it had: refused as before.
    ASSERT_TRUE(QTest::qWaitFor([this] { return device->info_thread == 0 && device->refresh_pending == 0; }, 30000));
    EXPECT_EQ(device->login_required, 1);
}

} // namespace
