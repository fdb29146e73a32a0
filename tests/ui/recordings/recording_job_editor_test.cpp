// The recording job editor on the camera simulator: its lists, the order of its
// checks, priorities outside 0 to 100, and a change that keeps the job's other
// sources, AutoCreateReceiver and track mappings.
#include "ui/recordings/add_recording_job.h"

#include "onvif/core/onvif_ops.h"
#include "onvif/services/recording/trc_req.h"
#include "onvif/services/recording/trc_res.h"
#include "tests/onvif/onvif_schema_check.h"
#include "tests/ui/recordings/recorder_sim_env.h"
#include "ui/kit/device_call.h"
#include "ui/recordings/recording_control.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Tests the job editor in both its uses, adding a job and changing a stored one, and follows the
// result into the request body and the simulator's state. Default RecordingJobParams open it for a
// new job; params with a jobToken open it to modify that job. Its lists are read after
// construction and again after each switch of the source type, so waitLists() has to come before a
// list is used. press() then submits and returns once the editor was accepted or a box appeared.
constexpr const char* kProfile = "http://www.onvif.org/ver10/schema/Profile";
// The tests switch cmbSourceType by index: 0 is the profile type and 1 this receiver type.
constexpr const char* kReceiver = "http://www.onvif.org/ver10/schema/Receiver";

class RecordingJobEditorSim : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.startRecorder()); }

    // Waits until the recording and source lists are in. It is needed again after each change of
    // the source type, which starts a new read.
    bool waitLists(AddRecordingJob& editor)
    {
        return QTest::qWaitFor([&] { return !editor.reading(); }, 30000);
    }
    // Clicks btnAdd and waits for the outcome. True means accepted or a box shown, so callers
    // still have to check which of the two it was.
    bool press(QDialog& editor)
    {
        // Counted before the click, because a failed check shows its box during the click. Counted
        // afterwards, that box would go unnoticed and the wait would run its full 30 s.
        const int before = int(sim.env.prompts.size());
        editor.findChild<QPushButton*>(QStringLiteral("btnAdd"))->click();
        return vxtest::waitEditor(editor, sim.env.prompts, before);
    }
    static QComboBox* combo(QDialog& editor, const char* name)
    {
        return editor.findChild<QComboBox*>(QString::fromLatin1(name));
    }

    vxtest::RecorderSimEnv sim;
};

TEST_F(RecordingJobEditorSim, ANewJobHoldsOneSourceWithItsType)
{
    AddRecordingJob editor(sim.device, RecordingJobParams(), DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitLists(editor));
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Add Recording Job"));
    EXPECT_EQ(combo(editor, "cmbRecording")->count(), 2);
    EXPECT_EQ(combo(editor, "cmbSourceToken")->currentText(), QStringLiteral("Profile_1"));
    // Index 1 is Active, as the request body checked below shows.
    combo(editor, "cmbMode")->setCurrentIndex(1);
    ASSERT_TRUE(press(editor));
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    const std::string body = sim.lastBody("CreateRecordingJob");
    EXPECT_EQ(vxtest::onvif_schema_validate(body), "valid") << body;
    EXPECT_NE(body.find(std::string("<tt:SourceToken Type=\"") + kProfile + "\"><tt:Token>Profile_1</tt:Token>"),
        std::string::npos) << body;
    EXPECT_EQ(body.find("AutoCreateReceiver"), std::string::npos);
    // Searches for a second source behind the first. The closing bracket in the pattern keeps
    // "<tt:SourceToken" from matching.
    EXPECT_EQ(body.find("<tt:Source>", body.find("<tt:Source>") + 1), std::string::npos) << body;
    EXPECT_NE(body.find("<tt:Mode>Active</tt:Mode>"), std::string::npos) << body;
}

// The recording is checked before the source token. Each failed check shows one box, puts the
// focus on the list to be filled and sends nothing.
TEST_F(RecordingJobEditorSim, ChecksComeInOrder)
{
    // No recordings: the recording check comes first, even with a source chosen.
    ASSERT_TRUE(sim.sim.control(R"({"fault_ops": {"GetRecordings": "fault:InvalidArgVal"}})"));
    AddRecordingJob editor(sim.device, RecordingJobParams(), DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    editor.show();
    ASSERT_TRUE(waitLists(editor));
    EXPECT_EQ(combo(editor, "cmbRecording")->count(), 0);
    EXPECT_GT(combo(editor, "cmbSourceToken")->count(), 0);
    // A plain click instead of press(), as these checks answer within the click and the prompt can
    // be read right after it.
    editor.findChild<QPushButton*>(QStringLiteral("btnAdd"))->click();
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_EQ(sim.env.prompts[0].text, QStringLiteral("Please select recording"));
    EXPECT_EQ(editor.focusWidget(), combo(editor, "cmbRecording"));

    // Recordings but no receiver to take as source.
    ASSERT_TRUE(sim.sim.control(R"({"fault_ops": {}})"));
    AddRecordingJob second(sim.device, RecordingJobParams(), DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    second.show();
    ASSERT_TRUE(waitLists(second));
    // The simulator has no receivers unless a test adds some, so switching to the receiver type
    // leaves the token list empty.
    combo(second, "cmbSourceType")->setCurrentIndex(1);
    ASSERT_TRUE(waitLists(second));
    EXPECT_EQ(combo(second, "cmbSourceToken")->count(), 0);
    second.findChild<QPushButton*>(QStringLiteral("btnAdd"))->click();
    ASSERT_EQ(sim.env.prompts.size(), 2);
    EXPECT_EQ(sim.env.prompts[1].text, QStringLiteral("Please select source token"));
    EXPECT_EQ(second.focusWidget(), combo(second, "cmbSourceToken"));
    EXPECT_EQ(sim.count("CreateRecordingJob"), 0);
}

TEST_F(RecordingJobEditorSim, EachTypeSwitchReadsAgain)
{
    // A single receiver with a token of its own, so the current text shows which of the two lists
    // is loaded.
    ASSERT_TRUE(sim.sim.control(R"({"receivers_raw": [{"token": "R9", "mode": "AutoConnect", "uri": "rtsp://127.0.0.1/x"}]})"));
    AddRecordingJob editor(sim.device, RecordingJobParams(), DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitLists(editor));
    // Opening the editor has already read the profiles, so only the reads caused by the switches
    // are counted from here.
    const int profiles = sim.count("GetProfiles");
    for (int round = 0; round < 2; round++) {
        combo(editor, "cmbSourceType")->setCurrentIndex(1);
        ASSERT_TRUE(waitLists(editor));
        EXPECT_EQ(combo(editor, "cmbSourceToken")->currentText(), QStringLiteral("R9"));
        combo(editor, "cmbSourceType")->setCurrentIndex(0);
        ASSERT_TRUE(waitLists(editor));
        EXPECT_EQ(combo(editor, "cmbSourceToken")->currentText(), QStringLiteral("Profile_1"));
    }
    // Two rounds, each with one switch to receivers and one back, give 2 receiver reads and 2 more
    // profile reads; a list kept from the first round would leave these counts short.
    EXPECT_EQ(sim.count("GetReceivers"), 2);
    EXPECT_EQ(sim.count("GetProfiles"), profiles + 2);
}

TEST_F(RecordingJobEditorSim, ModifyKeepsStoredValues)
{
    // Stored values must survive the form. 150 and -3 lie outside 0 to 100 and must be neither
    // clipped nor reset, an empty source type is shown as the profile type, and the last case
    // covers a receiver source.
    const struct {
        int32_t priority;
        const char* sourceType;
        const char* typeShown;
    } cases[] = {
        {150, kProfile, kProfile},
        {-3, "", kProfile},
        {40, kReceiver, kReceiver},
    };
    ASSERT_TRUE(sim.sim.control(R"({"receivers_raw": [{"token": "R9", "mode": "AutoConnect", "uri": "rtsp://127.0.0.1/x"}]})"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.priority);
        RecordingJobParams params;
        params.jobToken = "Job_X";
        params.recordingToken = "Recording_2";
        params.mode = QStringLiteral("Active");
        params.priority = c.priority;
        params.sourceType = QString::fromLatin1(c.sourceType);
        // The token has to fit the type to be found in its list. Profile_2 and Recording_2 are not
        // the first entries, so a list left at its default would fail the checks.
        params.sourceToken = std::string(c.sourceType) == kReceiver ? "R9" : "Profile_2";
        AddRecordingJob editor(sim.device, params, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        ASSERT_TRUE(waitLists(editor));
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Modify Recording Job"));
        EXPECT_EQ(editor.findChild<QSpinBox*>(QStringLiteral("spinPriority"))->value(), c.priority);
        EXPECT_EQ(combo(editor, "cmbRecording")->currentText(), QStringLiteral("Recording_2"));
        EXPECT_EQ(combo(editor, "cmbMode")->currentText(), QStringLiteral("Active"));
        EXPECT_EQ(combo(editor, "cmbSourceType")->currentText().toStdString(), c.typeShown);
        EXPECT_EQ(combo(editor, "cmbSourceToken")->currentText().toUtf8(), params.sourceToken);
        // Reads what the form would yield without submitting it, which is enough here because
        // Job_X is never created on the simulator.
        const onvif_RecordingJobConfiguration config = editor.configuration();
        EXPECT_EQ(config.Priority, c.priority);
        EXPECT_STREQ(config.RecordingToken, "Recording_2");
    }
}

// The editor shows only the first source, so a change must carry over what it does not show: the
// second source, its AutoCreateReceiver and the track mappings of both.
TEST_F(RecordingJobEditorSim, AChangeKeepsSourcesReceiverAndTracks)
{
    ASSERT_TRUE(sim.sim.control(R"({"receivers_raw": [{"token": "R9", "mode": "AutoConnect", "uri": "rtsp://127.0.0.1/x"}]})"));
    ONVIF_DEVICE device = sim.device->onvif_device;
    trc_CreateRecordingJob_REQ request;
    memset(&request, 0, sizeof(request));
    onvif_RecordingJobConfiguration& config = request.JobConfiguration;
    strcpy(config.RecordingToken, "Recording_1");
    strcpy(config.Mode, "Idle");
    config.Priority = 150;
    config.SourceCount = 2;
    config.Source[0].SourceTokenFlag = 1;
    config.Source[0].SourceToken.TypeFlag = 1;
    strcpy(config.Source[0].SourceToken.Type, kProfile);
    strcpy(config.Source[0].SourceToken.Token, "Profile_1");
    config.Source[0].TracksCount = 1;
    strcpy(config.Source[0].Tracks[0].SourceTag, "vid");
    strcpy(config.Source[0].Tracks[0].Destination, "VIDEO001");
    config.Source[1].SourceTokenFlag = 1;
    config.Source[1].SourceToken.TypeFlag = 1;
    strcpy(config.Source[1].SourceToken.Type, kReceiver);
    strcpy(config.Source[1].SourceToken.Token, "R9");
    // Present but false, which differs from left out: the stored state further down has false for
    // this source and null for the first one.
    config.Source[1].AutoCreateReceiverFlag = 1;
    config.Source[1].AutoCreateReceiver = 0;
    config.Source[1].TracksCount = 1;
    strcpy(config.Source[1].Tracks[0].SourceTag, "aud");
    strcpy(config.Source[1].Tracks[0].Destination, "AUDIO001");
    ASSERT_TRUE(onvif_trc_CreateRecordingJob(&device, &request, nullptr));

    RecordingControl dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.busy(); }, 30000));
    QTableWidget* jobs = vxtest::table(dialog, "tableRecordingJob");
    ASSERT_EQ(jobs->rowCount(), 1);
    EXPECT_EQ(vxtest::cell(jobs, 0, 4), QStringLiteral("150"));
    jobs->setCurrentCell(0, 0);
    // Starts at -1, so the later check for 150 also fails if the handler never reached the editor.
    int shownPriority = -1;
    // The handler works the editor while slotModifyRecordingJob() has it open. It captures this
    // test's locals by reference, so it may only run while they exist.
    sim.onDialog([&](QDialog& opened) {
        auto* editor = qobject_cast<AddRecordingJob*>(&opened);
        // A wrong dialog or lists that never arrive end in Rejected, so the test fails at the wait
        // below and does not hang in the open editor.
        if (editor == nullptr || !waitLists(*editor))
            return int(QDialog::Rejected);
        shownPriority = editor->findChild<QSpinBox*>(QStringLiteral("spinPriority"))->value();
        combo(*editor, "cmbMode")->setCurrentIndex(1);
        // Index 1 is Profile_2, the only part of the first source that is changed here.
        combo(*editor, "cmbSourceToken")->setCurrentIndex(1);
        press(*editor);
        return editor->result();
    });
    dialog.slotModifyRecordingJob();
    // Accepting the editor makes the dialog read the jobs again, so the wait asks for the new mode
    // in the refilled row and not just for an idle dialog.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.busy() && jobs->rowCount() == 1 && vxtest::cell(jobs, 0, 3) == QStringLiteral("Active"); }, 30000));
    EXPECT_EQ(shownPriority, 150);
    const std::string body = sim.lastBody("SetRecordingJobConfiguration");
    EXPECT_EQ(vxtest::onvif_schema_validate(body), "valid") << body;
    // Compares what the simulator stored, not only what was sent. The first source has its new
    // token with the old vid mapping, and the second is the same as when it was created.
    const std::string state = sim.sim.state();
    EXPECT_NE(state.find("\"mode\": \"Active\", \"priority\": 150"), std::string::npos);
    EXPECT_NE(state.find("{\"auto_create_receiver\": null, \"token\": \"Profile_2\", \"tracks\": [[\"vid\", "
                         "\"VIDEO001\"]], \"type\": \"http://www.onvif.org/ver10/schema/Profile\"}, "
                         "{\"auto_create_receiver\": false, \"token\": \"R9\", \"tracks\": [[\"aud\", \"AUDIO001\"]], "
                         "\"type\": \"http://www.onvif.org/ver10/schema/Receiver\"}"),
        std::string::npos);
    EXPECT_TRUE(sim.env.prompts.isEmpty());
}

// No job with this token exists, so the simulator refuses the change. The editor must then report
// the reason and stay open with its input.
TEST_F(RecordingJobEditorSim, ARefusedChangeKeepsTheEditorOpen)
{
    RecordingJobParams params;
    params.jobToken = "Job_missing";
    params.recordingToken = "Recording_1";
    params.mode = QStringLiteral("Idle");
    AddRecordingJob editor(sim.device, params, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    editor.show();
    ASSERT_TRUE(waitLists(editor));
    // True through the box this time, not through Accepted; the prompt checks that follow tell the
    // two apart.
    ASSERT_TRUE(press(editor));
    ASSERT_EQ(sim.env.prompts.size(), 1);
    EXPECT_TRUE(sim.env.prompts[0].text.startsWith(QStringLiteral("Modify Recording Job failed!!! reason : ")))
        << sim.env.prompts[0].text.toStdString();
    // The token in the message shows that the device's own reason is passed on, not just a general
    // failure text.
    EXPECT_NE(sim.env.prompts[0].text.indexOf(QStringLiteral("Job_missing")), -1) << sim.env.prompts[0].text.toStdString();
    EXPECT_TRUE(editor.isVisible());
    // Escape, which closes a plain QDialog, must leave this editor open.
    QTest::keyClick(&editor, Qt::Key_Escape);
    EXPECT_TRUE(editor.isVisible());
}

} // namespace
