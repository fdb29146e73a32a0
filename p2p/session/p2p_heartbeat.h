// The heartbeat of a session's control channel: a thread that sends "PING" every
// 2 s while the channel is open (every 500 ms after a failed send) and looks for
// the channel every 200 ms while it is not.
//
// Locks: its start/stop lock serialises start and stop (a start joins the previous
// thread under it); its wait lock is held only around the thread's sleeps.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class P2PClock;
class RtcChannel;

class P2PHeartbeat {
public:
    // What the heartbeat reads of its session; called on the heartbeat's thread
    // (sessionRunning also under the start/stop lock).
    struct SessionView {
        P2PClock* clock = nullptr;
        std::function<bool()> sessionRunning;
        std::function<std::shared_ptr<RtcChannel>()> controlChannel;
        // A PING left.
        std::function<void()> pingSent;
    };

    explicit P2PHeartbeat(SessionView session);
    P2PHeartbeat(const P2PHeartbeat&) = delete;
    P2PHeartbeat& operator=(const P2PHeartbeat&) = delete;

    // Nothing while the session is not running or a heartbeat runs; else the ended
    // thread is joined (let go when it is the caller) and a new one starts, holding
    // what keepAlive() returns (the session) while it runs.
    void start(const std::function<std::shared_ptr<void>()>& keepAlive);
    // Ends the thread and joins it (lets it go when it is the caller).
    void stop();

private:
    void run();

    const SessionView session_;
    std::mutex mutex_;
    std::mutex waitMutex_;
    std::condition_variable wake_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};
