// A thread of our own that runs posted work in order.
#include "p2p/rtc/rtc_event_queue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

struct RtcEventQueue::Core {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> work;
    bool stopping = false;
    std::thread::id thread_id;
};

RtcEventQueue::RtcEventQueue() : core_(std::make_shared<Core>())
{
    std::shared_ptr<Core> core = core_;
    std::thread thread([core] {
        std::unique_lock<std::mutex> lock(core->mutex);
        for (;;) {
            core->wake.wait(lock, [&] { return core->stopping || !core->work.empty(); });
            if (core->work.empty())
                return;
            std::function<void()> fn = std::move(core->work.front());
            core->work.pop_front();
            lock.unlock();
            fn();
            fn = nullptr; // what it captured goes on this thread, outside the lock
            lock.lock();
        }
    });
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->thread_id = thread.get_id();
    }
    thread_ = std::move(thread);
}

RtcEventQueue::~RtcEventQueue()
{
    {
        std::lock_guard<std::mutex> lock(core_->mutex);
        core_->stopping = true;
    }
    core_->wake.notify_all();
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach(); // the last reference went on our own thread: it ends by itself
    else if (thread_.joinable())
        thread_.join();
}

bool RtcEventQueue::post(std::function<void()> fn)
{
    // A reference of our own: once fn is queued it may run and drop the last reference
    // to this queue on the queue's thread, before the wake below.
    const std::shared_ptr<Core> core = core_;
    {
        std::lock_guard<std::mutex> lock(core->mutex);
        if (core->stopping)
            return false;
        core->work.push_back(std::move(fn));
    }
    core->wake.notify_one();
    return true;
}

bool RtcEventQueue::isCurrent() const
{
    std::lock_guard<std::mutex> lock(core_->mutex);
    return core_->thread_id == std::this_thread::get_id();
}
