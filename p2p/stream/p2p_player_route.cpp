// The players' route to remote streams through the registry's sessions.
#include "p2p/stream/p2p_player_route.h"

#include "app/p2p_registry_hook.h"
#include "media/player/p2p_player_bridge.h"
#include "media/player/rtsp_player.h"
#include "p2p/registry/p2p_registry.h"
#include "p2p/stream/p2p_stream_table.h"

#include <cstring>

namespace {

std::shared_ptr<P2PRegisteredPeer> sessionFor(const char* url)
{
    const std::string uuid = p2pStreamUuid(url != nullptr ? url : "");
    if (uuid.empty())
        return nullptr;
    // The cast also gives null for a peer of another type, so callers have one null check for "no
    // uuid", "no peer" and "not a registry session".
    return std::dynamic_pointer_cast<P2PRegisteredPeer>(p2p_get_peer_for_uuid(uuid));
}

int attach(const char* url, const std::shared_ptr<P2PPlayerDelivery>& delivery, void*)
{
    std::shared_ptr<P2PRegisteredPeer> peer = sessionFor(url);
    if (!peer)
        return P2P_ATTACH_NO_PEER;
    // The table's results are the players' first four.
    return peer->streams().attach(url, delivery, nullptr);
}

void release(const char* url, const std::shared_ptr<P2PPlayerDelivery>& delivery, void*)
{
    // The session is looked up anew, so the release goes to the one registered at that moment;
    // with none, nothing is done.
    if (std::shared_ptr<P2PRegisteredPeer> peer = sessionFor(url))
        peer->streams().release(url, delivery, peer->getOnvifChannel());
}

} // namespace

std::string p2pStreamUuid(const std::string& address)
{
    const size_t prefix = std::strlen(RTSP_PLAYER_P2P_PREFIX);
    // An address shorter than the prefix compares unequal, so the search and substr below start
    // inside the string or at its end.
    if (address.compare(0, prefix, RTSP_PLAYER_P2P_PREFIX) != 0)
        return std::string();
    const size_t end = address.find('/', prefix);
    return address.substr(prefix, end == std::string::npos ? std::string::npos : end - prefix);
}

void p2p_stream_register_player_bridge()
{
    const P2PPlayerBridgeOps ops{attach, release, nullptr};
    p2p_player_register_bridge(&ops);
}

void p2p_stream_unregister_player_bridge()
{
    p2p_player_register_bridge(nullptr);
}
