// Advertised channels of remote devices.
#include "app/p2p_live_channels.h"

QList<P2PLiveChannel> p2pLiveChannels(const ONVIF_DEVICE_EX* device)
{
    // No agent advertises profiles before the remote-access layer exists, so no
    // remote device has an advertised channel.
    (void)device;
    return {};
}
