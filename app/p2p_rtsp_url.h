// The camera behind a remote stream address "rtsp://p2p://<host>/<path>/...": the
// host part names the camera as the agent advertised it, and the agents' merged
// device list gives its uuid.
#pragma once

#include "app/p2p_registry_hook.h"

#include <QString>

// Splits address into its host part and first path segment; false (both empty)
// unless it reads "[rtsp://]p2p://<host>/<path>/..." (schemes in any case) with a
// non-empty host and path and a "/" after the path.
bool splitP2pRtspUrl(const QString& address, QString* host, QString* path);

// The host part of a "p2p://" or "rtsp://p2p://" address (any case), up to its
// first "/"; empty for any other text.
QString p2pAddressHost(const QString& address);

// The device whose "ip:port", service address host or advertised stream address
// host equals host exactly (the first in the list's order; earlier tests of one
// device do not outrank a later device). Null when none.
const p2p_device_info* matchP2PDeviceHost(const p2p_device_info* devices, int count, const QString& host);

// Splits address (splitP2pRtspUrl) and finds its camera in the whole merged device
// list (matchP2PDeviceHost); uuid and path are cleared first and set on success.
bool parseP2pRtspUrl(const QString& address, QString* uuid, QString* path);
