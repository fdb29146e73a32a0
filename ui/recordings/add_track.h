// AddTrack: adds a track to a recording or changes a track's type and
// description. It writes itself and ends Accepted only once the device took the
// write; a refusal keeps the editor open with what was chosen.
#pragma once

#include "app/onvif_device_ex.h"
#include "ui/kit/dialog_title_bar.h"
#include "app/recording_params.h"

#include <memory>

class DeviceCall;
class WorkerRegistry;
class Ui_AddTrack;

class AddTrack : public DialogTitleBar {
    Q_OBJECT

public:
    AddTrack(ONVIF_DEVICE_EX* device, const TrackParams& params, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
    ~AddTrack() override;

public slots:
    void slotAdd();

private:
    void initDialog();
    void connSignalSlot();

    std::unique_ptr<Ui_AddTrack> ui;
    std::unique_ptr<DeviceCall> call_;
    TrackParams params_;
};
