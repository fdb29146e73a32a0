// AddRecordingJob: describes one recording job (recording, mode, priority and the
// media profile or receiver that feeds it) and writes it. A change starts from the
// job's configuration as last read and replaces only what the form shows, so
// further sources, AutoCreateReceiver and track mappings stay. The lists fill as
// their reads return; the editor ends Accepted only once the device took the write.
#pragma once

#include "app/onvif_device_ex.h"
#include "onvif/model/onvif_recording_types.h"
#include "ui/kit/dialog_title_bar.h"
#include "app/recording_params.h"

#include <QByteArray>

#include <memory>
#include <vector>

class DeviceCall;
class WorkerRegistry;
class QComboBox;
class Ui_AddRecordingJob;

class AddRecordingJob : public DialogTitleBar {
    Q_OBJECT

public:
    static constexpr const char* kProfileType = "http://www.onvif.org/ver10/schema/Profile";
    static constexpr const char* kReceiverType = "http://www.onvif.org/ver10/schema/Receiver";

    AddRecordingJob(ONVIF_DEVICE_EX* device, const RecordingJobParams& params, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
    ~AddRecordingJob() override;

    // The configuration the controls describe, on top of the one last read.
    onvif_RecordingJobConfiguration configuration() const;
    // Whether a list read runs.
    bool reading() const;

    // Selects the first item whose token bytes (or, without them, text) equal
    // token; leaves the current item otherwise.
    static void setComboItem(QComboBox* box, const QByteArray& token);

signals:
    // A list read ended.
    void listsRead();

public slots:
    void slotAdd();
    void slotSourceTypeChanged(int index);

private:
    void initDialog();
    void initRecordingCombo();
    void connSignalSlot();

    std::unique_ptr<Ui_AddRecordingJob> ui;
    std::unique_ptr<DeviceCall> recordingCall_;
    std::unique_ptr<DeviceCall> sourceCall_;
    std::unique_ptr<DeviceCall> writeCall_;
    RecordingJobParams params_;
    bool preselectSource_ = false; // the stored source is chosen once, after the first list
};
