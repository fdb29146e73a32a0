// Building device records for the store tests.
#pragma once

#include "app/onvif_device_ex.h"

#include <cstdio>
#include <cstring>

namespace vxtest {

inline ONVIF_DEVICE_EX makeDevice(const char* host, int port, const char* endpoint = "", uint32_t state = 0)
{
    ONVIF_DEVICE_EX device;
    memset(&device, 0, sizeof(device));
    snprintf(device.onvif_device.binfo.XAddr.host, sizeof(device.onvif_device.binfo.XAddr.host), "%s", host);
    device.onvif_device.binfo.XAddr.port = port;
    snprintf(device.onvif_device.binfo.EndpointReference, sizeof(device.onvif_device.binfo.EndpointReference), "%s",
        endpoint);
    device.state = state;
    return device;
}

} // namespace vxtest
