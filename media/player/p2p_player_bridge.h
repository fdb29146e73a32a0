// Registration hook of the remote-access layer: a player of an
// "rtsp://p2p://" address asks the registered bridge to deliver that stream
// into its P2P delivery handle. Without a registered bridge there is no peer.
#pragma once

#include "media/player/rtsp_player_p2p.h"

#include <memory>

enum P2PAttachResult {
    P2P_ATTACH_SUBMITTED = 0,    // the bridge will deliver the stream
    P2P_ATTACH_NOT_READY = 1,    // the peer's control link is not ready yet
    P2P_ATTACH_ALREADY_OPEN = 2, // the stream is already delivered to a player
    P2P_ATTACH_NOT_POSSIBLE = 3, // the request cannot be made
    P2P_ATTACH_NO_PEER = 4,      // no remote-access bridge serves the address
};

// What a remote-access bridge provides; user is passed back to both.
struct P2PPlayerBridgeOps {
    int (*attach)(const char* url, const std::shared_ptr<P2PPlayerDelivery>& delivery, void* user);
    void (*release)(const char* url, const std::shared_ptr<P2PPlayerDelivery>& delivery, void* user);
    void* user;
};

// Registers the bridge (copied); null restores "no peer". Thread-safe.
void p2p_player_register_bridge(const P2PPlayerBridgeOps* ops);
// Asks the bridge to deliver url into delivery; a P2PAttachResult.
int p2p_player_attach(const char* url, const std::shared_ptr<P2PPlayerDelivery>& delivery);
// Ends the delivery of url into delivery; nothing without a bridge.
void p2p_player_release(const char* url, const std::shared_ptr<P2PPlayerDelivery>& delivery);
