// The device commands that talk to the camera themselves (reboot, resets,
// snapshot, firmware, backup and restore) on the camera simulator: what each
// answer sends, the failure texts with the camera's reason, and the files moved.
#include "ui/main/onvifclient.h"

#include "app/device_model.h"
#include "app/device_persistence.h"
#include "onvif/device_state/onvif_transfer_reads.h"
#include "tests/common/test_util.h"
#include "tests/ui/config/config_sim_env.h"
#include "ui/config/add_user.h"
#include "ui/config/user_manager.h"
#include "ui/devices/device_tree.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

using vxtest::ConfigSimEnv;

// Each test gets its own camera simulator and client window, with the first device row made
// current. The slots act on that current row. Their boxes, file dialogs and dialogs are recorded
// in sim.env, while sim.sim holds what the camera received, so a test can compare what the user
// saw with what was sent.
class DeviceCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every host counts as local here. The hook is set before the window is built.
        OnvifClient::options().isLocalHost = [](const char*) { return true; };
        ASSERT_TRUE(sim.start());
        window = std::make_unique<OnvifClient>();
        // The slots take their camera from this selection; NoCurrentDeviceDoesNothing clears it
        // and expects none of them to act.
        window->deviceTree()->setCurrentDeviceIndex(sim.env.store.deviceModel->index(0, 0));
        // The window's own read gives the device its profiles.
        ASSERT_TRUE(QTest::qWaitFor([this] { return sim.device->info_thread == 0 && sim.device->onvif_device.curProfile != nullptr; }, 30000));
        // Drops the requests and boxes of the start-up read, so the counts in a test cover only
        // what the test sets off.
        sim.sim.clear_log();
        sim.env.prompts.clear();
    }
    // Destroys the window while the simulator, the store and the temporary directory still exist.
    void TearDown() override { window.reset(); }

    // Answers every message box with answer, recording it.
    void answerWith(QMessageBox::StandardButton answer)
    {
        // The handler captures the fixture, and it stays installed until another one replaces it,
        // so one call can cover several slot calls.
        Prompt::setHandler([this, answer](const PromptRequest& request) {
            sim.env.prompts.append(request);
            // A box that lacks the wanted button gets Ok, so the same handler can answer a Yes/No
            // question and the plain notice after it.
            return request.buttons.testFlag(answer) ? answer : QMessageBox::Ok;
        });
    }

    // How many uploads the camera recorded with this SHA-256.
    int uploadsOf(const std::string& sha) const
    {
        // The simulator reports its state as text, so the uploads are counted as occurrences of
        // the hash in it. Two uploads of the same bytes give 2.
        const std::string state = sim.sim.state();
        int found = 0;
        // The search resumes behind the whole match, so no occurrence is counted twice. It
        // advances by the length of sha, which therefore must not be empty.
        for (size_t at = state.find(sha); at != std::string::npos; at = state.find(sha, at + sha.size()))
            found++;
        return found;
    }

    // Declared before window and so destroyed after it: the window works on the store and the
    // device held here.
    ConfigSimEnv sim;
    std::unique_ptr<OnvifClient> window;
    vxtest::TempDir dir;
};

// One row per restarting command, run through the same three rounds by the test below. The texts
// are UTF-8 and hold a character outside ASCII, so they are read with QString::fromUtf8.
struct RestartCase {
    const char* name;
    void (OnvifClient::*slot)();
    const char* question;
    // Both resets send SetSystemFactoryDefault, so the operation alone cannot tell them apart;
    // bodyPart does that.
    const char* op;
    const char* bodyPart; // in the request body
    const char* counter;  // the simulator's count of it
    const char* failure;  // the failure text before the reason
    const char* done;     // the box after the camera took it
};

// The camera is named as the device tree names it, with its address.
const RestartCase kRestartCases[] = {
    {"Reboot", &OnvifClient::slotReboot, "Do you want to reboot device vx-sim (LAN) · 127.0.0.1", "SystemReboot", "SystemReboot",
        "\"reboots\": 1", "Reboot device vx-sim (LAN) · 127.0.0.1 failed. reason : ",
        "Device vx-sim (LAN) · 127.0.0.1 is restarting. It answers again once it is up."},
    {"Soft", &OnvifClient::slotSoftReset, "Do you want to soft reset device vx-sim (LAN) · 127.0.0.1", "SetSystemFactoryDefault",
        "<tds:FactoryDefault>Soft</tds:FactoryDefault>", "\"soft_resets\": 1",
        "Soft reset device vx-sim (LAN) · 127.0.0.1 failed! reason : ", "Device vx-sim (LAN) · 127.0.0.1 took the soft factory reset."},
    {"Hard", &OnvifClient::slotHardReset, "Do you want to hard reset device vx-sim (LAN) · 127.0.0.1", "SetSystemFactoryDefault",
        "<tds:FactoryDefault>Hard</tds:FactoryDefault>", "\"hard_resets\": 1",
        "Hard reset device vx-sim (LAN) · 127.0.0.1 failed! reason : ", "Device vx-sim (LAN) · 127.0.0.1 took the hard factory reset."},
};

// Each command goes through three rounds: answered No, answered Yes, and answered Yes while the
// camera reports a fault. The prompts are cleared before each round, so index 0 is the question
// and index 1 the outcome.
TEST_F(DeviceCommands, RebootAndResetsAskThenSendAndTellTheReason)
{
    // The log is emptied for each row because Soft and Hard count the same operation. Without
    // that, the Hard row would find the requests of the Soft row and its expected 0 and 1 would
    // not hold.
    for (const RestartCase& c : kRestartCases) {
        SCOPED_TRACE(c.name);
        // No: nothing goes to the camera.
        sim.sim.clear_log();
        sim.env.prompts.clear();
        answerWith(QMessageBox::No);
        (window.get()->*c.slot)();
        // An ASSERT, since the next lines index into the list and must not run when it is empty.
        ASSERT_EQ(sim.env.prompts.size(), 1);
        EXPECT_EQ(sim.env.prompts[0].text, QString::fromUtf8(c.question));
        EXPECT_EQ(sim.env.prompts[0].buttons, QMessageBox::Yes | QMessageBox::No);
        // Enter must not reboot or reset the camera.
        EXPECT_EQ(sim.env.prompts[0].defaultButton, QMessageBox::No);
        EXPECT_EQ(sim.count(c.op), 0);

        // Yes: the request, counted by the camera, and no box after it.
        sim.env.prompts.clear();
        answerWith(QMessageBox::Yes);
        (window.get()->*c.slot)();
        // Exactly one, because the log was emptied at the start of the row and the No round sent
        // nothing.
        EXPECT_EQ(sim.count(c.op), 1);
        // Shows that the right kind of reset was asked for: a soft reset sent as Hard would still
        // pass the count above.
        EXPECT_NE(sim.lastBody(c.op).find(c.bodyPart), std::string::npos) << sim.lastBody(c.op);
        EXPECT_NE(sim.sim.state().find(c.counter), std::string::npos) << sim.sim.state();
        // The outcome is told, as backup's and restore's are.
        ASSERT_EQ(sim.env.prompts.size(), 2);
        EXPECT_EQ(sim.env.prompts[1].text, QString::fromUtf8(c.done));

        // A camera fault: the failure box carries its reason.
        ASSERT_TRUE(sim.sim.control("{\"fault\": \"fault:OperationProhibited\"}"));
        // The Yes handler is still installed, so the question is accepted again and the second box
        // is the failure.
        sim.env.prompts.clear();
        (window.get()->*c.slot)();
        // The fault is lifted before the checks, since the next row needs a camera that accepts
        // its command.
        ASSERT_TRUE(sim.sim.control("{\"fault\": null}"));
        ASSERT_EQ(sim.env.prompts.size(), 2);
        EXPECT_TRUE(sim.env.prompts[1].text.startsWith(QString::fromUtf8(c.failure))) << sim.env.prompts[1].text.toStdString();
        // The prefix matches even when no reason follows, so the length is checked too. strlen
        // counts bytes and size() counts UTF-16 units, and the middle dot takes two bytes but one
        // unit. The reboot prefix is 56 units and 57 bytes, so the text needs at least 58 units,
        // that is, a reason of two characters or more.
        EXPECT_GT(sim.env.prompts[1].text.size(), int(strlen(c.failure)));
        EXPECT_EQ(sim.env.prompts[1].title, QStringLiteral("Tips"));
    }
}

TEST_F(DeviceCommands, NoCurrentDeviceDoesNothing)
{
    // An invalid index leaves the tree without a current device.
    window->deviceTree()->setCurrentDeviceIndex(QModelIndex());
    // Yes is the telling answer: a command that asked in spite of the missing device would go on
    // and leave its request in the log.
    answerWith(QMessageBox::Yes);
    // The list also holds slots that open dialogs, which is why the recorded dialogs are checked
    // along with the prompts and files.
    for (auto slot : {&OnvifClient::slotReboot, &OnvifClient::slotSoftReset, &OnvifClient::slotHardReset,
             &OnvifClient::slotGetSnapshot, &OnvifClient::slotFirmwareUpgrade, &OnvifClient::slotSystemBackup,
             &OnvifClient::slotSystemRestore, &OnvifClient::slotDevInfo, &OnvifClient::slotTimeSetting,
             &OnvifClient::slotUserManager, &OnvifClient::slotSystemLog})
        (window.get()->*slot)();
    EXPECT_TRUE(sim.env.prompts.isEmpty());
    EXPECT_TRUE(sim.env.files.isEmpty());
    EXPECT_TRUE(sim.env.dialogs.isEmpty());
    EXPECT_TRUE(sim.ops().empty());
}

TEST_F(DeviceCommands, SnapshotIsSavedAsDownloaded)
{
    const std::string path = dir.file("shot.jpg");
    // Stands in for the save dialog: it records the caption and chooses the path. It captures by
    // reference, so it relies on path outliving the slot call.
    Prompt::setFileHandler([&](const FileRequest& request) {
        sim.env.files.append(request.caption);
        return QString::fromStdString(path);
    });
    window->slotGetSnapshot();
    ASSERT_EQ(sim.env.files, QStringList {QStringLiteral("Save Snapshot")});
    EXPECT_TRUE(sim.env.prompts.isEmpty());

    // The same image the kit downloads straight from the camera.
    ONVIF_DEVICE direct;
    // A second device record, set up by the simulator itself, fetches the image without going
    // through the window.
    sim.sim.init_device(&direct);
    char* data = nullptr;
    int length = 0;
    ASSERT_EQ(GetSnapshot(&direct, "Profile_1", &data, &length), 1);
    // QByteArray copies the bytes, so the downloaded buffer can be released before the comparison.
    const QByteArray expected(data, length);
    FreeBuff(data);
    QFile saved(QString::fromStdString(path));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), expected);
    // FF D8 opens a JPEG stream. Without this check, two empty downloads would also compare as
    // equal.
    EXPECT_TRUE(expected.startsWith("\xFF\xD8"));
}

TEST_F(DeviceCommands, FailedSnapshotSaysSoAndAsksForNoFile)
{
    // The fault makes the download itself fail. The empty file list at the end shows that the user
    // is asked for a path only once there is an image to save.
    ASSERT_TRUE(sim.sim.control("{\"fault\": \"fault:NoSnapshot\"}"));
    window->slotGetSnapshot();
    ASSERT_TRUE(sim.sim.control("{\"fault\": null}"));
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].title, QStringLiteral("Get Snapshot"));
    EXPECT_EQ(sim.env.prompts[0].text, QStringLiteral("Get Snapshot failed!"));
    EXPECT_TRUE(sim.env.files.isEmpty());
}

TEST_F(DeviceCommands, FirmwareAndRestoreAskOnceChosenThenUploadTheFile)
{
    const std::string path = dir.file("upload.bin");
    QByteArray bytes;
    // The pattern runs through all 256 byte values, because 7 and 256 share no factor: 0, 7, 14,
    // and at i = 37 the value 259 wraps to 3. An upload that stopped at a zero byte or changed
    // high bytes would get another hash.
    for (int i = 0; i < 70000; i++)
        bytes.append(char(i * 7));
    {
        // The enclosing block closes the file, so all bytes are written out before a slot reads
        // it.
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const std::string sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
    Prompt::setFileHandler([&](const FileRequest&) { return QString::fromStdString(path); });

    struct Case {
        void (OnvifClient::*slot)();
        // %1 takes the chosen path, so the file dialog has to come before the question.
        const char* question;
        const char* done;
    };
    const Case cases[] = {
        {&OnvifClient::slotFirmwareUpgrade, "Upgrade the firmware of vx-sim (LAN) · 127.0.0.1 with %1? The camera restarts.",
            "Firmware upgrade successful."},
        {&OnvifClient::slotSystemRestore, "Restore the configuration of vx-sim (LAN) · 127.0.0.1 from %1? The camera restarts.",
            "System restore successful"},
    };
    // Both commands upload the same bytes, and the simulator keeps its record between them. The
    // restore row therefore starts at 1 and expects 2 after its Yes.
    int uploads = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        // No: nothing is uploaded.
        sim.env.prompts.clear();
        answerWith(QMessageBox::No);
        (window.get()->*c.slot)();
        ASSERT_EQ(sim.env.prompts.size(), 1);
        EXPECT_EQ(sim.env.prompts[0].text, QString::fromUtf8(c.question).arg(QString::fromStdString(path)));
        EXPECT_EQ(sim.env.prompts[0].defaultButton, QMessageBox::No);
        // Still the count from before this row: choosing a file alone must not send it.
        EXPECT_EQ(uploadsOf(sha), uploads);

        sim.env.prompts.clear();
        answerWith(QMessageBox::Yes);
        (window.get()->*c.slot)();
        ASSERT_EQ(sim.env.prompts.size(), 2);
        EXPECT_EQ(sim.env.prompts[1].text, QString::fromUtf8(c.done));
        uploads++;
        EXPECT_EQ(uploadsOf(sha), uploads) << sim.sim.state();
    }
}

TEST_F(DeviceCommands, BackupIsSavedAsTheCameraSendsIt)
{
    const std::string path = dir.file("backup.bin");
    QString startedAt;
    Prompt::setFileHandler([&](const FileRequest& request) {
        sim.env.files.append(request.caption);
        // Keeps the folder the dialog would open in. If no dialog came up, the string would stay
        // empty and fail the comparison with the home folder below.
        startedAt = request.directory;
        return QString::fromStdString(path);
    });
    window->slotSystemBackup();
    // The save dialog starts in the user's folder, never beside the executable.
    EXPECT_FALSE(startedAt.startsWith(QCoreApplication::applicationDirPath())) << startedAt.toStdString();
    EXPECT_TRUE(startedAt == QDir::homePath() ||
        startedAt == QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        << startedAt.toStdString();
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].text, QStringLiteral("System backup successful"));
    // Fetches the same backup over plain HTTP, which gives the expected bytes without the client's
    // own download code.
    auto [status, body] = sim.sim.raw("GET /snapshot?profile=backup HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    ASSERT_EQ(status, 200);
    QFile saved(QString::fromStdString(path));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // toStdString keeps zero bytes, so the whole content is compared and not just the part before
    // the first zero.
    EXPECT_EQ(saved.readAll().toStdString(), body);

    // A camera without a backup address: the failure, and no file written.
    ASSERT_TRUE(sim.sim.control("{\"backup_uri\": false}"));
    // Removes the success box of the first half, so index 0 is the answer of the second backup.
    sim.env.prompts.clear();
    const std::string second = dir.file("none.bin");
    Prompt::setFileHandler([&](const FileRequest&) { return QString::fromStdString(second); });
    window->slotSystemBackup();
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].text, QStringLiteral("System backup failed"));
}

TEST_F(DeviceCommands, ANewPasswordOfTheOwnAccountIsKeptForTheNextLogin)
{
    // The handler runs in place of every dialog and is entered twice here. slotUserManager brings
    // it the user manager, and slotSetUser, called from inside it, brings it the editor. The
    // editor is therefore handled first, and any other dialog is rejected.
    Prompt::setDialogHandler([](QDialog& dialog) {
        if (auto* editor = qobject_cast<AddUser*>(&dialog)) {
            editor->findChild<QLineEdit*>(QStringLiteral("editUserPass"))->setText(QStringLiteral("N3w-pass"));
            editor->findChild<QLineEdit*>(QStringLiteral("editUserPass2"))->setText(QStringLiteral("N3w-pass"));
            editor->findChild<QPushButton*>(QStringLiteral("btnConfirm"))->click();
            // The result set by the confirm click is passed on, so the manager sees what a user's
            // click would have given it.
            return editor->result();
        }
        auto* manager = qobject_cast<UserManager*>(&dialog);
        if (manager == nullptr)
            return int(QDialog::Rejected);
        auto* table = manager->findChild<QTableWidget*>(QStringLiteral("tableUser"));
        // The user list arrives after the dialog opens, so the row must be waited for before it is
        // selected. EXPECT is used because an ASSERT returns without a value, which a lambda
        // returning int does not allow.
        EXPECT_TRUE(QTest::qWaitFor([&] { return table->rowCount() == 1; }, 30000));
        table->setCurrentCell(0, 0); // admin, the account the client uses
        manager->slotSetUser();
        // Waits for the new password to be taken while the manager is still open, since returning
        // from the handler ends the dialog.
        EXPECT_TRUE(QTest::qWaitFor([&] { return manager->ownPassword().has_value(); }, 30000));
        return int(QDialog::Rejected);
    });
    window->slotUserManager();
    // The manager was closed with Rejected, and the password must still reach both the device
    // record in memory and the stored secrets.
    EXPECT_STREQ(sim.device->onvif_device.password, "N3w-pass");
    EXPECT_EQ(sim.env.app.secrets->entries.value(deviceSecretKey(*sim.device)), QStringLiteral("N3w-pass"));
    EXPECT_TRUE(sim.env.prompts.isEmpty());
}

} // namespace
