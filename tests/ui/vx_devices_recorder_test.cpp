// vx-devices --recordings and --receivers against the simulator's recorder: the
// tables tab-separated with control characters escaped, a job started from its
// row, a failed read's reason with status 1, and refused arguments.
#include "tests/app/app_test_env.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/services/recording/trc_req.h"
#include "tests/onvif/camera_sim_fixture.h"
#include "tests/ui/vx_devices_run.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using ToolRun = vxtest::VxDevicesRun;

// The tables' times are printed in UTC.
ToolRun runRecorderTool(const QStringList& args)
{
    // Holds TZ alone. runVxDevices inserts it over a copy of the system environment, so the tool
    // keeps the other variables it inherits while a TZ set on the test machine is replaced.
    QProcessEnvironment utc;
    utc.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    return vxtest::runVxDevices(args, utc);
}

// Returns whole lines, prefix included, in the order printed. The match is case-sensitive and
// starts at column 0. With no match the list is empty, so callers assert the size before they
// index into it.
QStringList linesStarting(const QString& out, const char* prefix)
{
    QStringList lines;
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String(prefix)))
            lines << line;
    return lines;
}

} // namespace

TEST(VxDevicesRecorder, PrintsTheTablesAndStartsAJob)
{
    vxtest::AppTestEnv env;
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("none", "admin", "admin", {"--with", "recording,search,receiver"}));
    // Inside the raw string \n is still a JSON escape, so the track's description reaches the
    // simulator with a real line break in it. Recording_1 is left with the single track T1 here.
    ASSERT_TRUE(sim.control(R"({"recording_tracks": {"Recording_1": [["T1", "Video", "line\nbreak"]]},
        "receivers_raw": [{"token": "R1", "mode": "AutoConnect", "uri": "rtsp://127.0.0.1/a", "stream": "RTP-Unicast",
        "protocol": "RTSP"}]})"));
    const QStringList device = {"--host", "127.0.0.1", "--port", QString::number(sim.port()), "--user", "admin",
        "--password", "admin"};
    ToolRun run = runRecorderTool(device + QStringList {"--recordings", "--receivers"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList recordings = linesStarting(run.out, "recording:");
    // An assertion that ends the test, because the rows are indexed below; the same goes for the
    // track count.
    ASSERT_EQ(recordings.size(), 2) << run.out.toStdString();
    // The twelve cells include the "recording:" label itself, so a row has eleven tabs, and an
    // empty cell still counts.
    EXPECT_EQ(recordings[0].split(QLatin1Char('\t')).size(), 12);
    EXPECT_TRUE(recordings[0].startsWith(QStringLiteral("recording:\tRecording_1\tProfile_1\tStopped\t")));
    EXPECT_TRUE(recordings[0].endsWith(QStringLiteral("\t00:00:00")));
    const QStringList tracks = linesStarting(run.out, "track:");
    // One track set above for Recording_1 plus the three of Recording_2.
    ASSERT_EQ(tracks.size(), 4) << run.out.toStdString();
    EXPECT_TRUE(tracks[0].startsWith(QStringLiteral("track:\tT1\tVideo\t")));
    // The expected text ends in a backslash and the letter n. Printed raw, the break would cut the
    // row in two, and the line found here would end at "line".
    EXPECT_TRUE(tracks[0].endsWith(QStringLiteral("\tline\\nbreak")));
    // No job exists yet, so the job rows checked further down can come only from the job created
    // below.
    EXPECT_TRUE(linesStarting(run.out, "job:").isEmpty());
    EXPECT_EQ(linesStarting(run.out, "receiver:"),
        QStringList {QStringLiteral("receiver:\tR1\trtsp://127.0.0.1/a\tAutoConnect\tRTP-Unicast\tRTSP")});

    // A job made on the device, started from its row: the jobs print again with its new state.
    ONVIF_DEVICE camera;
    // Zeroed first, so that the many fields not set below hold zero and not whatever was on the
    // stack.
    memset(&camera, 0, sizeof(camera));
    strcpy(camera.binfo.XAddr.host, "127.0.0.1");
    camera.binfo.XAddr.port = sim.port();
    strcpy(camera.binfo.XAddr.path, "/onvif/device_service");
    trc_CreateRecordingJob_REQ job;
    memset(&job, 0, sizeof(job));
    strcpy(job.JobConfiguration.RecordingToken, "Recording_2");
    strcpy(job.JobConfiguration.Mode, "Idle");
    // The count matches the one entry filled, Source[0], which names Profile_1 as the job's
    // source.
    job.JobConfiguration.SourceCount = 1;
    job.JobConfiguration.Source[0].SourceTokenFlag = 1;
    strcpy(job.JobConfiguration.Source[0].SourceToken.Token, "Profile_1");
    // This request goes to the simulator directly and not through the tool, so the tool's next run
    // finds an idle job already there. The token is not read back: that run names Job_3 outright
    // and depends on the simulator having given it.
    ASSERT_TRUE(onvif_trc_CreateRecordingJob(&camera, &job, nullptr));
    run = runRecorderTool(device + QStringList {"--recordings", "--start", "Job_3"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // The whole list is compared: one row from the opening table with Idle twice, then one from
    // the table printed after the start with Active twice. A second job, or a missing reprint,
    // would fail it.
    EXPECT_EQ(linesStarting(run.out, "job:"),
        (QStringList {QStringLiteral("job:\tJob_3\tRecording_2\tIdle\tIdle\t0\tProfile_1\thttp://www.onvif.org/ver10/schema/Profile"),
            QStringLiteral("job:\tJob_3\tRecording_2\tActive\tActive\t0\tProfile_1\thttp://www.onvif.org/ver10/schema/Profile")}))
        << run.out.toStdString();
    // Asks the simulator as well, since the tool's own rows would not prove that the device
    // changed.
    EXPECT_NE(sim.state().find("\"mode\": \"Active\""), std::string::npos);
}

// Elements the recording information leaves out print as empty cells; a recording
// whose information has no tracks prints no track line.
TEST(VxDevicesRecorder, PrintsMissingInformationEmpty)
{
    vxtest::AppTestEnv env;
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("none", "admin", "admin", {"--with", "recording,search,receiver"}));
    // The first two names empty the time cells of Recording_1's own row, while DataFrom belongs to
    // its tracks and empties their start. DataTo is not listed, so the tracks keep their end time.
    ASSERT_TRUE(sim.control(R"({"information_omit": {"Recording_1": ["EarliestRecording", "LatestRecording", "DataFrom"],
        "Recording_2": ["Track"]}})"));
    ToolRun run = runRecorderTool({"--host", "127.0.0.1", "--port", QString::number(sim.port()), "--user", "admin",
        "--password", "admin", "--recordings"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList recordings = linesStarting(run.out, "recording:");
    ASSERT_EQ(recordings.size(), 2) << run.out.toStdString();
    const QStringList first = recordings[0].split(QLatin1Char('\t'));
    ASSERT_EQ(first.size(), 12);
    // mid(1, 6) skips the label and takes cells 1 to 6. The two empty strings are the omitted
    // times; "mainStream" still stands in cell 6, which shows that a missing value does not shift
    // the cells after it.
    EXPECT_EQ(first.mid(1, 6),
        (QStringList {"Recording_1", "Profile_1", "Stopped", "", "", "mainStream"}));
    const QStringList second = recordings[1].split(QLatin1Char('\t'));
    ASSERT_EQ(second.size(), 12);
    // Recording_2 keeps its times. Nineteen characters fit a form such as yyyy-MM-dd hh:mm:ss (10
    // + 1 + 8); only the length is compared, not the time itself.
    EXPECT_EQ(second[4].size(), 19);
    EXPECT_EQ(second[5].size(), 19);
    // Recording_1's three tracks without a start; Recording_2 none.
    const QStringList tracks = linesStarting(run.out, "track:");
    ASSERT_EQ(tracks.size(), 3) << run.out.toStdString();
    for (const QString& track : tracks) {
        const QStringList cells = track.split(QLatin1Char('\t'));
        ASSERT_EQ(cells.size(), 6) << track.toStdString();
        EXPECT_TRUE(cells[3].isEmpty()) << track.toStdString();
        EXPECT_EQ(cells[4].size(), 19) << track.toStdString();
    }
    // The last track of Recording_1 comes before Recording_2's row, so tracks are printed under
    // their own recording and not in a block after all the recordings.
    EXPECT_LT(run.out.indexOf(tracks[2]), run.out.indexOf(recordings[1]));
}

TEST(VxDevicesRecorder, AFailedReadAndBadOptions)
{
    vxtest::AppTestEnv env;
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("none", "admin", "admin", {"--with", "recording,search,receiver"}));
    const QStringList device = {"--host", "127.0.0.1", "--port", QString::number(sim.port()), "--user", "admin",
        "--password", "admin"};
    // Status 2 stands for refused arguments: --start without --recordings here, and --start
    // together with --stop on the next line. Status 1, further down, stands for a run that was
    // accepted but failed.
    EXPECT_EQ(runRecorderTool(device + QStringList {"--start", "Job_1"}).status, 2);
    EXPECT_EQ(runRecorderTool(device + QStringList {"--recordings", "--start", "A", "--stop", "B"}).status, 2);
    ToolRun run = runRecorderTool(device + QStringList {"--recordings", "--start", "Job_9"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("no recording job Job_9"))) << run.err.toStdString();
    // Set only now, because the unknown job above is looked up through a --recordings run that has
    // to succeed in reading.
    ASSERT_TRUE(sim.control(R"({"fault_ops": {"GetRecordings": "fault:InvalidArgVal"}})"));
    run = runRecorderTool(device + QStringList {"--recordings"});
    EXPECT_EQ(run.status, 1);
    // The reason is prefixed with the name of the operation that failed. Only that prefix is
    // compared, so the fault's wording may change.
    EXPECT_TRUE(run.err.contains(QStringLiteral("GetRecordings: "))) << run.err.toStdString();
    EXPECT_TRUE(linesStarting(run.out, "recording:").isEmpty());
}
