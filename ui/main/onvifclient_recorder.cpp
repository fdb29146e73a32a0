// "Recording replay" of the device menu: a remote device's replay runs modally;
// a LAN device has at most one replay window (RecordingReplaySlot).
#include "ui/main/onvifclient.h"

#include "app/device_data.h"
#include "app/play_stream_url.h"
#include "ui/main/current_device.h"
#include "ui/kit/prompt.h"
#include "ui/recordings/recording_replay.h"
#include "ui/recordings/recording_replay_slot.h"

void OnvifClient::slotRecordingReplay()
{
    ONVIF_DEVICE_EX* device = currentTreeDevice(*this);
    if (device == nullptr)
        return;
    const QStringList loginHosts = PlayStreamUrl::loginHosts(device,
        g_pDevData != nullptr ? g_pDevData->lanAddresses(device) : DeviceData::LanAddresses());
    if (device->is_p2p != 0) {
        RecordingReplay dialog(&device->onvif_device, device, workers(), nullptr, Qt::WindowFlags());
        dialog.setLoginHosts(loginHosts);
        Prompt::exec(dialog);
        return;
    }
    replaySlot_->show(device, workers(), this, loginHosts);
}
