// Device commands for the encoders, on-screen displays and media profiles: the Media or Media2
// dialog by device, tiles reopened on an applied video encoder, and the device
// read again after a change.
#include "ui/main/onvifclient.h"

#include "app/device_data.h"
#include "app/live_stream_select.h"
#include "ui/devices/device_list_controller.h"
#include "ui/main/current_device.h"
#include "ui/devices/device_tree.h"
#include "ui/main/device_dialog_opener.h"
#include "ui/profiles/audio_encoding_setting.h"
#include "ui/profiles/channel_manager.h"
#include "ui/profiles/encoding_setting.h"
#include "ui/profiles/osd_setting.h"
#include "ui/tile/video_widget.h"
#include "ui/wall/widget_manager.h"

#include <memory>

bool OnvifClient::profileDialogUsesMedia2(const ONVIF_DEVICE_EX* device) const
{
    if (device->is_p2p != 0)
        return device->onvif_device.MediaProfiles != nullptr;
    return m_sysConfig.media2 && device->onvif_device.Capabilities.Media2.support;
}

void OnvifClient::refreshAppliedEncoder(int slot, uint64_t serial, const QString& encoderToken, bool media2)
{
    ONVIF_DEVICE_EX* device = g_pDevData != nullptr ? g_pDevData->deviceForSerial(slot, serial) : nullptr;
    // A running read replaces the profiles: the tiles follow what it brings.
    if (device == nullptr || device->is_p2p != 0 || device->info_thread != 0)
        return;
    const QStringList profiles = onvifProfilesForVideoEncoder(DeviceFacts(device), encoderToken, media2);
    if (profiles.isEmpty() || widgetManager() == nullptr)
        return;
    for (const auto& tile : widgetManager()->liveMediaTiles())
        tile.second->refreshOnvifEncoder(device, profiles);
}

void OnvifClient::rereadAfterEncoderDialog(int slot, uint64_t serial, bool changed)
{
    ONVIF_DEVICE_EX* device = g_pDevData != nullptr ? g_pDevData->deviceForSerial(slot, serial) : nullptr;
    if (device == nullptr)
        return;
    device->refresh_pending = changed ? 1 : 0;
    if (!device->refresh_pending)
        return;
    if (device->is_p2p != 0) {
        device->refresh_pending = 0;
        readRemoteOnvif(QPersistentModelIndex(deviceTree()->currentDeviceIndex()), false);
        return;
    }
    if (device->info_thread != 0)
        return; // the mark stays: the running read's end starts the next one
    device->refresh_pending = 0;
    if (!deviceList_->startDeviceRead(device) && device->state == 0)
        deviceList_->updateDeviceState(device, 0);
}

void OnvifClient::slotVideoEncodingSetting()
{
    ONVIF_DEVICE_EX* device = currentTreeDevice(*this);
    if (device == nullptr || g_pDevData == nullptr)
        return;
    const bool media2 = profileDialogUsesMedia2(device);
    const int slot = g_pDevData->getDeviceIndex(device);
    const uint64_t serial = device->store_serial;
    const bool changed = openDeviceDialog<EncodingSetting, EncodingSetting2>(this, device, media2,
        [this, slot, serial, media2](EncodingSetting& dialog) {
            connect(&dialog, &EncodingSetting::encoderApplied, this,
                [this, slot, serial, media2](const QString& token) { refreshAppliedEncoder(slot, serial, token, media2); });
        })->changed;
    rereadAfterEncoderDialog(slot, serial, changed);
}

void OnvifClient::slotAudioEncodingSetting()
{
    ONVIF_DEVICE_EX* device = currentTreeDevice(*this);
    if (device == nullptr || g_pDevData == nullptr)
        return;
    const int slot = g_pDevData->getDeviceIndex(device);
    const uint64_t serial = device->store_serial;
    const bool changed =
        openDeviceDialog<AudioEncodingSetting, AudioEncodingSetting2>(this, device, profileDialogUsesMedia2(device))->changed;
    rereadAfterEncoderDialog(slot, serial, changed);
}

void OnvifClient::slotOSDSetting()
{
    ONVIF_DEVICE_EX* device = currentTreeDevice(*this);
    if (device == nullptr)
        return;
    openDeviceDialog<OSDSetting, OSDSetting2>(this, device, profileDialogUsesMedia2(device));
}

void OnvifClient::slotChannelManager()
{
    ONVIF_DEVICE_EX* device = currentTreeDevice(*this);
    if (device == nullptr || g_pDevData == nullptr)
        return;
    // The setting and the announced service decide, for remote devices too.
    const bool media2 = m_sysConfig.media2 && device->onvif_device.Capabilities.Media2.support;
    const int slot = g_pDevData->getDeviceIndex(device);
    const uint64_t serial = device->store_serial;
    const bool changed = openDeviceDialog<ChannelManager, ChannelManager2>(this, device, media2)->changed;
    // Read again on a worker like after an encoder change: a running read takes
    // the mark, and the read keeps the current profile by token.
    rereadAfterEncoderDialog(slot, serial, changed);
}
