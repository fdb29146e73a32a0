// Which way a device's live video goes: through a remote agent, or straight from
// the camera on the local network.
#pragma once

#include "app/live_workspace.h"
#include "app/onvif_device_ex.h"
#include "app/text_field.h"

// Played through a remote agent: the remote flag, or an "rtsp://p2p://" stream address.
inline bool isRemoteLiveDevice(const ONVIF_DEVICE_EX* device)
{
    return device->is_p2p != 0
        || textField(device->rtsp).startsWith(QLatin1String("rtsp://p2p://"), Qt::CaseInsensitive);
}

// A camera reached directly: it has a valid channel identity.
inline bool isLanLiveDevice(const ONVIF_DEVICE_EX* device)
{
    return LiveWorkspace::channelFor(device, QString()).isValid();
}
