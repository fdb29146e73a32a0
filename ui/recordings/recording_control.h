// RecordingControl: a recorder's recordings (status, span, retention), the current
// recording's tracks and the recording jobs with their states. The operator adds,
// changes and deletes each, and starts and stops jobs. The dialog opens at once and
// fills as its reads return; every change is sent from a worker with the buttons
// disabled until the answer, and the tables are read again after it.
#pragma once

#include "app/onvif_device_ex.h"
#include "onvif/model/onvif_recording_types.h"
#include "ui/kit/dialog_title_bar.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPushButton;
class DeviceCall;
class WorkerRegistry;
class QTableWidget;
class QTableWidgetItem;
class Ui_RecordingControl;
struct RecorderTables;

class RecordingControl : public DialogTitleBar {
    Q_OBJECT

public:
    RecordingControl(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
    ~RecordingControl() override;

    // Empty a table and fill it again from the device.
    void refreshRecordings();
    void refreshRecordingJobs();
    void refreshTracks(const QByteArray& recordingToken);

    // The token bytes of a row (column 0 as read); empty for no such row.
    static QByteArray rowToken(const QTableWidget* table, int row);

    // Whether a call of the dialog runs (reads or writes).
    bool busy() const;
    // Why the last read of the recordings or jobs failed; empty when both answered.
    QString readError() const { return readError_; }

signals:
    // A read or a write of the dialog ended.
    void callEnded();

public slots:
    void slotRefreshRecording();
    void slotAddRecording();
    void slotModifyRecording();
    void slotDeleteRecording();
    void slotRefreshTrack();
    void slotAddTrack();
    void slotModifyTrack();
    void slotDeleteTrack();
    void slotRefreshRecordingJob();
    void slotAddRecordingJob();
    void slotModifyRecordingJob();
    void slotDeleteRecordingJob();
    void slotStartRecordingJob();
    void slotStopRecordingJob();
    void slotRecordingChanged(QTableWidgetItem* current, QTableWidgetItem* previous);

private:
    void initDialog();
    void initTableWidget();
    void connSignalSlot();
    void readTables(bool recordings, bool jobs);
    void fillTables(const RecorderTables& read, bool recordings, bool jobs);
    void setRecording(const onvif_Recording& recording, const onvif_RecordingInformation* info);
    void setTrack(const onvif_TrackInformation& track);
    void setRecordingJob(const onvif_RecordingJob& job, const char* state);
    // Sends one change; on success then() runs, on failure one WARN line names what.
    void sendChange(const char* what, const QByteArray& token, std::function<bool(ONVIF_DEVICE&)> step,
        std::function<void()> then);
    void updateButtons();
    int currentRow(const QTableWidget* table) const;

    std::unique_ptr<Ui_RecordingControl> ui;
    std::unique_ptr<DeviceCall> call_;      // the recordings and jobs tables, and changes
    QPushButton* closeButton_ = nullptr;
    std::unique_ptr<DeviceCall> trackCall_; // the current recording's tracks
    ONVIF_DEVICE_EX* device_ = nullptr;
    QByteArray tracksFor_;
    QString readError_; // the recording whose tracks are read or shown
    // The configuration of each jobs row as read, for a change that keeps what
    // the editor does not show.
    std::vector<onvif_RecordingJobConfiguration> jobConfigs_;
};
