// What the stream choice and the labels read of a device: its ONVIF record and the
// two application facts that mark a device reached through a remote agent.
#pragma once

#include "app/onvif_device_ex.h"
#include "app/text_field.h"
#include "onvif/model/onvif_device.h"

#include <QString>

// A read-only view of one device; a null view stands for no device. Converting an
// ONVIF record alone gives a LAN device without explicit stream address.
struct DeviceFacts {
    const ONVIF_DEVICE* onvif = nullptr;
    bool remote = false; // the record's is_p2p
    QString rtsp;        // the record's explicit stream address

    DeviceFacts() = default;
    DeviceFacts(const ONVIF_DEVICE* device) : onvif(device) {}
    DeviceFacts(const ONVIF_DEVICE_EX* device)
        : onvif(device != nullptr ? &device->onvif_device : nullptr), remote(device != nullptr && device->is_p2p != 0),
          rtsp(device != nullptr ? textField(device->rtsp) : QString())
    {
    }
    DeviceFacts(const ONVIF_DEVICE* device, bool isRemote, QString explicitRtsp)
        : onvif(device), remote(isRemote), rtsp(std::move(explicitRtsp))
    {
    }

    bool isNull() const { return onvif == nullptr; }
};
