// "Play stream URL…" of a direct device without a widget: the address offered
// first, the check of a typed address, and which hosts the device's login may be
// sent to.
#pragma once

#include "app/device_data.h"
#include "app/onvif_device_ex.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace PlayStreamUrl {

// The current profile's stream address, moved to the remembered LAN address when
// one is chosen, without user information and fully encoded; empty without a
// device or current profile.
QString defaultText(const ONVIF_DEVICE_EX* device, const DeviceData::LanAddresses& lan);

// The typed address as a URL when it is one the tile may play: valid, with a host,
// without fragment, user name or password, and with the scheme rtsp, rtsps, http
// or https; none otherwise.
std::optional<QUrl> parse(const QString& answer);

// The hosts the device's login belongs to: the device's own host, its remembered
// LAN addresses and the hosts of its profiles' stream addresses, normalised.
QStringList loginHosts(const ONVIF_DEVICE_EX* device, const DeviceData::LanAddresses& lan);

// Whether url's host is one of hosts (as loginHosts gives them).
bool getsLogin(const QUrl& url, const QStringList& hosts);

} // namespace PlayStreamUrl
