// Adding a listed device to the store.
#include "app/listed_device.h"

#include "app/device_data.h"
#include "base/sys_log.h"

#include <cstdio>

ListedDeviceResult addListedDevice(DeviceData& store, const ONVIF_DEVICE_EX& entry, OnvifClient* owner,
    int renewInterval, ONVIF_DEVICE_EX** added)
{
    if (added != nullptr)
        *added = nullptr;
    if (store.findDevice(&entry) != nullptr)
        return ListedDeviceResult::Known;
    ONVIF_DEVICE_EX* device = store.addDevice(&entry);
    if (device == nullptr) {
        const onvif_XAddr& address = entry.onvif_device.binfo.XAddr;
        log_ios_print(LL_WARN, "[DEVICE] the device list is full: %.*s:%d is not added\n",
            static_cast<int>(sizeof(address.host)), address.host, address.port);
        return ListedDeviceResult::StoreFull;
    }
    device->owner = owner;
    device->onvif_device.terminationTime = renewInterval;
    snprintf(device->onvif_device.binfo.XAddr.path, sizeof(device->onvif_device.binfo.XAddr.path), "%s",
        "/onvif/device_service");
    if (added != nullptr)
        *added = device;
    return ListedDeviceResult::Added;
}
