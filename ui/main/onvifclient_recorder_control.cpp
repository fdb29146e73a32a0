// The recorder commands of the main window: Recording control and Receiver
// manager for the device of the tree's current row. A device behind a remote agent
// is managed the same way: its ONVIF calls go through the agent's tunnel.
#include "ui/main/onvifclient.h"

#include "ui/main/current_device.h"
#include "ui/main/device_dialog_opener.h"
#include "ui/recordings/receiver_manager.h"
#include "ui/recordings/recording_control.h"

void OnvifClient::slotRecordingControl()
{
    openDeviceDialog<RecordingControl>(this, currentTreeDevice(*this));
}

void OnvifClient::slotReceiverManager()
{
    openDeviceDialog<ReceiverManager>(this, currentTreeDevice(*this));
}
