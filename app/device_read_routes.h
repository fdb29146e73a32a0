// The address work of a device read that follows the profiles: stream addresses
// fitted to the address the camera is reached by, and the secure live routes
// (RTSPS and RTSP over HTTPS) of each profile. Both run on the read thread, on
// the read's working record, and touch nothing else.
#pragma once

#include "app/app_settings.h"
#include "app/onvif_device_ex.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

// Whether a host lies inside a local network of this computer.
using IsLocalHost = std::function<bool(const char* host)>;
IsLocalHost systemIsLocalHost();

// Fits every stream address of both profile lists to the device service host:
// a link-local IPv6 address takes the host's zone; a camera reached from outside
// the local networks gets the service host in its addresses.
void streamUriCheck(ONVIF_DEVICE_EX* device, const IsLocalHost& isLocal);

struct LiveRouteMaps {
    bool keep = false; // false: the device's routes are forgotten
    QHash<QString, QStringList> byStreamUrl;
    QHash<QString, QStringList> byProfileToken;
};

// Asks each profile for its secure addresses as the live transport mode says;
// the device's error state is what it was before.
LiveRouteMaps discoverSecureLiveRoutes(ONVIF_DEVICE_EX* device, bool media2, LiveTransportMode mode,
    bool srtpRequired, const IsLocalHost& isLocal);
