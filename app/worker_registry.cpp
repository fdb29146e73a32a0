// The main window's workers: each with a gate of its own, run on kept threads,
// waited for on stop.
#include "app/worker_registry.h"

#include "base/sys_log.h"

#include <algorithm>
#include <system_error>

WorkerRegistry::~WorkerRegistry()
{
    stopAll();
}

int WorkerRegistry::start(const char* name, ONVIF_DEVICE_EX* device, Work work, std::function<void()> wake)
{
    // Comes before the lock because it takes mutex_ itself, and mutex_ is not recursive.
    joinLeftThreads();
    std::lock_guard<std::mutex> lock(mutex_);
    dropEndedLocked();
    if (closed_) {
        log_ios_print(LL_ERROR, "[MAIN] worker %s not started: the window is shutting down\n", name);
        return 0;
    }
    auto worker = std::make_shared<Worker>();
    worker->id = nextId_++;
    worker->name = name;
    worker->device = device;
    worker->wake = std::move(wake);
    worker->work = std::move(work);
    queue_.push_back(worker);
    // A waiting thread not yet claimed by an earlier queued worker takes it;
    // otherwise one more thread is started.
    if (waiting_ >= static_cast<int>(queue_.size())) {
        // The queue already counts this worker. With two threads waiting and one worker queued
        // before it, 2 >= 2 wakes a thread; with one waiting, 1 < 2 starts another.
        queued_.notify_one();
    } else {
        try {
            threads_.emplace_back([this] { serve(); });
        } catch (const std::system_error& error) {
            // The lock has been held since the push, so the last entry is still this worker.
            queue_.pop_back();
            log_ios_print(LL_ERROR, "[MAIN] worker %s not started: %s\n", name, error.what());
            return 0;
        }
    }
    // A thread needs mutex_ to take the worker, so it cannot run or end before it is listed here.
    workers_.push_back(worker);
    return worker->id;
}

void WorkerRegistry::serve()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        while (queue_.empty() && !closed_) {
            waiting_++;
            queued_.wait(lock);
            waiting_--;
        }
        // Workers still queued at closing are run, not dropped: their gates are stopped by
        // stopAll(), which waits for each to be marked ended.
        if (queue_.empty())
            return; // closed, nothing left to run
        std::shared_ptr<Worker> worker = std::move(queue_.front());
        queue_.pop_front();
        // Moved out of the shared record, so that clearing it below really frees what it captured,
        // even while a stopping caller still holds the record.
        Work work = std::move(worker->work);
        lock.unlock();
        {
            MacOnvifIo::GateScope scope(&worker->gate);
            work(worker->gate);
        }
        work = nullptr; // what the work held goes before the worker counts as ended
        lock.lock();
        worker->ended = true;
        ended_.notify_all();
        // This thread is not in waiting_ itself: with four others waiting it leaves, with three it
        // stays as the fourth.
        if (queue_.empty() && waiting_ >= kKeptThreads && !closed_) {
            // Enough threads wait already: this one ends and is joined later.
            left_.push_back(std::this_thread::get_id());
            return;
        }
    }
}

// A thread cannot join itself, so serve() leaves its id and a later start() or count() joins it.
// The handles are moved out under the lock and joined after it, so other callers need not wait for
// a thread's exit.
void WorkerRegistry::joinLeftThreads()
{
    std::list<std::thread> done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::thread::id& id : left_) {
            auto it = std::find_if(threads_.begin(), threads_.end(), [&](const std::thread& t) { return t.get_id() == id; });
            if (it != threads_.end())
                done.splice(done.end(), threads_, it);
        }
        left_.clear();
    }
    for (std::thread& thread : done)
        thread.join();
}

void WorkerRegistry::dropEndedLocked()
{
    workers_.remove_if([](const std::shared_ptr<Worker>& worker) { return worker->ended; });
}

// Call without mutex_ held. The list shares ownership, so a worker's ended flag stays readable
// even after another call has dropped it from workers_.
void WorkerRegistry::stopAndWait(const WorkerList& workers)
{
    // Stopped and woken outside the lock: a wake may wait on something a worker
    // holds while it starts another worker.
    for (const auto& worker : workers) {
        // The gate goes first, so that a worker roused by wake finds it already stopped.
        worker->gate.stop();
        if (worker->wake)
            worker->wake();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait(lock, [&] {
        return std::all_of(workers.begin(), workers.end(), [](const auto& worker) { return worker->ended; });
    });
    dropEndedLocked();
}

void WorkerRegistry::stopGate(int id)
{
    std::shared_ptr<Worker> found;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& worker : workers_) {
            if (worker->id == id && !worker->ended)
                found = worker;
        }
    }
    // The shared pointer keeps gate and wake alive from here on, even if the worker ends
    // meanwhile.
    if (found == nullptr)
        return;
    found->gate.stop();
    if (found->wake)
        found->wake();
}

// A worker is marked ended only after its work returns, so one that stopped itself here would wait
// for ever.
void WorkerRegistry::stopAndJoin(int id)
{
    WorkerList taken;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& worker : workers_) {
            if (worker->id == id)
                taken.push_back(worker);
        }
    }
    if (!taken.empty())
        stopAndWait(taken);
}

void WorkerRegistry::stopDevice(const ONVIF_DEVICE_EX* device)
{
    if (device == nullptr)
        return;
    WorkerList taken;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& worker : workers_) {
            if (worker->device == device)
                taken.push_back(worker);
        }
    }
    if (!taken.empty())
        stopAndWait(taken);
}

void WorkerRegistry::stopAll()
{
    WorkerList taken;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the same lock that copies the list, so no worker can start in between and be
        // missed.
        closed_ = true;
        taken.assign(workers_.begin(), workers_.end());
    }
    stopAndWait(taken);
    std::list<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Idle threads wake, find the registry closed and the queue empty, and return from
        // serve().
        queued_.notify_all();
        // Threads noted in left_ but not yet joined are still in this list, so clearing left_
        // loses none. A second stopAll(), as from the destructor, finds it empty.
        threads.swap(threads_);
        left_.clear();
    }
    for (std::thread& thread : threads) {
        if (thread.joinable())
            thread.join();
    }
}

int WorkerRegistry::count()
{
    joinLeftThreads();
    std::lock_guard<std::mutex> lock(mutex_);
    dropEndedLocked();
    return static_cast<int>(workers_.size());
}
