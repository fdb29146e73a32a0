// The background workers of a session.
#include "p2p/session/p2p_workers.h"

#include "p2p/session/p2p_clock.h"

void p2pEndThread(std::thread& thread)
{
    // A thread that has already ended by join or detach is not joinable, so a repeated call does
    // nothing.
    if (!thread.joinable())
        return;
    // A thread cannot join itself, so the calling thread is detached.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

P2PWorkers::P2PWorkers(P2PClock* clock, std::function<bool()> running)
    : clock_(clock),
      running_(std::move(running))
{
}

void P2PWorkers::launch(std::function<void()> fn)
{
    // Checked and added under one lock: a launch that saw the session running is in the list
    // before joinAll can swap it.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!fn || !running_())
        return;
    workers_.emplace_back(std::move(fn));
}

void P2PWorkers::joinAll()
{
    {
        // A worker between its check of running_ and its sleep holds this lock; taking it once
        // keeps the notify from being missed.
        std::lock_guard<std::mutex> lock(waitMutex_);
    }
    wake_.notify_all();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        workers.swap(workers_);
    }
    for (std::thread& worker : workers)
        p2pEndThread(worker);
}

void P2PWorkers::wait(int ms)
{
    std::unique_lock<std::mutex> lock(waitMutex_);
    clock_->waitFor(lock, wake_, ms, [this] { return !running_(); });
}
