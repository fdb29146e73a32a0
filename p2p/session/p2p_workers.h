// The background workers of a session (the signalling attempt, the device-list
// poller, the SOAP warm-up): threads started while the session runs and joined
// when it stops.
//
// Locks: the list lock guards the thread list only (a join happens outside it); the
// wait lock is held only around a worker's sleep on the shared wake.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class P2PClock;

// Joins thread, or lets it go when it is the calling thread (a session's last
// reference may go on any of its threads); nothing for an ended one.
void p2pEndThread(std::thread& thread);

class P2PWorkers {
public:
    // running: the session runs; read under the list lock when a worker is launched,
    // and by the sleeps.
    P2PWorkers(P2PClock* clock, std::function<bool()> running);
    P2PWorkers(const P2PWorkers&) = delete;
    P2PWorkers& operator=(const P2PWorkers&) = delete;

    // Starts fn on a thread of its own; dropped without running when fn is empty or
    // the session does not run.
    void launch(std::function<void()> fn);
    // Wakes every sleeping worker, then joins them all outside the list lock (the
    // calling thread, if one of them, is let go instead).
    void joinAll();
    // A worker's sleep: ms on the session's clock, ending early once the session stops
    // or joinAll wakes it.
    void wait(int ms);

private:
    P2PClock* const clock_;
    const std::function<bool()> running_;
    std::mutex mutex_;
    std::mutex waitMutex_;
    std::condition_variable wake_;
    std::vector<std::thread> workers_;
};
