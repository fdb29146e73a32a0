// The timed wait of an event worker (poll back-off, goto-preset hold): it ends
// early, for good, once the worker's registry stops it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class EventWorkerWait {
public:
    // Waits ms; false when stopped (before or during the wait).
    bool sleep(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        cond_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopped_; });
        return !stopped_;
    }
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        cond_.notify_all();
    }
    bool stopped()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return stopped_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    bool stopped_ = false;
};
