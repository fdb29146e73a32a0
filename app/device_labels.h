// Device category (camera or recorder), the maker's own devices, and the short
// human labels of devices and channels made from discovery scopes, device
// information, host names and configuration and profile names.
//
// Pure reads of the device record; nothing here changes anything.
#pragma once

#include "app/device_facts.h"

#include <QHash>
#include <QString>

enum class DeviceCategory {
    IpCamera = 0,
    Nvr = 1,
    Unknown = 2,
};

DeviceCategory detectDeviceCategory(const DeviceFacts& device);
// "IP Camera", "NVR" or "Unknown", translated.
QString deviceCategoryToText(DeviceCategory category);

// A LAN device of the maker (never a remote one, whatever its brand).
bool isVextoraOnvifDevice(const DeviceFacts& device);
// Manufacturer or Model names the maker.
bool hasVextoraDeviceBrand(const DeviceFacts& device);

// The first usable name scope ("onvif://www.onvif.org/name/..."), or empty.
QString onvifDeviceScopeName(const DeviceFacts& device);
// hostText as a label when it is a usable host name (not an address), else empty.
QString onvifHostnameLabel(const QString& hostText);
// Video source token to the name its configurations or profiles agree on; a
// name given to two sources is given to neither.
QHash<QString, QString> onvifVideoSourceNames(const DeviceFacts& device);

// The one clean-up of texts taken from camera data: control characters become
// spaces, format characters go, white space is simplified, a text holding "://"
// is empty, at most 80 characters are kept.
QString cleanOnvifLabel(const QString& text);
// A channel's label from a configuration or profile name: empty when only
// generic words remain (Profile_1, MainStream, H264, 0001 ...). With
// stripQualitySuffix a trailing " - Main Stream" (or sub, primary, secondary) goes.
QString channelLabel(const QString& text, bool stripQualitySuffix);

// The first maxUnits UTF-16 units of text, one fewer when the cut would split a
// surrogate pair, so no broken character is ever stored.
QString leftWithoutSplitting(const QString& text, qsizetype maxUnits);
