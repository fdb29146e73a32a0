// AddRecording: creates a recording on a device or changes one's configuration
// (source, content, retention). It writes itself and ends Accepted only once the
// device took the write; a refusal keeps the editor open with what was entered.
#pragma once

#include "app/onvif_device_ex.h"
#include "ui/kit/dialog_title_bar.h"
#include "app/recording_params.h"

#include <memory>

class DeviceCall;
class WorkerRegistry;
class Ui_AddRecording;

class AddRecording : public DialogTitleBar {
    Q_OBJECT

public:
    AddRecording(ONVIF_DEVICE_EX* device, const RecordingParams& params, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
    ~AddRecording() override;

    // The retention shown, in seconds (days and time of day).
    int32_t retentionSeconds() const;

public slots:
    void slotAdd();

private:
    void initDialog();
    void connSignalSlot();
    void tip(const QString& text);

    std::unique_ptr<Ui_AddRecording> ui;
    std::unique_ptr<DeviceCall> call_;
    RecordingParams params_;
};
