// The recording control dialog on the camera simulator's recorder: the tables,
// the information read per row, tracks following the current row, the job
// commands and the questions before recorded video is deleted.
#include "ui/recordings/recording_control.h"

#include "app/device_caption.h"
#include "base/sys_log.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/services/recording/trc_req.h"
#include "onvif/services/recording/trc_res.h"
#include "app/device_caption.h"
#include "tests/base/kit_log_capture.h"
#include "tests/ui/recordings/recorder_sim_env.h"
#include "ui/kit/device_call.h"
#include "ui/recordings/add_recording_job.h"
#include "ui/recordings/receiver_manager.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>

namespace {

class RecordingControlSim : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against a simulator
    // that did not start.
    void SetUp() override { ASSERT_TRUE(sim.startRecorder()); }

    // Polls busy() while the event loop keeps running, which lets the dialog take in its replies.
    // Gives false after 30 s, so callers wrap it in ASSERT_TRUE.
    bool waitIdle(RecordingControl& dialog)
    {
        return QTest::qWaitFor([&] { return !dialog.busy(); }, 30000);
    }

    // A job on Recording_1 fed by Profile_1, made directly on the device.
    void createJob(const char* mode)
    {
        // The call works on a local copy of the struct, so what it writes into the struct's own
        // members is dropped on return and does not reach sim.device.
        ONVIF_DEVICE device = sim.device->onvif_device;
        trc_CreateRecordingJob_REQ request;
        // Zeroing leaves every optional part marked absent and every string terminated; only what
        // is set below goes into the request.
        memset(&request, 0, sizeof(request));
        strcpy(request.JobConfiguration.RecordingToken, "Recording_1");
        strcpy(request.JobConfiguration.Mode, mode);
        // The value itself does not matter, but the start and stop test looks for this 7 in column
        // 4 of the job table.
        request.JobConfiguration.Priority = 7;
        request.JobConfiguration.SourceCount = 1;
        // The Flag members mark optional elements as present. Without them the token and its type
        // below would count as left out, whatever their strings hold.
        request.JobConfiguration.Source[0].SourceTokenFlag = 1;
        request.JobConfiguration.Source[0].SourceToken.TypeFlag = 1;
        strcpy(request.JobConfiguration.Source[0].SourceToken.Type, "http://www.onvif.org/ver10/schema/Profile");
        strcpy(request.JobConfiguration.Source[0].SourceToken.Token, "Profile_1");
        // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper,
        // not the test that called it.
        ASSERT_TRUE(onvif_trc_CreateRecordingJob(&device, &request, nullptr));
    }

    // As a fixture member it outlives the dialogs, which are locals of the test bodies and work on
    // sim.device.
    vxtest::RecorderSimEnv sim;
};

// Construction must return with the reads still pending. After them the two recordings are listed,
// while the track table stays empty because no row is current yet.
TEST_F(RecordingControlSim, OpensAtOnceAndFillsTheTables)
{
    RecordingControl dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    EXPECT_TRUE(dialog.busy()); // the reads run after the dialog is built
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("labStatus"))->text(), QStringLiteral("Reading the camera…"));
    ASSERT_TRUE(waitIdle(dialog));
    QTableWidget* recordings = vxtest::table(dialog, "tableRecording");
    ASSERT_EQ(recordings->rowCount(), 2);
    ASSERT_EQ(recordings->columnCount(), 11);
    EXPECT_EQ(vxtest::cell(recordings, 0, 0), QStringLiteral("Recording_1"));
    EXPECT_EQ(vxtest::cell(recordings, 0, 1), QStringLiteral("Profile_1"));
    EXPECT_EQ(vxtest::cell(recordings, 0, 2), QStringLiteral("Stopped"));
    // Only the length is checked, so the test does not depend on the simulator's times: a full
    // date and time such as 2026-12-14 10:00:00 has 10 + 1 + 8 = 19 characters.
    EXPECT_EQ(vxtest::cell(recordings, 0, 3).size(), 19);
    EXPECT_EQ(vxtest::cell(recordings, 0, 10), QStringLiteral("00:00:00"));
    EXPECT_EQ(vxtest::table(dialog, "tableRecordingJob")->rowCount(), 0);
    EXPECT_EQ(vxtest::table(dialog, "tableTrack")->rowCount(), 0);
    EXPECT_TRUE(dialog.windowTitle().startsWith(QStringLiteral("Recording control - ") + deviceCaption(sim.device)));
    // One information request per recording row, so two rows make two.
    EXPECT_EQ(sim.count("GetRecordingInformation"), 2);
    EXPECT_TRUE(sim.env.prompts.isEmpty());
}

TEST_F(RecordingControlSim, RefusedInformationLeavesThreeEmptyCells)
{
    // Every GetRecordingInformation is refused, while GetRecordings still answers. Cells filled by
    // the first must be missing and those filled by the second must stay.
    ASSERT_TRUE(sim.sim.control(R"({"fault_ops": {"GetRecordingInformation": "fault:InvalidArgVal"}})"));
    RecordingControl dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitIdle(dialog));
    QTableWidget* recordings = vxtest::table(dialog, "tableRecording");
    ASSERT_EQ(recordings->rowCount(), 2);
    for (int row = 0; row < 2; row++) {
        // Status, earliest and latest time come from the refused call. They are expected to have
        // no item at all, which cell() tells apart from an item with empty text.
        for (int column : {2, 3, 4})
            EXPECT_EQ(vxtest::cell(recordings, row, column), QStringLiteral("<none>"));
        EXPECT_EQ(vxtest::cell(recordings, row, 5), QStringLiteral("mainStream"));
    }
    // A refusal is an answer: every row was still asked.
    EXPECT_EQ(sim.count("GetRecordingInformation"), 2);
}

// A recording information that leaves elements out: each missing part gives an
// empty cell (a missing status reads as the zero value, "Initiated"), the cells
// from GetRecordings stay, and the other recording's row is untouched.
TEST_F(RecordingControlSim, InformationWithoutElementsLeavesTheirCellsEmpty)
{
    // Each row names the elements left out of Recording_1's information and what must then be
    // shown. A bool says whether a time cell holds its 19 characters or is empty; tracks is the
    // row count of the track table, and the track strings belong to its first row. Leaving out
    // DataFrom and DataTo, for instance, keeps 3 tracks but empties both of the first track's
    // times.
    const struct {
        const char* omit;
        const char* status;
        bool earliest, latest;
        int tracks;
        bool trackFrom, trackTo;
        const char* trackToken;
        const char* trackType;
        const char* trackDescription;
    } cases[] = {
        {R"(["LatestRecording"])", "Stopped", true, false, 3, true, true, "T1", "Audio", "Microphone"},
        {R"(["EarliestRecording"])", "Stopped", false, true, 3, true, true, "T1", "Audio", "Microphone"},
        {R"(["EarliestRecording", "LatestRecording"])", "Stopped", false, false, 3, true, true, "T1", "Audio",
            "Microphone"},
        {R"(["RecordingStatus"])", "Initiated", true, true, 3, true, true, "T1", "Audio", "Microphone"},
        {R"(["Track"])", "Stopped", true, true, 0, false, false, "", "", ""},
        {R"(["DataFrom", "DataTo"])", "Stopped", true, true, 3, false, false, "T1", "Audio", "Microphone"},
        {R"(["TrackType", "Description", "TrackToken"])", "Stopped", true, true, 3, true, true, "", "Video", ""},
        {R"(["RecordingToken", "Source", "EarliestRecording", "LatestRecording", "Content", "Track",
            "RecordingStatus"])", "Initiated", false, false, 0, false, false, "", "", ""},
    };
    // The first track is an audio one, so a missing type (read as "Video") shows.
    ASSERT_TRUE(sim.sim.control(R"({"recording_tracks": {"Recording_1": [["T1", "Audio", "Microphone"],
        ["T2", "Video", "Video track"], ["T3", "Metadata", "Metadata track"]]}})"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.omit);
        // Builds for example {"information_omit": {"Recording_1": ["Track"]}}. It replaces the
        // list of the case before, and the dialog built afterwards reads everything anew, so the
        // cases can share one simulator.
        ASSERT_TRUE(sim.sim.control(std::string(R"({"information_omit": {"Recording_1": )") + c.omit + "}}"));
        RecordingControl dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        ASSERT_TRUE(waitIdle(dialog));
        QTableWidget* recordings = vxtest::table(dialog, "tableRecording");
        QTableWidget* tracks = vxtest::table(dialog, "tableTrack");
        ASSERT_EQ(recordings->rowCount(), 2);
        EXPECT_EQ(vxtest::cell(recordings, 0, 0), QStringLiteral("Recording_1"));
        EXPECT_EQ(vxtest::cell(recordings, 0, 2).toStdString(), c.status);
        EXPECT_EQ(vxtest::cell(recordings, 0, 3).size(), c.earliest ? 19 : 0);
        EXPECT_EQ(vxtest::cell(recordings, 0, 4).size(), c.latest ? 19 : 0);
        // Source, content and retention come from GetRecordings.
        EXPECT_EQ(vxtest::cell(recordings, 0, 5), QStringLiteral("mainStream"));
        EXPECT_EQ(vxtest::cell(recordings, 0, 7), QStringLiteral("Main stream"));
        EXPECT_EQ(vxtest::cell(recordings, 0, 9), QStringLiteral("Recording of the main stream"));
        EXPECT_EQ(vxtest::cell(recordings, 0, 10), QStringLiteral("00:00:00"));
        // The other recording's information is whole.
        EXPECT_EQ(vxtest::cell(recordings, 1, 2), QStringLiteral("Stopped"));
        EXPECT_EQ(vxtest::cell(recordings, 1, 4).size(), 19);

        // Making the row current is what fills the track table.
        recordings->setCurrentCell(0, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.busy(); }, 30000));
        // In the cases without tracks the expected row count is 0, the same as before the
        // selection, so there is no change to wait for. The short pause lets late events arrive
        // before the count is checked.
        QTest::qWait(50);
        ASSERT_EQ(tracks->rowCount(), c.tracks);
        if (c.tracks > 0) {
            EXPECT_EQ(vxtest::cell(tracks, 0, 0).toStdString(), c.trackToken);
            EXPECT_EQ(vxtest::cell(tracks, 0, 1).toStdString(), c.trackType);
            EXPECT_EQ(vxtest::cell(tracks, 0, 2).size(), c.trackFrom ? 19 : 0);
            EXPECT_EQ(vxtest::cell(tracks, 0, 3).size(), c.trackTo ? 19 : 0);
            EXPECT_EQ(vxtest::cell(tracks, 0, 4).toStdString(), c.trackDescription);
        }
        EXPECT_TRUE(sim.env.prompts.isEmpty());
    }
}

// A call without an answer ends the chain of reads, unlike a refusal, after which the next row is
// still asked. Here the first recording's information times out, so neither the second recording's
// information nor the jobs are requested.
TEST_F(RecordingControlSim, AChainStopsAtTheFirstUnansweredCall)
{
    // Shorter than the simulator's delay of 3000, so the client gives up first. It has to be set
    // before the dialog is built, because the reads start with it.
    sim.device->onvif_device.timeout = 1000;
    ASSERT_TRUE(sim.sim.control(R"({"fault_ops": {"GetRecordingInformation": "slow:3000"}})"));
    RecordingControl dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitIdle(dialog));
    // The rows come from GetRecordings, which was answered before the chain broke.
    EXPECT_EQ(vxtest::table(dialog, "tableRecording")->rowCount(), 2);
    EXPECT_EQ(sim.count("GetRecordingInformation"), 1);
    EXPECT_EQ(sim.count("GetRecordingJobs"), 0);
}

TEST_F(RecordingControlSim, TracksFollowTheRowNotTheCell)
{
    // Recording_2 gets two tracks where Recording_1 has three, so the row count alone shows whose
    // tracks are in the table. Its types also cover a known one and an unknown one.
    ASSERT_TRUE(sim.sim.control(R"({"recording_tracks": {"Recording_2": [["T1", "Extended", "ext"], ["T2", "Bogus", "b"]]}})"));
    RecordingControl dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitIdle(dialog));
    QTableWidget* recordings = vxtest::table(dialog, "tableRecording");
    QTableWidget* tracks = vxtest::table(dialog, "tableTrack");
    // Opening the dialog has already asked once per recording, so later requests are counted from
    // here.
    const int before = sim.count("GetRecordingInformation");
    recordings->setCurrentCell(0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tracks->rowCount() == 3 && !dialog.busy(); }, 30000));
    EXPECT_EQ(sim.count("GetRecordingInformation"), before + 1);
    EXPECT_EQ(vxtest::cell(tracks, 0, 0), QStringLiteral("VIDEO001"));
    EXPECT_EQ(vxtest::cell(tracks, 1, 1), QStringLiteral("Audio"));
    // Another column of the same row: no request may follow and the three tracks stay. The wait
    // gives an unwanted request time to reach the simulator.
    recordings->setCurrentCell(0, 5);
    QTest::qWait(200);
    EXPECT_EQ(sim.count("GetRecordingInformation"), before + 1);
    EXPECT_EQ(tracks->rowCount(), 3);
    // The column stays at 5 and only the row changes, which must cause exactly one more read.
    recordings->setCurrentCell(1, 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tracks->rowCount() == 2 && !dialog.busy(); }, 30000));
    EXPECT_EQ(sim.count("GetRecordingInformation"), before + 2);
    EXPECT_EQ(vxtest::cell(tracks, 0, 1), QStringLiteral("Extended"));
    EXPECT_EQ(vxtest::cell(tracks, 1, 1), QStringLiteral("Video")); // a type the kit does not know
}

// Each command that works on a selected recording, track or job must return quietly while nothing
// is selected: no request, no editor and no question.
TEST_F(RecordingControlSim, NoCurrentRowSendsNothing)
{
    createJob("Idle");
    RecordingControl dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitIdle(dialog));
    // Makes sure the job commands meet a table that has a row but no current one, not merely an
    // empty table.
    ASSERT_EQ(vxtest::table(dialog, "tableRecordingJob")->rowCount(), 1);
    const size_t before = sim.ops().size();
    // The slots are called directly, so their own check for a current row is tested, whatever
    // state the buttons are in.
    dialog.slotModifyRecording();
    dialog.slotDeleteRecording();
    dialog.slotAddTrack();
    dialog.slotModifyTrack();
    dialog.slotDeleteTrack();
    dialog.slotModifyRecordingJob();
    dialog.slotDeleteRecordingJob();
    dialog.slotStartRecordingJob();
    dialog.slotStopRecordingJob();
    QTest::qWait(200);
    EXPECT_EQ(sim.ops().size(), before);
    EXPECT_TRUE(sim.env.dialogs.isEmpty());
    EXPECT_TRUE(sim.env.prompts.isEmpty());
}

TEST_F(RecordingControlSim, StartAndStopSendTheModeAndReadTheStatesAgain)
{
    createJob("Idle");
    RecordingControl dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitIdle(dialog));
    QTableWidget* jobs = vxtest::table(dialog, "tableRecordingJob");
    ASSERT_EQ(jobs->rowCount(), 1);
    EXPECT_EQ(vxtest::cell(jobs, 0, 2), QStringLiteral("Idle"));
    EXPECT_EQ(vxtest::cell(jobs, 0, 4), QStringLiteral("7"));
    EXPECT_EQ(vxtest::cell(jobs, 0, 5), QStringLiteral("Profile_1"));
    // The third step stops a job that is already idle: the mode is sent and the state read again
    // all the same.
    const struct {
        void (RecordingControl::*slot)();
        const char* mode;
    } steps[] = {{&RecordingControl::slotStartRecordingJob, "Active"}, {&RecordingControl::slotStopRecordingJob, "Idle"},
        {&RecordingControl::slotStopRecordingJob, "Idle"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.mode);
        // Taken anew in each step, so the wait below needs a state read caused by this command and
        // cannot be met by an earlier one.
        const int states = sim.count("GetRecordingJobState");
        // The step before had the job table filled again, so the current row is set anew before
        // each command.
        jobs->setCurrentCell(0, 1);
        (dialog.*step.slot)();
        // The button must be disabled as soon as the slot returns, so a second command cannot be
        // started from it while the first one runs.
        EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("btnStartRecordingJob"))->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.busy() && jobs->rowCount() == 1 && sim.count("GetRecordingJobState") > states; }, 30000));
        // Matches the element's text together with the start of its closing tag, as in
        // ">Active</", which leaves the namespace prefix open.
        EXPECT_NE(sim.lastBody("SetRecordingJobMode").find(std::string(">") + step.mode + "</"), std::string::npos)
            << sim.lastBody("SetRecordingJobMode");
        EXPECT_EQ(vxtest::cell(jobs, 0, 2).toStdString(), step.mode);
        EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("btnStartRecordingJob"))->isEnabled());
    }
    EXPECT_TRUE(sim.env.prompts.isEmpty());
}

// A refused mode change opens no box and starts no new read; a single warning in the log is its
// only trace.
TEST_F(RecordingControlSim, AFailedStartShowsNothingAndLogsOneLine)
{
    // Capturing starts before the dialog exists and at debug level, so a repeated message at a
    // lower level than the warning would be counted too.
    vxtest::KitLogCapture log(LL_DEBUG);
    createJob("Idle");
    ASSERT_TRUE(sim.sim.control(R"({"fault_ops": {"SetRecordingJobMode": "fault:InvalidArgVal"}})"));
    RecordingControl dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitIdle(dialog));
    QTableWidget* jobs = vxtest::table(dialog, "tableRecordingJob");
    jobs->setCurrentCell(0, 0);
    const int states = sim.count("GetRecordingJobState");
    dialog.slotStartRecordingJob();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.count("SetRecordingJobMode") == 1 && !dialog.busy(); }, 30000));
    // Leaves time for a late box or an unwanted state read to show up before both are ruled out.
    QTest::qWait(100);
    EXPECT_TRUE(sim.env.prompts.isEmpty());
    EXPECT_EQ(sim.count("GetRecordingJobState"), states); // the table stays as it was
    EXPECT_EQ(vxtest::cell(jobs, 0, 2), QStringLiteral("Idle"));
    const std::string text = log.text();
    size_t lines = 0;
    // The search goes on one character after each hit, so every occurrence is counted. The text
    // ends at "Job_" to leave the rest of the token open.
    for (size_t at = text.find("start of job Job_"); at != std::string::npos; at = text.find("start of job Job_", at + 1))
        lines++;
    EXPECT_EQ(lines, 1u) << text;
    EXPECT_TRUE(log.mentions("[WARN]")) << text;
}

TEST_F(RecordingControlSim, DeletingRecordedVideoAsksFirst)
{
    RecordingControl dialog(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
    ASSERT_TRUE(waitIdle(dialog));
    QTableWidget* recordings = vxtest::table(dialog, "tableRecording");
    QTableWidget* tracks = vxtest::table(dialog, "tableTrack");
    recordings->setCurrentCell(1, 0);
    // The tracks of Recording_2 must be in the table before one can be made current; row 2 is then
    // META001.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tracks->rowCount() == 3 && !dialog.busy(); }, 30000));
    tracks->setCurrentCell(2, 0);

    // No (the default) sends nothing.
    sim.answer(QMessageBox::No);
    // The track is asked about first and the recording second, which fixes the order of the two
    // prompts checked below.
    dialog.slotDeleteTrack();
    dialog.slotDeleteRecording();
    ASSERT_EQ(sim.env.prompts.size(), 2);
    EXPECT_EQ(sim.env.prompts[0].title, QStringLiteral("Warning"));
    // The camera is named as everywhere else in questions.
    const QString camera = deviceCaption(sim.device);
    EXPECT_EQ(sim.env.prompts[0].text,
        QStringLiteral("Delete track META001 of recording Recording_2 on %1 and its recorded data?").arg(camera));
    EXPECT_EQ(sim.env.prompts[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(sim.env.prompts[1].text,
        QStringLiteral("Delete recording Recording_2 on %1 and everything recorded in it?").arg(camera));
    EXPECT_EQ(sim.env.prompts[1].defaultButton, QMessageBox::No);
    // Gives a request sent in spite of the No time to arrive, so that the zero counts mean
    // something.
    QTest::qWait(100);
    EXPECT_EQ(sim.count("DeleteTrack"), 0);
    EXPECT_EQ(sim.count("DeleteRecording"), 0);

    // Yes deletes and reads again.
    sim.answer(QMessageBox::Yes);
    // The refused questions left both selections in place, so this works on the same track again,
    // and the table goes from 3 rows to 2.
    dialog.slotDeleteTrack();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.count("DeleteTrack") == 1 && tracks->rowCount() == 2 && !dialog.busy(); }, 30000));
    // Deleting the track caused new reads, so the recording is made current again before its own
    // deletion.
    recordings->setCurrentCell(1, 0);
    dialog.slotDeleteRecording();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recordings->rowCount() == 1 && !dialog.busy(); }, 30000));
    EXPECT_NE(sim.lastBody("DeleteRecording").find("Recording_2"), std::string::npos);
    EXPECT_EQ(vxtest::cell(recordings, 0, 0), QStringLiteral("Recording_1"));
    // Looks at the simulator's own data as well: the recording is gone there, not just from the
    // table.
    EXPECT_EQ(sim.sim.state().find("Recording_2"), std::string::npos);
}

// A frozen device holds neither the opening nor the closing of a dialog: each
// opens with its reads running and closes with them cut.
TEST_F(RecordingControlSim, AFrozenDeviceHoldsNoDialog)
{
    // SIGSTOP suspends the simulator's process, so requests stay unanswered without being refused.
    ASSERT_TRUE(sim.sim.signal(SIGSTOP));
    {
        // Held by unique_ptr so that each dialog is destroyed at a chosen point, while the
        // simulator is still stopped and its reads cannot finish.
        auto control = std::make_unique<RecordingControl>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        EXPECT_TRUE(control->busy());
        EXPECT_EQ(control->findChild<QLabel*>(QStringLiteral("labStatus"))->text(), QStringLiteral("Reading the camera…"));
        EXPECT_FALSE(control->findChild<QPushButton*>(QStringLiteral("btnAddRecording"))->isEnabled());
        control->close();
        control.reset();
        auto job = std::make_unique<AddRecordingJob>(sim.device, RecordingJobParams(), DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        EXPECT_TRUE(job->reading());
        job.reset();
        auto receivers = std::make_unique<ReceiverManager>(sim.device, DeviceCall::fallbackWorkers(), nullptr, Qt::WindowFlags());
        EXPECT_TRUE(receivers->busy());
        receivers.reset();
    }
    // The process is resumed only after all three dialogs are gone, and before the fixture is torn
    // down.
    ASSERT_TRUE(sim.sim.signal(SIGCONT));
    EXPECT_TRUE(sim.env.prompts.isEmpty());
}

} // namespace
