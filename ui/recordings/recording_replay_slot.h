// The one replay window of a LAN device: raised when asked again, replaced for
// another device, and closed before its device is removed.
#pragma once

#include "app/onvif_device_ex.h"

#include <QPointer>
#include <QStringList>

#include <cstdint>

class QWidget;
class RecordingReplay;
class WorkerRegistry;

class RecordingReplaySlot {
public:
    // Raises the device's window, or closes another device's and opens one.
    void show(ONVIF_DEVICE_EX* device, WorkerRegistry& workers, QWidget* parent, const QStringList& loginHosts);
    // Closes the window if it shows device (null: whatever it shows); its job
    // stops before this returns.
    void closeFor(const ONVIF_DEVICE_EX* device);

private:
    QPointer<RecordingReplay> window_;
    uint64_t serial_ = 0; // store serial of the window's device
};
