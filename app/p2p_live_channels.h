// The channels a remote agent advertises for a remote device, each with its main,
// sub and first stream address.
//
// The advertised profiles come from the remote-access layer, which is not in the
// application yet: until it registers, no agent advertises anything, so a remote
// device has no channel here.
#pragma once

#include "app/onvif_device_ex.h"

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
// their sources; empty for a LAN device and while no agent advertises profiles.
QList<P2PLiveChannel> p2pLiveChannels(const ONVIF_DEVICE_EX* device);
