// Every command that deletes something on the camera asks first, on the camera
// simulator with the console window open: the question names the item and the
// camera as the tree does, No is the default and sends nothing, Yes sends it.
// Removing a camera from the device list asks the same way.
#include "ui/main/onvifclient.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/services/recording/trc_req.h"
#include "onvif/services/recording/trc_res.h"
#include "tests/ui/config/config_sim_env.h"
#include "ui/config/preset_manager.h"
#include "ui/config/user_manager.h"
#include "ui/devices/device_tree.h"
#include "ui/kit/device_call.h"
#include "ui/profiles/osd_setting.h"
#include "ui/recordings/receiver_manager.h"
#include "ui/recordings/recording_control.h"

#include <QLabel>
#include <QListWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

using vxtest::ConfigSimEnv;

const QString kCamera = QStringLiteral("vx-sim (LAN) · 127.0.0.1");

// The name has to be the table's objectName: findChild returns null for an unknown one, and the
// callers use the result directly.
QTableWidget* tableOf(QWidget& dialog, const char* name)
{
    return dialog.findChild<QTableWidget*>(QLatin1String(name));
}

// qWaitFor keeps the event loop turning, which results queued from worker threads need to reach a
// dialog. It returns as soon as done holds and gives false after 30 seconds, so the result has to
// be asserted.
bool waitFor(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 30000);
}

// Each test gets its own simulator, store and console window. SetUp fills the camera before the
// window exists, so the window's first read already finds the users, OSDs and receiver.
class DeletionsAsk : public ::testing::Test {
protected:
    void SetUp() override
    {
        OnvifClient::options().isLocalHost = [](const char*) { return true; };
        // The order of the presets matters: presetRow waits for exactly two and picks row 1, which
        // is Parking.
        ASSERT_TRUE(sim.start({"--presets", "Entrance,Parking", "--with", "recording,search,receiver"}));
        // admin is the account the device record logs in with, guest is not. The two lead to
        // different questions when deleted.
        ASSERT_TRUE(sim.sim.control(R"({"users": [{"name": "admin", "password": "admin", "level": "Administrator"},
            {"name": "guest", "password": "g1", "level": "User"}]})"));
        // One text and one image OSD, because the question shows different details for them: "Gate
        // 2" for the first, "/osd/logo.png" for the second.
        ASSERT_TRUE(sim.sim.control(R"({"osds": [{"token": "OSD_1", "vsc": "VSC_1", "type": "Text",
            "pos_type": "UpperLeft", "text_type": "Plain", "plain": "Gate 2"}, {"token": "OSD_2", "vsc": "VSC_1",
            "type": "Image", "pos_type": "LowerRight", "img": "/osd/logo.png"}]})"));
        // Exactly one receiver, the count receiverRow waits for.
        ASSERT_TRUE(sim.sim.control(R"({"receivers_raw": [{"token": "Receiver_7", "mode": "AutoConnect",
            "uri": "rtsp://127.0.0.1/a", "stream": "RTP-Unicast", "protocol": "UDP"}]})"));
        window = std::make_unique<OnvifClient>();
        window->deviceTree()->setCurrentDeviceIndex(sim.env.store.deviceModel->index(0, 0));
        // The window's own read names the camera and gives it its profiles.
        ASSERT_TRUE(waitFor([this] { return sim.device->info_thread == 0 && sim.device->onvif_device.curProfile != nullptr; }));
        // Boxes raised while the window was starting are dropped, so a test counts only its own
        // questions.
        sim.env.prompts.clear();
    }
    // The window goes while the simulator and the store it works with are still alive.
    void TearDown() override { window.reset(); }

    // Answers every message box with answer, recording it.
    void answerWith(QMessageBox::StandardButton answer)
    {
        // A box that doesn't offer the wanted button gets Ok: with answer Yes, a plain message box
        // showing only Ok is closed with Ok. It is recorded all the same, so an unexpected message
        // shows up in the prompt count. Each call replaces the previous handler.
        Prompt::setHandler([this, answer](const PromptRequest& request) {
            sim.env.prompts.append(request);
            return request.buttons.testFlag(answer) ? answer : QMessageBox::Ok;
        });
    }

    // Declared before window, so it is also destroyed after it.
    ConfigSimEnv sim;
    std::unique_ptr<OnvifClient> window;
};

// One deletion: the dialog opened with the item selected, the command, and what
// the camera is asked.
struct Deletion {
    const char* name;
    std::function<std::unique_ptr<QWidget>(ONVIF_DEVICE_EX*)> open; // read and selected
    std::function<void(QWidget&)> remove;
    // True when no camera call of the dialog is outstanding. It is checked before the command and
    // waited for after each answer.
    std::function<bool(QWidget&)> idle;
    const char* title;
    // A QString, unlike the other texts, because it is put together at run time from the camera
    // label and, for the job, a token the camera chose.
    QString question;
    const char* op;
    // A bare pointer: the text behind it must outlive the table.
    const char* sent; // in the request body
};

// The cast is unchecked, so Dialog must be the class that the same table row's open function
// creates.
template <typename Dialog> bool notBusy(QWidget& dialog)
{
    return !static_cast<Dialog&>(dialog).busy();
}

// Judged by the status label: text left standing there counts as busy and would keep a wait going
// until it times out.
bool usersIdle(QWidget& dialog)
{
    return dialog.findChild<QLabel*>(QStringLiteral("labStatus"))->text().isEmpty();
}

// The checks are EXPECT because gtest's ASSERT macros return without a value and can't be used in
// a function that returns one.
std::unique_ptr<QWidget> userRow(ONVIF_DEVICE_EX* device, const QString& name)
{
    auto dialog = std::make_unique<UserManager>(device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    QTableWidget* users = tableOf(*dialog, "tableUser");
    // A row is required as well as an empty label, since a table that hasn't been filled yet could
    // look idle.
    EXPECT_TRUE(waitFor([&] { return users->rowCount() > 0 && usersIdle(*dialog); }));
    // The search covers every column. An exact match keeps "admin" from also finding a cell that
    // reads "Administrator".
    const QList<QTableWidgetItem*> found = users->findItems(name, Qt::MatchExactly);
    EXPECT_EQ(found.size(), 1);
    if (!found.isEmpty())
        users->setCurrentCell(found.first()->row(), 0);
    return dialog;
}

std::unique_ptr<QWidget> osdRow(ONVIF_DEVICE_EX* device, bool media2, int row)
{
    // Both kinds are held as OSDSetting, which is why the deletion table can use the same casts
    // for the Media2 dialog.
    std::unique_ptr<OSDSetting> dialog = media2 ? std::make_unique<OSDSetting2>(device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags())
                                                : std::make_unique<OSDSetting>(device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    EXPECT_TRUE(waitFor([&] { return dialog->isIdle(); }));
    tableOf(*dialog, "tableOSDs")->setCurrentCell(row, 0);
    return dialog;
}

std::unique_ptr<QWidget> presetRow(ONVIF_DEVICE_EX* device)
{
    auto dialog = std::make_unique<PresetManager>(device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    auto* presets = dialog->findChild<QListWidget*>(QStringLiteral("listPreset"));
    EXPECT_TRUE(waitFor([&] { return presets->count() == 2 && !dialog->busy(); }));
    presets->setCurrentRow(1);
    return dialog;
}

// The recording control with the recording row (and the track row) selected.
std::unique_ptr<QWidget> recordingRow(ONVIF_DEVICE_EX* device, int recording, int track)
{
    auto dialog = std::make_unique<RecordingControl>(device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    // The recordings have to be read before a row can be selected; the second wait is for the
    // tracks of that recording.
    EXPECT_TRUE(waitFor([&] { return !dialog->busy(); }));
    tableOf(*dialog, "tableRecording")->setCurrentCell(recording, 0);
    QTableWidget* tracks = tableOf(*dialog, "tableTrack");
    // With track 2 this needs at least three rows. With track -1 even an empty table passes (0 >
    // -1), so only the busy check counts and no track is selected.
    EXPECT_TRUE(waitFor([&] { return tracks->rowCount() > track && !dialog->busy(); }));
    if (track >= 0)
        tracks->setCurrentCell(track, 0);
    return dialog;
}

std::unique_ptr<QWidget> jobRow(ONVIF_DEVICE_EX* device)
{
    auto dialog = std::make_unique<RecordingControl>(device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    QTableWidget* jobs = tableOf(*dialog, "tableRecordingJob");
    // The one job is the one the test creates on the camera, so this works only after that and
    // before the job is deleted.
    EXPECT_TRUE(waitFor([&] { return jobs->rowCount() == 1 && !dialog->busy(); }));
    jobs->setCurrentCell(0, 0);
    return dialog;
}

std::unique_ptr<QWidget> receiverRow(ONVIF_DEVICE_EX* device)
{
    auto dialog = std::make_unique<ReceiverManager>(device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    QTableWidget* receivers = tableOf(*dialog, "tableReceiver");
    EXPECT_TRUE(waitFor([&] { return receivers->rowCount() == 1 && !dialog->busy(); }));
    receivers->setCurrentCell(0, 1);
    return dialog;
}

TEST_F(DeletionsAsk, TheQuestionNamesItemAndCameraAndNoSendsNothing)
{
    // An idle job on Recording_1, made directly on the camera.
    QString job;
    {
        // The request runs on a copy of the device structure, apart from the record the window
        // uses.
        ONVIF_DEVICE device = sim.device->onvif_device;
        trc_CreateRecordingJob_REQ request;
        // Zeroing leaves the fields not set below at 0 and the strings terminated.
        memset(&request, 0, sizeof(request));
        strcpy(request.JobConfiguration.RecordingToken, "Recording_1");
        strcpy(request.JobConfiguration.Mode, "Idle");
        request.JobConfiguration.Priority = 1;
        request.JobConfiguration.SourceCount = 1;
        request.JobConfiguration.Source[0].SourceTokenFlag = 1;
        request.JobConfiguration.Source[0].SourceToken.TypeFlag = 1;
        strcpy(request.JobConfiguration.Source[0].SourceToken.Type, "http://www.onvif.org/ver10/schema/Profile");
        strcpy(request.JobConfiguration.Source[0].SourceToken.Token, "Profile_1");
        trc_CreateRecordingJob_RES reply;
        memset(&reply, 0, sizeof(reply));
        ASSERT_TRUE(onvif_trc_CreateRecordingJob(&device, &request, &reply));
        job = QString::fromUtf8(reply.JobToken);
        ASSERT_FALSE(job.isEmpty());
    }
    // Keeps the bytes alive for the whole loop, as the table stores only jobToken.c_str().
    const std::string jobToken = job.toStdString();

    // The order counts, because each Yes really deletes. OSD_1 goes first, so OSD_2 is then at row
    // 0 for the Media2 case. The track META001 is deleted before its recording, Recording_2. The
    // login account comes last, so no later case depends on it.
    const Deletion deletions[] = {
        {"user", [](ONVIF_DEVICE_EX* d) { return userRow(d, QStringLiteral("guest")); },
            [](QWidget& w) { static_cast<UserManager&>(w).slotDeleteUser(); }, usersIdle, "Delete User",
            QStringLiteral("Delete user guest from %1?").arg(kCamera), "DeleteUsers", "guest"},
        {"osd", [](ONVIF_DEVICE_EX* d) { return osdRow(d, false, 0); },
            [](QWidget& w) { static_cast<OSDSetting&>(w).slotDelete(); },
            [](QWidget& w) { return static_cast<OSDSetting&>(w).isIdle(); }, "Delete OSD",
            QStringLiteral("Delete OSD OSD_1 (Gate 2) from %1?").arg(kCamera), "DeleteOSD", "OSD_1"},
        {"osd media2", [](ONVIF_DEVICE_EX* d) { return osdRow(d, true, 0); },
            [](QWidget& w) { static_cast<OSDSetting&>(w).slotDelete(); },
            [](QWidget& w) { return static_cast<OSDSetting&>(w).isIdle(); }, "Delete OSD",
            QStringLiteral("Delete OSD OSD_2 (/osd/logo.png) from %1?").arg(kCamera), "DeleteOSD", "OSD_2"},
        {"preset", presetRow, [](QWidget& w) { static_cast<PresetManager&>(w).slotRemovePreset(); },
            notBusy<PresetManager>, "Remove preset", QStringLiteral("Remove preset Parking from %1?").arg(kCamera),
            "RemovePreset", "<tptz:PresetToken>"},
        {"receiver", receiverRow, [](QWidget& w) { static_cast<ReceiverManager&>(w).slotDelete(); },
            notBusy<ReceiverManager>, "Delete receiver", QStringLiteral("Delete receiver Receiver_7 on %1?").arg(kCamera),
            "DeleteReceiver", "Receiver_7"},
        {"recording job", jobRow, [](QWidget& w) { static_cast<RecordingControl&>(w).slotDeleteRecordingJob(); },
            notBusy<RecordingControl>, "Warning", QStringLiteral("Delete recording job %1 on %2?").arg(job, kCamera),
            "DeleteRecordingJob", jobToken.c_str()},
        {"track", [](ONVIF_DEVICE_EX* d) { return recordingRow(d, 1, 2); },
            [](QWidget& w) { static_cast<RecordingControl&>(w).slotDeleteTrack(); }, notBusy<RecordingControl>,
            "Warning", QStringLiteral("Delete track META001 of recording Recording_2 on %1 and its recorded data?").arg(kCamera),
            "DeleteTrack", "META001"},
        {"recording", [](ONVIF_DEVICE_EX* d) { return recordingRow(d, 1, -1); },
            [](QWidget& w) { static_cast<RecordingControl&>(w).slotDeleteRecording(); }, notBusy<RecordingControl>,
            "Warning", QStringLiteral("Delete recording Recording_2 on %1 and everything recorded in it?").arg(kCamera),
            "DeleteRecording", "Recording_2"},
        {"own user", [](ONVIF_DEVICE_EX* d) { return userRow(d, QStringLiteral("admin")); },
            [](QWidget& w) { static_cast<UserManager&>(w).slotDeleteUser(); }, usersIdle, "Delete User",
            QStringLiteral("admin is the account this client logs in to %1 with. Delete it?").arg(kCamera),
            "DeleteUsers", "admin"},
    };
    for (const Deletion& d : deletions) {
        SCOPED_TRACE(d.name);
        std::unique_ptr<QWidget> dialog = d.open(sim.device);
        ASSERT_TRUE(d.idle(*dialog));
        // Forgets the reads made while opening and the earlier cases: DeleteOSD and DeleteUsers
        // each occur twice in the table, and the counts below must start from 0.
        sim.sim.clear_log();

        // No: one question, No as the default, nothing sent.
        sim.env.prompts.clear();
        answerWith(QMessageBox::No);
        d.remove(*dialog);
        // ASSERT, since the lines below index the first prompt.
        ASSERT_EQ(sim.env.prompts.size(), 1);
        EXPECT_EQ(sim.env.prompts[0].title, QString::fromUtf8(d.title));
        EXPECT_EQ(sim.env.prompts[0].text, d.question);
        EXPECT_EQ(sim.env.prompts[0].buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(sim.env.prompts[0].defaultButton, QMessageBox::No);
        // Waiting before counting gives a deletion sent in spite of No the time to reach the log.
        ASSERT_TRUE(waitFor([&] { return d.idle(*dialog); }));
        EXPECT_EQ(sim.count(d.op), 0);

        // Yes: the camera is asked once, for the item named.
        sim.env.prompts.clear();
        // The same dialog is used again without selecting anew, so No must also have left the item
        // selected.
        answerWith(QMessageBox::Yes);
        d.remove(*dialog);
        // Idle is part of the condition so that the dialog isn't destroyed with a call still
        // running.
        ASSERT_TRUE(waitFor([&] { return sim.count(d.op) == 1 && d.idle(*dialog); }));
        // A second box, such as an error message after the deletion, would be recorded too and
        // fail this.
        EXPECT_EQ(sim.env.prompts.size(), 1);
        const std::string body = sim.lastBody(d.op);
        // A plain substring search. For the preset it only shows that a token element was sent,
        // not which token.
        EXPECT_NE(body.find(d.sent), std::string::npos) << body;
    }
}

// Removing cameras from the list asks too, naming them; No keeps them listed.
TEST_F(DeletionsAsk, RemovingDevicesFromTheListAsksFirst)
{
    const struct {
        const char* name;
        void (OnvifClient::*slot)();
        const char* title;
        QString question;
    } cases[] = {
        {"remove", &OnvifClient::slotDelDevice, "Remove device", QStringLiteral("Remove %1 from the device list?").arg(kCamera)},
        {"clear", &OnvifClient::slotClearDevices, "Clear devices",
            QStringLiteral("Remove all cameras from the device list (1)?")},
    };
    // Both commands are refused before either is accepted, because the questions need the camera
    // still listed: "clear" expects the count (1).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.env.prompts.clear();
        answerWith(QMessageBox::No);
        (window.get()->*c.slot)();
        ASSERT_EQ(sim.env.prompts.size(), 1);
        EXPECT_EQ(sim.env.prompts[0].title, QString::fromUtf8(c.title));
        EXPECT_EQ(sim.env.prompts[0].text, c.question);
        EXPECT_EQ(sim.env.prompts[0].buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(sim.env.prompts[0].defaultButton, QMessageBox::No);
        // The store and the model behind the list are checked separately, so neither may drop the
        // camera on No.
        EXPECT_EQ(sim.env.store.getDeviceNums(), 1);
        EXPECT_EQ(sim.env.store.deviceModel->rowCount(), 1);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Yes: the one camera goes (clearing an empty list asks nothing).
        sim.env.prompts.clear();
        answerWith(QMessageBox::Yes);
        (window.get()->*c.slot)();
        // "remove" runs first and takes the only camera after one question; "clear" then finds an
        // empty list and asks none. Swapping the cases would break these counts.
        EXPECT_EQ(sim.env.prompts.size(), c.slot == &OnvifClient::slotDelDevice ? 1 : 0);
        EXPECT_EQ(sim.env.store.getDeviceNums(), 0);
    }
}

} // namespace
