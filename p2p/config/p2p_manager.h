// Starting and stopping the sessions of configured agents. Called on the user
// interface thread, and never waits there for a session: a stop is queued on the
// session's own supervisor thread, where the session ends (a stalled signalling
// server or a library thread then holds that thread, not the window).
#pragma once

#include "p2p/config/p2p_config.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// What the remote devices list shows of an entry's session.
struct P2PSessionView {
    bool running = false; // the entry has a session
    int state = 0;        // P2PSessionState
    double rttMs = 0;
    double rxKbps = 0;
    // Why the session is not connected (P2PPeerLink::stateReason), English; empty
    // when connected or when it gave none.
    std::string reason;
};

class P2PManager {
public:
    // Makes the session of an entry; null: a session with the settings' signalling
    // server and ICE configuration.
    using SessionFactory = std::function<std::shared_ptr<P2PRtcPeer>(const P2PPeerEntry&)>;
    static constexpr int kStopWaitMs = 2000;

    explicit P2PManager(SessionFactory factory = nullptr);
    ~P2PManager();
    P2PManager(const P2PManager&) = delete;
    P2PManager& operator=(const P2PManager&) = delete;

    // Starts the supervisor and queues the session's start; returns at once.
    // Nothing without a session.
    void startPeerAsync(P2PPeerEntry& entry);
    // Drops queued tasks, queues the permanent stop on the supervisor and lets the
    // entry's reference go; returns at once. Nothing without a session.
    void softStopPeer(P2PPeerEntry& entry);
    // Starts every enabled entry that has a session.
    void autoStartEnabledPeers(P2PPeerMap& entries);
    // Disabled entries lose their session; enabled ones without one get a new one,
    // started.
    void reconcile(P2PPeerMap& entries);
    // Soft-stops every entry.
    void stopAll(P2PPeerMap& entries);

    static P2PSessionView view(const P2PPeerEntry& entry);

    // Waits at most totalMs in all for the sessions this manager stopped to end;
    // the ids of those still running, each logged at WARN.
    std::vector<std::string> waitForStopped(int totalMs = kStopWaitMs);
    // Sessions stopped by this manager that have not ended yet.
    int sessionsStillEnding();

private:
    std::shared_ptr<P2PRtcPeer> makeSession(const P2PPeerEntry& entry);

    SessionFactory factory_;
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::weak_ptr<P2PRtcPeer>>> ending_;
};
