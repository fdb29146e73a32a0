// Registration hook of the remote-access layer for P2P playback; the default
// answers "no peer".
#include "media/player/p2p_player_bridge.h"

#include "base/sys_log.h"
#include "base/url_util.h"

#include <mutex>

namespace {

// Holds one process-wide set of bridge callbacks and forwards attach and release requests to it.
// Both copy the set under the mutex and call out after unlocking, so a callback may register or
// attach again without deadlock. A call that has taken its copy still uses the old callbacks after
// a replacement, so their user pointer must outlive it.
std::mutex g_bridge_mutex;
P2PPlayerBridgeOps g_bridge{nullptr, nullptr, nullptr};

} // namespace

void p2p_player_register_bridge(const P2PPlayerBridgeOps* ops)
{
    std::lock_guard<std::mutex> lock(g_bridge_mutex);
    g_bridge = ops != nullptr ? *ops : P2PPlayerBridgeOps{nullptr, nullptr, nullptr};
}

int p2p_player_attach(const char* url, const std::shared_ptr<P2PPlayerDelivery>& delivery)
{
    P2PPlayerBridgeOps ops;
    {
        std::lock_guard<std::mutex> lock(g_bridge_mutex);
        ops = g_bridge;
    }
    // Tested before the arguments, so a null delivery without a bridge yields P2P_ATTACH_NO_PEER,
    // not P2P_ATTACH_NOT_POSSIBLE.
    if (ops.attach == nullptr) {
        char shown[400];
        log_ios_print(LL_WARN, "[P2P] no remote-access peer for %s\n", url_for_log(url, shown, sizeof(shown)));
        return P2P_ATTACH_NO_PEER;
    }
    if (url == nullptr || delivery == nullptr)
        return P2P_ATTACH_NOT_POSSIBLE;
    return ops.attach(url, delivery, ops.user);
}

void p2p_player_release(const char* url, const std::shared_ptr<P2PPlayerDelivery>& delivery)
{
    P2PPlayerBridgeOps ops;
    {
        std::lock_guard<std::mutex> lock(g_bridge_mutex);
        ops = g_bridge;
    }
    if (ops.release != nullptr && url != nullptr && delivery != nullptr)
        ops.release(url, delivery, ops.user);
}
