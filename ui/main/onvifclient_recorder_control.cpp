// The recorder commands of the main window: Recording control and Receiver
// manager for the device of the tree's current row. A device behind a remote
// agent cannot be managed this way yet and says so.
#include "ui/main/onvifclient.h"

#include "ui/main/current_device.h"
#include "ui/main/device_dialog_opener.h"
#include "ui/recordings/receiver_manager.h"
#include "ui/recordings/recording_control.h"

void OnvifClient::slotRecordingControl()
{
    ONVIF_DEVICE_EX* device = currentTreeDevice(*this);
    if (device != nullptr && device->is_p2p != 0) {
        reportNotAvailable(tr("Recording control of a remote device"));
        return;
    }
    openDeviceDialog<RecordingControl>(this, device);
}

void OnvifClient::slotReceiverManager()
{
    ONVIF_DEVICE_EX* device = currentTreeDevice(*this);
    if (device != nullptr && device->is_p2p != 0) {
        reportNotAvailable(tr("Receiver manager of a remote device"));
        return;
    }
    openDeviceDialog<ReceiverManager>(this, device);
}
