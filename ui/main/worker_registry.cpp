// The main window's worker threads: started with a gate each, joined on stop.
#include "ui/main/worker_registry.h"

#include "base/sys_log.h"

#include <system_error>

// Keeps a mutex-guarded list of workers and takes them out of it to end them. A thread that ends
// by itself sets its finished flag and stays listed until the next start or count reaps it. The
// stops that join first move their entries out under mutex_, then wait with it released, so a
// worker that calls the registry while ending does not block its stopper.
WorkerRegistry::~WorkerRegistry()
{
    stopAll();
}

int WorkerRegistry::start(const char* name, ONVIF_DEVICE_EX* device, Work work, std::function<void()> wake)
{
    // Declared before the lock, so reaped workers and whatever their wake functions captured are
    // destroyed after mutex_ is released.
    WorkerList finished;
    std::lock_guard<std::mutex> lock(mutex_);
    reapFinishedLocked(finished);
    if (closed_) {
        log_ios_print(LL_ERROR, "[MAIN] worker %s not started: the window is shutting down\n", name);
        return 0;
    }
    auto worker = std::make_unique<Worker>();
    worker->id = nextId_++;
    // Only the pointer is kept, so the name must outlive the worker, as a string literal does.
    worker->name = name;
    worker->device = device;
    worker->wake = std::move(wake);
    Worker* raw = worker.get();
    try {
        // mutex_ is held from here to the push_back, so no stop can miss a thread that is already
        // running.
        raw->thread = std::thread([raw, work = std::move(work)] {
            {
                MacOnvifIo::GateScope scope(&raw->gate);
                work(raw->gate);
            }
            raw->finished.store(true);
        });
    } catch (const std::system_error& error) {
        log_ios_print(LL_ERROR, "[MAIN] worker %s not started: %s\n", name, error.what());
        return 0;
    }
    const int id = raw->id;
    workers_.push_back(std::move(worker));
    return id;
}

void WorkerRegistry::reapFinishedLocked(WorkerList& finished)
{
    for (auto it = workers_.begin(); it != workers_.end();) {
        // The flag is set after the work has returned, so this join under mutex_ has no work left
        // to wait for.
        if ((*it)->finished.load()) {
            (*it)->thread.join();
            finished.push_back(std::move(*it));
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void WorkerRegistry::stopAndJoin(WorkerList& workers)
{
    // All gates are stopped before the first join, so workers wind down together: three needing 1
    // s each take about 1 s, not 3.
    for (auto& worker : workers) {
        worker->gate.stop();
        if (worker->wake)
            worker->wake();
    }
    for (auto& worker : workers) {
        if (worker->thread.joinable())
            worker->thread.join();
    }
}

void WorkerRegistry::stopGate(int id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& worker : workers_) {
        if (worker->id == id) {
            // wake runs with mutex_ held here, so it must not call back into the registry.
            worker->gate.stop();
            if (worker->wake)
                worker->wake();
        }
    }
}

void WorkerRegistry::stopAndJoin(int id)
{
    WorkerList taken;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = workers_.begin(); it != workers_.end(); ++it) {
            if ((*it)->id == id) {
                taken.push_back(std::move(*it));
                workers_.erase(it);
                break;
            }
        }
    }
    stopAndJoin(taken);
}

void WorkerRegistry::stopDevice(const ONVIF_DEVICE_EX* device)
{
    // Null marks workers tied to no device; without this test they would all be stopped.
    if (device == nullptr)
        return;
    WorkerList taken;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            if ((*it)->device == device) {
                taken.push_back(std::move(*it));
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    stopAndJoin(taken);
}

void WorkerRegistry::stopAll()
{
    WorkerList taken;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the same lock as the swap, so a racing start is either taken here or refused.
        closed_ = true;
        taken.swap(workers_);
    }
    stopAndJoin(taken);
}

int WorkerRegistry::count()
{
    WorkerList finished;
    std::lock_guard<std::mutex> lock(mutex_);
    reapFinishedLocked(finished);
    return static_cast<int>(workers_.size());
}
