// The players' route to remote streams: registered as the players' remote-access
// bridge, it attaches "rtsp://p2p://<uuid>/<path>" through the session that the
// registry names for uuid, and releases it there.
#pragma once

#include <string>

// Registers the route with the players (p2p_player_register_bridge); the second
// restores "no peer". Call at start-up, beside the registry's registration.
void p2p_stream_register_player_bridge();
void p2p_stream_unregister_player_bridge();

// The camera uuid of a stream address ("rtsp://p2p://<uuid>/..."); empty for any
// other address.
std::string p2pStreamUuid(const std::string& address);
