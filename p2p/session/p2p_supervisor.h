// Keeps one remote agent session alive: runs the tasks queued for it one at a time,
// and between them, at least once a second of the session's clock, checks the
// session's health and restarts it with a growing back-off (1, 2, 4, 8, then 15 s).
// A control channel that keeps getting lost keeps its back-off growing across the
// connections in between, and once the same cause comes twice the session tells it.
#pragma once

#include "p2p/session/p2p_health_rules.h"
#include "p2p/session/p2p_session_state.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class P2PRtcPeer;
class P2PClock;

class P2PClientSupervisor {
public:
    // peer owns the supervisor; clock is the session's.
    P2PClientSupervisor(P2PRtcPeer* peer, P2PClock* clock, P2PSupervisorTimings timings = {});
    ~P2PClientSupervisor();
    P2PClientSupervisor(const P2PClientSupervisor&) = delete;
    P2PClientSupervisor& operator=(const P2PClientSupervisor&) = delete;

    // Starts the thread, which holds a strong reference to the peer. A second
    // start while running does nothing; false when the peer is not owned by a
    // shared pointer.
    bool start();
    void stop() { requestExitAndWait(); }
    // Drops queued tasks unrun and ends the thread: joined; called on the
    // supervisor's own thread, the loop ends after the running task and a later
    // call from another thread (or the destructor) joins it.
    void requestExitAndWait();
    // Dropped when the supervisor is exiting.
    void enqueueTask(std::function<void()> task);
    void clearTasks();
    void resetBackoff();
    void forceImmediateReconnect();
    bool isCurrentThread() const;
    // True from a loss of the control channel until a channel stays open for the
    // settled interval: a connection coming up meanwhile keeps the back-off.
    bool inChannelLossRun() const;
    const P2PSupervisorTimings& timings() const { return timings_; }

    // Test seam: the back-off (ms) that was in force at each restart, in order.
    std::vector<int> restartBackoffs() const;

private:
    void loop();
    void healthCheck();
    P2PHealthInput lookAtPeer() const;
    void logCauses(unsigned causes, bool hadConnection) const;
    // Counts a loss of the control channel of this kind, and names the reason once
    // the same kind came twice in a row.
    void noteChannelLoss(P2PSessionReason kind);
    void endChannelLossRun();

    P2PRtcPeer* peer_;
    P2PClock* clock_;
    const P2PSupervisorTimings timings_;
    std::mutex joinMutex_; // guards thread_ between start, joins and the destructor
    std::thread thread_;
    std::atomic<bool> exitRequested_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> restartInProgress_{false};
    std::atomic<bool> forceImmediate_{false};
    std::atomic<std::thread::id> threadId_{};

    mutable std::mutex backoffMutex_;
    int backoffMs_ = 1000;
    int64_t lastRestartMs_ = 0;
    std::vector<int> restartBackoffs_;
    // The run of control channel losses (under backoffMutex_).
    int channelLossStreak_ = 0;
    // The stream messages seen at the last health check, and when that count last
    // grew (supervisor thread only).
    uint64_t streamMessagesSeen_ = 0;
    int64_t streamTrafficAtMs_ = 0;
    P2PSessionReason channelLossKind_ = P2PSessionReasonNone;

    std::mutex queueMutex_;
    std::condition_variable queueWake_;
    std::deque<std::function<void()>> tasks_;
};
