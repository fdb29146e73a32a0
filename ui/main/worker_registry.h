// Every worker thread of the main window starts here: each one is joinable, runs
// with an I/O gate of its own installed (so its blocking ONVIF waits can be cut
// short), and may be tied to a device record. Stopping a device's workers, or all
// of them, stops their gates, wakes them and joins them; nothing is detached.
#pragma once

#include "app/onvif_device_ex.h"
#include "base/io_gate.h"

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>



class WorkerRegistry {
public:
    using Work = std::function<void(MacOnvifIo::Gate& gate)>;

    WorkerRegistry() = default;
    ~WorkerRegistry(); // stops and joins what still runs
    WorkerRegistry(const WorkerRegistry&) = delete;
    WorkerRegistry& operator=(const WorkerRegistry&) = delete;

    // Starts work on a new thread with its own gate installed. device (may be
    // null) ties the worker to that record; wake (may be null) is called after
    // the gate is stopped, for a worker that also waits on something else.
    // Returns the worker's id (above 0), or 0 (with an ERROR line naming the
    // worker) when the thread cannot start or the registry is closed.
    int start(const char* name, ONVIF_DEVICE_EX* device, Work work, std::function<void()> wake = {});
    // Stops the gate of worker id and wakes it, without waiting for it; nothing
    // when it has ended.
    void stopGate(int id);
    // Stops worker id and joins it; nothing when it has ended. Never from itself.
    void stopAndJoin(int id);
    // Stops and joins the workers tied to device. Never from one of them.
    void stopDevice(const ONVIF_DEVICE_EX* device);
    // Refuses new workers, then stops and joins every worker.
    void stopAll();
    // Workers started and not yet joined (finished ones are joined here first).
    int count();

private:
    struct Worker {
        int id = 0;
        const char* name = "";
        const ONVIF_DEVICE_EX* device = nullptr;
        MacOnvifIo::Gate gate;
        std::function<void()> wake;
        std::atomic_bool finished {false};
        std::thread thread;
    };
    using WorkerList = std::list<std::unique_ptr<Worker>>;

    void stopAndJoin(WorkerList& workers);
    void reapFinishedLocked(WorkerList& finished);

    std::mutex mutex_;
    WorkerList workers_;
    bool closed_ = false;
    int nextId_ = 1;
};
