// The channels a remote agent advertises for a remote device, each with its main,
// sub and first stream address, found by mapping the agent's advertised profiles
// onto the media profiles read from the device through the tunnel.
#pragma once

#include "app/onvif_device_ex.h"
#include "app/p2p_advertised.h"

#include <QList>
#include <QString>

struct P2PLiveChannel {
    QString sourceToken; // video source token (from the device's media profiles)
    QString label;       // the source's display name, empty when it has none
    QString mainUri;
    QString subUri;      // empty when it would equal mainUri
    QString firstUri;
};

// The advertised channels of a remote device, in the order the agent advertised
// their sources; empty for a LAN device, a device without media profiles, or when
// no live agent advertises profiles for it. Names that read as main or sub win
// over resolution, and resolution over stream numbers.
QList<P2PLiveChannel> p2pLiveChannels(const ONVIF_DEVICE_EX* device);

// The addresses of one channel (sourceToken; an empty token picks the only
// channel); without advertised channels, an empty token gives the whole device's
// advertised triple. Empty for a LAN device or an unknown channel.
P2PLiveProfiles p2pChannelProfiles(const ONVIF_DEVICE_EX* device, const QString& sourceToken);
