// The logins of a layout file's zones. A layout file leaves the machine, so it
// keeps user names but no password: on writing, the password goes from the zone
// and from its address's user information; on opening, a zone that names a user
// takes the password of the listed device its address belongs to (the password
// goes only where that device itself is reached), or asks the operator.
#pragma once

#include "app/device_data.h"
#include "app/layout.h"
#include "app/onvif_device_ex.h"

#include <QList>
#include <QString>

#include <optional>

namespace LayoutLogin {

// A stream address's user information as the player reads it: only a
// "user:password@" part is a login (a bare "user@" is passed over). address is
// the rest, byte for byte; user is percent-decoded.
struct AddressUserInfo {
    QString address; // the address without that login
    bool hasPassword = false;
    QString user;
};
AddressUserInfo splitUserInfo(const QString& url);

// The zone as a layout file keeps it: no pass and no login in its address; the
// address's user name (the one the player logs in with) goes to acct.
LayoutZone withoutPassword(const LayoutZone& zone);

// The zone plays an address for a named user (acct) and carries no password.
bool lacksPassword(const LayoutZone& zone);

// Where a stream address connects: host (normalised, case-folded) and port (the
// scheme's default when none is written). None for addresses of remote cameras
// and schemes a tile does not connect to directly.
struct Endpoint {
    QString host;
    int port = 0;
    bool operator==(const Endpoint& other) const { return host == other.host && port == other.port; }
};
std::optional<Endpoint> streamEndpoint(const QString& url);

// The places the device's login belongs to: its service address, its remembered
// LAN addresses and the hosts and ports of its stream addresses (also reached
// through a remembered LAN address).
QList<Endpoint> deviceEndpoints(const ONVIF_DEVICE_EX& device, const DeviceData::LanAddresses& lan);

struct Login {
    QString user;
    QString password;
};

// The login of the first listed device whose endpoints hold the zone address's
// endpoint and whose user is the zone's acct; none when no device matches.
std::optional<Login> deviceLogin(const LayoutZone& zone, DeviceData& store);

} // namespace LayoutLogin
