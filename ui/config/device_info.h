// DeviceInfo: what a camera says about itself (identity, name and location
// scopes, highest ONVIF version, interface addresses), beside the address the
// client uses. The camera is read once, on a worker, when the dialog opens.
#pragma once

#include "app/onvif_device_ex.h"
#include "ui/kit/device_dialog.h"

#include <memory>

class Ui_DeviceInfo;
struct DeviceInfoRead;

class DeviceInfo : public DeviceDialog {
    Q_OBJECT

public:
    // device: a record of the device store (not owned).
    DeviceInfo(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, Qt::WindowFlags flags);
    ~DeviceInfo() override;

    // The highest of a service version and a list of supported versions, "M.m".
    static QString highestVersion(const onvif_Version& service, const onvif_Version* supported, int count);

private:
    void initDialog();
    void connSignalSlot();
    void fill(const DeviceInfoRead& read);

    std::unique_ptr<Ui_DeviceInfo> ui;
    ONVIF_DEVICE_EX* device_;
};
