// A thread of our own that runs posted work in order. WebRTC callbacks post here and
// return at once, so no library thread ever runs our code or waits for it.
#pragma once

#include <functional>
#include <memory>
#include <thread>

class RtcEventQueue {
public:
    RtcEventQueue();
    // Runs what was posted before, then ends the thread. When the last reference is
    // dropped on the queue's own thread, the thread is let go instead of joined.
    ~RtcEventQueue();
    RtcEventQueue(const RtcEventQueue&) = delete;
    RtcEventQueue& operator=(const RtcEventQueue&) = delete;

    // Queues fn; false once the queue is stopping (fn is dropped).
    bool post(std::function<void()> fn);
    // True on the queue's own thread.
    bool isCurrent() const;

private:
    struct Core;
    std::shared_ptr<Core> core_;
    std::thread thread_;
};
