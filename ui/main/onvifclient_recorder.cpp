// "Recording replay" of the device menu: a remote device's replay runs modally;
// a LAN device has at most one replay window, raised when asked again, replaced
// for another device, and closed before its device is removed.
#include "ui/main/onvifclient.h"

#include "app/device_data.h"
#include "app/play_stream_url.h"
#include "ui/main/current_device.h"
#include "ui/kit/prompt.h"
#include "ui/kit/raise_or_create.h"
#include "ui/recordings/recording_replay.h"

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
    // Another device's replay window gives way.
    if (!m_replayWindow.isNull() && (m_replaySerial != device->store_serial || m_replayWindow->deviceEx() != device))
        closeReplayWindowFor(nullptr);
    raiseOrCreate(m_replayWindow, [&] {
        auto* window = new RecordingReplay(&device->onvif_device, device, workers(), this, Qt::WindowFlags());
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setLoginHosts(loginHosts);
        m_replaySerial = device->store_serial;
        return window;
    });
}

void OnvifClient::closeReplayWindowFor(const ONVIF_DEVICE_EX* device)
{
    if (m_replayWindow.isNull())
        return;
    if (device != nullptr && (m_replayWindow->deviceEx() != device || device->store_serial != m_replaySerial))
        return;
    // Deleted now, not later: its job must stop before the record goes.
    RecordingReplay* window = m_replayWindow.data();
    m_replayWindow.clear();
    window->stopJob();
    delete window;
}
