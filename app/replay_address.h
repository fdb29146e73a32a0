// Replay addresses as the replay tile gets them: the relay form for devices
// reached through a remote agent, and a camera's address moved onto the host the
// device is reached by when that host lies outside the local networks. Pure text
// work, no widgets.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The address a remote device's replay is played at: "rtsp://p2p://" and the
// address without its own "rtsp://" (a "p2p://" address is kept as it is).
QString wrapRtspForP2P(const char* uri);

namespace ReplayAddress {

// Whether a host lies inside a local network of this computer.
using IsLocal = std::function<bool(const char* host)>;

// Longest address a tile takes (bytes of UTF-8).
constexpr int kMaxBytes = 299;

// address rebuilt on host, keeping scheme, user information (the user name, with
// its password when there is one), port and path. The user name and password are percent-encoded, so an "@", "/"
// or ":" in them stays inside the user information; an IPv6 host is bracketed.
// Empty when the address has no host or its host already is host (any case).
QString onHost(const char* address, const char* host);

// What the tile plays for a replay address of a device reached at deviceHost:
// unchanged when deviceHost is local or already the address's host, else the
// address rebuilt on deviceHost. Empty (play nothing) when the address is empty,
// or it or the rebuilt one is longer than kMaxBytes: a cut address would name
// another stream.
QString forDevice(const QString& address, const char* deviceHost, const IsLocal& isLocal);

// Whether the device's login may go with address: only to one of hosts (the
// device's own host, its remembered LAN addresses, its profiles' stream hosts,
// as PlayStreamUrl::loginHosts gives them).
bool getsLogin(const QString& address, const QStringList& hosts);

} // namespace ReplayAddress
