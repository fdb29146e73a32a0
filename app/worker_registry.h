// Every worker of the main window starts here: each runs with an I/O gate of its
// own installed (so its blocking ONVIF waits can be cut short), and may be tied to
// a device record. Stopping a device's workers, or all of them, stops their gates,
// wakes them and waits until they have ended; nothing is left running.
//
// Workers run on a small set of kept threads: a thread that finished one worker
// takes the next, with its allocator and parser caches already warm, instead of
// each call paying for a new thread.
#pragma once

#include "app/onvif_device_ex.h"
#include "base/io_gate.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class WorkerRegistry {
public:
    using Work = std::function<void(MacOnvifIo::Gate& gate)>;

    WorkerRegistry() = default;
    ~WorkerRegistry(); // stops what still runs and ends the threads
    WorkerRegistry(const WorkerRegistry&) = delete;
    WorkerRegistry& operator=(const WorkerRegistry&) = delete;

    // Starts work on a kept thread (a new one when none is free) with its own gate
    // installed. device (may be null) ties the worker to that record; wake (may be
    // null) is called after the gate is stopped, for a worker that also waits on
    // something else. Returns the worker's id (above 0), or 0 (with an ERROR line
    // naming the worker) when no thread can start or the registry is closed.
    int start(const char* name, ONVIF_DEVICE_EX* device, Work work, std::function<void()> wake = {});
    // Stops the gate of worker id and wakes it, without waiting for it; nothing
    // when it has ended.
    void stopGate(int id);
    // Stops worker id and waits until it has ended (its work and what the work
    // held are gone); nothing when it has ended. Never from itself.
    void stopAndJoin(int id);
    // Stops the workers tied to device and waits for them. Never from one of them.
    void stopDevice(const ONVIF_DEVICE_EX* device);
    // Refuses new workers, stops and waits for every worker, then ends the threads.
    void stopAll();
    // Workers started and not yet ended.
    int count();

    // Threads kept waiting for work; more than this end once idle.
    static constexpr int kKeptThreads = 4;

private:
    struct Worker {
        int id = 0;
        const char* name = "";
        const ONVIF_DEVICE_EX* device = nullptr;
        MacOnvifIo::Gate gate;
        std::function<void()> wake;
        Work work;
        bool ended = false; // under mutex_
    };
    using WorkerList = std::vector<std::shared_ptr<Worker>>;

    void serve();
    void stopAndWait(const WorkerList& workers);
    void dropEndedLocked();
    void joinLeftThreads();

    std::mutex mutex_;
    std::condition_variable queued_; // a kept thread waits here for work
    std::condition_variable ended_;  // stopAndWait waits here for workers to end
    std::deque<std::shared_ptr<Worker>> queue_;
    std::list<std::shared_ptr<Worker>> workers_;
    std::list<std::thread> threads_;
    std::vector<std::thread::id> left_; // threads that ended themselves, to join
    int waiting_ = 0;
    bool closed_ = false;
    int nextId_ = 1;
};
