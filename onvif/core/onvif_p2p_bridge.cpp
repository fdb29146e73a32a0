// Registration hook of the remote-device SOAP bridge.
#include "onvif/core/onvif_p2p_bridge.h"

#include <atomic>

namespace {

std::atomic<p2p_http_handler> g_handler{nullptr};

// A request waits for its own time-out: a reboot or a slow camera behind a relayed
// path answers late, and a write reported as lost would be repeated.
constexpr int kBridgeTimeoutDefaultMs = 10000;
constexpr int kBridgeTimeoutMaxMs = 30000;

} // namespace

void p2p_register_http_handler(p2p_http_handler handler)
{
    g_handler.store(handler);
}

int p2p_try_http_soap(const char* id, const char* path, const char* action, const char* request,
    int timeout_ms, char* reply, int size, int* status)
{
    if (status != nullptr)
        *status = 0;
    if (id == nullptr || id[0] == '\0' || path == nullptr || request == nullptr || reply == nullptr || size < 2)
        return 0;
    p2p_http_handler handler = g_handler.load();
    if (handler == nullptr)
        return 0;
    int local_status = 0;
    int timeout = timeout_ms <= 0 ? kBridgeTimeoutDefaultMs : timeout_ms;
    if (timeout > kBridgeTimeoutMaxMs)
        timeout = kBridgeTimeoutMaxMs;
    reply[0] = '\0';
    int n = handler(id, path, action ? action : "", request, timeout, reply, size, &local_status);
    if (status != nullptr)
        *status = local_status;
    if (n <= 0)
        return 0;
    if (n >= size) {
        reply[0] = '\0';
        return 0;
    }
    reply[n] = '\0';
    return n;
}
