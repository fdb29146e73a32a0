// Building device records for the store tests.
#pragma once

#include "app/onvif_device_ex.h"

#include <QSettings>
#include <QString>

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

// Writes the settings of one device as an older version kept them: its password in
// plain text under "pass".
inline void writePlainPasswordDevice(const QString& ip, const QString& password)
{
    QSettings settings;
    settings.beginWriteArray(QStringLiteral("devices"));
    settings.setArrayIndex(0);
    settings.setValue(QStringLiteral("ip"), ip);
    settings.setValue(QStringLiteral("port"), 80);
    settings.setValue(QStringLiteral("user"), QStringLiteral("admin"));
    settings.setValue(QStringLiteral("pass"), password);
    settings.endArray();
}

} // namespace vxtest
