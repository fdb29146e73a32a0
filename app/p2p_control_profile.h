// Which media profile of a remote device serves a stream address: what the camera
// controls of a tile playing a remote channel command.
#pragma once

#include "app/onvif_device_ex.h"

#include <QString>

// The uuid of a remote device record: the device service host after "p2p://", else
// its endpoint reference without a leading "urn:uuid:".
QString p2pOnvifDeviceUuid(const ONVIF_DEVICE_EX* device);

// The device's profile whose stream address has the address's path (and query,
// when that picks one); null when none or several match, or for a LAN device.
ONVIF_PROFILE* matchP2POnvifProfileUri(const ONVIF_DEVICE_EX* device, const QString& address);

// The profile the device's agent advertises for address, by token; without an
// agent or an advertised match, matchP2POnvifProfileUri. Null for a LAN device, for
// an address two advertised tokens claim, or when the token is not exactly one
// profile's. Points into the record.
ONVIF_PROFILE* p2pOnvifProfileForUri(const ONVIF_DEVICE_EX* device, const QString& address);
