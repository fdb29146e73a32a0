// P2P delivery into an RTSP player: the shared handle between a player and the
// remote-access bridge, and the bridge's side of delivering through it.
#pragma once

#include <cstdint>
#include <mutex>

class CRtspPlayer;

// Largest codec configuration a P2P stream keeps.
constexpr int P2P_CONFIG_MAX = 1024;

// Shared by the player and the bridge (std::shared_ptr) so the bridge may
// outlive the player. The bridge holds the mutex across each delivery and
// delivers only while player is set; retiring clears it under the same mutex.
struct P2PPlayerDelivery {
    std::mutex mutex;
    CRtspPlayer* player = nullptr; // null once retired
};

// Bridge side. The codec configuration of the stream: onP2PConfig and then
// openVideo on the player. 1 when delivered, 0 when the handle is retired.
int p2p_delivery_config(P2PPlayerDelivery* delivery, int codec, const uint8_t* extradata, int len);
// One access unit: pushRtpData on the player. 1 when delivered, 0 when retired.
int p2p_delivery_push(P2PPlayerDelivery* delivery, uint8_t* data, int len);
