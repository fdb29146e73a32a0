// What the control channel's objects (the device list and the SOAP client) read of
// their session, handed in by the session when it makes them.
#pragma once

#include <functional>
#include <memory>

class P2PRegisteredPeer;
class RtcChannel;

struct P2PControlSession {
    // The session as the registry knows it (its key there).
    P2PRegisteredPeer* peer = nullptr;
    std::function<bool()> running;
    // The session's control channel, or none.
    std::function<std::shared_ptr<RtcChannel>()> controlChannel;
    // Waits at most ms on the session's worker wake; ends early when the session stops.
    std::function<void(int ms)> workerWait;
};
