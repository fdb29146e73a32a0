// The main window's device list at start-up and shutdown.
#include "ui/main/onvifclient.h"

#include "app/app_settings.h"
#include "app/device_data.h"
#include "app/device_persistence.h"

#include <cstdio>

void OnvifClient::loadDeviceConfig()
{
    if (g_pDevData == nullptr)
        return;
    QList<ONVIF_DEVICE_EX> saved;
    getDevices(saved);
    const int renewInterval = getRenewInterval();
    for (const ONVIF_DEVICE_EX& entry : saved) {
        if (entry.is_p2p != 0 || g_pDevData->findDevice(&entry) != nullptr)
            continue;
        ONVIF_DEVICE_EX* device = g_pDevData->addDevice(&entry);
        if (device == nullptr)
            continue;
        device->owner = this;
        device->onvif_device.terminationTime = renewInterval;
        snprintf(device->onvif_device.binfo.XAddr.path, sizeof(device->onvif_device.binfo.XAddr.path), "%s",
            "/onvif/device_service");
    }
}

void OnvifClient::saveDeviceConfig()
{
    if (g_pDevData == nullptr || g_pDevData->deviceModel == nullptr)
        return;
    QList<ONVIF_DEVICE_EX> devices;
    DeviceModel* model = g_pDevData->deviceModel;
    for (int row = 0; row < model->rowCount(); row++) {
        const ONVIF_DEVICE_EX* device = model->getOrgData(model->index(row, 0));
        if (device != nullptr)
            devices.append(device_ex_plain_copy(*device));
    }
    saveDevices(devices);
}
