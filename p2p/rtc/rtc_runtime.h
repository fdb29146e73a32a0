// The process-wide WebRTC runtime: the factory with its network, worker and signalling
// threads, made on first use. The library's own logging is off; its warnings go to
// the kit's log.
#pragma once

#include <functional>
#include <string>

class RtcRuntime {
public:
    // Makes the runtime when there is none. False with *error when it failed.
    static bool ensure(std::string* error);
    // Closes every live peer, then releases the factory and stops its threads. A
    // later peer makes a new runtime.
    static void shutdown();
    static bool running();
    // Peers made and not yet closed.
    static int livePeers();
    // Tests: runs fn on the library's signalling and network thread, after what is
    // queued there; a test holds the thread with it.
    static bool postToLibraryThreadForTest(std::function<void()> fn);
};
