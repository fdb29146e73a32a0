// The recorder dialogs drawn with the console's style sheet on a real X server,
// against the camera simulator's recorder: Recording control with its three tables
// filled, each editor in both modes (the job editor also on receivers), the
// receiver manager and its editor. Each is checked for clipped texts and a blank
// picture, and saved as a screenshot.
//   vx_recorder_shots <VextoraClient.css> <shots folder> <simulator port>
#include "ui/recordings/add_receiver.h"
#include "ui/recordings/add_recording.h"
#include "ui/recordings/add_recording_job.h"
#include "ui/recordings/add_track.h"
#include "ui/recordings/receiver_manager.h"
#include "ui/recordings/recording_control.h"

#include "base/kit_startup.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/services/receiver/trv_req.h"
#include "onvif/services/recording/trc_req.h"
#include "tests/ui/xvfb/xvfb_check.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTableWidget>
#include <QTest>

#include <cstdio>
#include <cstring>

namespace {

using xvfbcheck::fail;
using xvfbcheck::shootDialog;

template <typename Busy> void settle(Busy busy)
{
    if (!QTest::qWaitFor([&] { return !busy(); }, 30000))
        fail(QStringLiteral("a read did not end"));
    QTest::qWait(100);
}

void seed(ONVIF_DEVICE& device)
{
    trv_CreateReceiver_REQ receiver;
    memset(&receiver, 0, sizeof(receiver));
    receiver.Configuration.Mode = ReceiverMode_AlwaysConnect;
    strcpy(receiver.Configuration.MediaUri, "rtsp://127.0.0.1:8554/Profile_2");
    receiver.Configuration.StreamSetup.Protocol = TransportProtocol_RTSP;
    if (!onvif_trv_CreateReceiver(&device, &receiver, nullptr))
        fail(QStringLiteral("no receiver made"));
    trc_CreateRecordingJob_REQ job;
    memset(&job, 0, sizeof(job));
    strcpy(job.JobConfiguration.RecordingToken, "Recording_1");
    strcpy(job.JobConfiguration.Mode, "Active");
    job.JobConfiguration.Priority = 10;
    job.JobConfiguration.SourceCount = 1;
    job.JobConfiguration.Source[0].SourceTokenFlag = 1;
    job.JobConfiguration.Source[0].SourceToken.TypeFlag = 1;
    strcpy(job.JobConfiguration.Source[0].SourceToken.Type, AddRecordingJob::kProfileType);
    strcpy(job.JobConfiguration.Source[0].SourceToken.Token, "Profile_1");
    if (!onvif_trc_CreateRecordingJob(&device, &job, nullptr))
        fail(QStringLiteral("no job made"));
}

} // namespace

int main(int argc, char* argv[])
{
    kit_keep_standard_descriptors();
    if (argc != 4) {
        std::printf("usage: vx_recorder_shots <VextoraClient.css> <shots folder> <simulator port>\n");
        return 1;
    }
    QApplication app(argc, argv);
    if (!xvfbcheck::startCheck(app, argv[1]))
        return 1;
    const QDir shots(QString::fromLocal8Bit(argv[2]));
    QDir().mkpath(shots.path());

    ONVIF_DEVICE_EX device;
    xvfbcheck::fillLoopbackCamera(device, atoi(argv[3]));
    device.onvif_device.timeout = 5000;
    seed(device.onvif_device);

    {
        RecordingControl control(&device, nullptr, Qt::WindowCloseButtonHint);
        control.resize(1180, 720);
        control.show();
        settle([&] { return control.busy(); });
        control.findChild<QTableWidget*>(QStringLiteral("tableRecording"))->setCurrentCell(0, 0);
        settle([&] { return control.busy(); });
        control.findChild<QTableWidget*>(QStringLiteral("tableRecordingJob"))->setCurrentCell(0, 0);
        const auto rows = [&](const char* name) {
            return control.findChild<QTableWidget*>(QString::fromLatin1(name))->rowCount();
        };
        std::printf("tables: %d recordings, %d tracks, %d jobs\n", rows("tableRecording"), rows("tableTrack"),
            rows("tableRecordingJob"));
        if (rows("tableRecording") == 0 || rows("tableTrack") == 0 || rows("tableRecordingJob") == 0)
            fail(QStringLiteral("a table of Recording control is empty"));
        shootDialog(control, shots.filePath(QStringLiteral("recorder-control.png")));
    }
    {
        AddRecording add(&device, RecordingParams(), nullptr, Qt::WindowCloseButtonHint);
        shootDialog(add, shots.filePath(QStringLiteral("recorder-recording-add.png")));
        RecordingParams params;
        params.recordingToken = "Recording_1";
        params.sourceId = QStringLiteral("Profile_1");
        params.name = QStringLiteral("mainStream");
        params.location = QStringLiteral("Entrance");
        params.description = QStringLiteral("Main stream");
        params.address = QStringLiteral("rtsp://127.0.0.1:8554/Profile_1");
        params.content = QStringLiteral("Recording of the main stream");
        params.maxRetentionTime = QStringLiteral("745:30:00");
        AddRecording modify(&device, params, nullptr, Qt::WindowCloseButtonHint);
        shootDialog(modify, shots.filePath(QStringLiteral("recorder-recording-modify.png")));
    }
    {
        TrackParams params;
        params.recordingToken = "Recording_1";
        AddTrack add(&device, params, nullptr, Qt::WindowCloseButtonHint);
        shootDialog(add, shots.filePath(QStringLiteral("recorder-track-add.png")));
        params.trackToken = "VIDEO001";
        params.trackType = QStringLiteral("Extended");
        params.description = QStringLiteral("Video track");
        AddTrack modify(&device, params, nullptr, Qt::WindowCloseButtonHint);
        shootDialog(modify, shots.filePath(QStringLiteral("recorder-track-modify.png")));
    }
    {
        AddRecordingJob add(&device, RecordingJobParams(), nullptr, Qt::WindowCloseButtonHint);
        settle([&] { return add.reading(); });
        shootDialog(add, shots.filePath(QStringLiteral("recorder-job-add.png")));
        add.findChild<QComboBox*>(QStringLiteral("cmbSourceType"))->setCurrentIndex(1);
        settle([&] { return add.reading(); });
        if (add.findChild<QComboBox*>(QStringLiteral("cmbSourceToken"))->count() == 0)
            fail(QStringLiteral("the job editor lists no receiver"));
        shootDialog(add, shots.filePath(QStringLiteral("recorder-job-receivers.png")));
        RecordingJobParams params;
        params.jobToken = "Job_4";
        params.recordingToken = "Recording_2";
        params.mode = QStringLiteral("Active");
        params.priority = 150;
        params.sourceType = QString::fromLatin1(AddRecordingJob::kProfileType);
        params.sourceToken = "Profile_2";
        AddRecordingJob modify(&device, params, nullptr, Qt::WindowCloseButtonHint);
        settle([&] { return modify.reading(); });
        shootDialog(modify, shots.filePath(QStringLiteral("recorder-job-modify.png")));
    }
    {
        ReceiverManager manager(&device, nullptr, Qt::WindowCloseButtonHint);
        settle([&] { return manager.busy(); });
        if (manager.findChild<QTableWidget*>(QStringLiteral("tableReceiver"))->rowCount() == 0)
            fail(QStringLiteral("the receiver manager lists nothing"));
        shootDialog(manager, shots.filePath(QStringLiteral("recorder-receivers.png")));
        AddReceiver add(nullptr, nullptr, Qt::WindowCloseButtonHint);
        shootDialog(add, shots.filePath(QStringLiteral("recorder-receiver-add.png")));
        onvif_Receiver receiver;
        memset(&receiver, 0, sizeof(receiver));
        strcpy(receiver.Token, "Receiver_3");
        strcpy(receiver.Configuration.MediaUri, "rtsp://127.0.0.1:8554/Profile_2");
        receiver.Configuration.Mode = ReceiverMode_NeverConnect;
        receiver.Configuration.StreamSetup.Protocol = TransportProtocol_TCP;
        AddReceiver modify(&receiver, nullptr, Qt::WindowCloseButtonHint);
        shootDialog(modify, shots.filePath(QStringLiteral("recorder-receiver-modify.png")));
    }
    std::printf(xvfbcheck::failures() == 0 ? "PASS\n" : "FAIL: %d problem(s)\n", xvfbcheck::failures());
    return xvfbcheck::failures() == 0 ? 0 : 1;
}
