// The reachability thread and the UI thread's side of it.
#include "ui/devices/device_reachability.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "app/thread_hand_off.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/device_state/onvif_device_reads.h"
#include "app/worker_registry.h"
#include "ui/devices/device_list_controller.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

// One LAN device to check: its slot and serial, and a copy of its connection.
struct ReachabilityTarget {
    // Slot and serial identify the record together: the slot finds it, the serial tells it from
    // another device that took the slot later.
    int slot = -1;
    uint64_t serial = 0;
    ONVIF_DEVICE onvif {};
};

// The reachability thread's run flag, wake-up and the list handed over.
struct DeviceReachability::State {
    // Atomic, so the loop can test it between cameras without the mutex; it is cleared under the
    // mutex for the sake of the two waits.
    std::atomic_bool running {false};
    std::mutex mutex;
    std::condition_variable wake;
    // Guarded by mutex, as targets is: true once the UI thread has filled targets for the current
    // round.
    bool listReady = false;
    std::vector<ReachabilityTarget> targets;
    int worker = 0; // the thread's id in the worker registry
};

DeviceReachability::DeviceReachability(
    DeviceModel** model, WorkerRegistry& workers, int intervalMs, DeviceListController* deviceList, QObject* parent)
    : QObject(parent), model_(model), workers_(workers), intervalMs_(intervalMs), deviceList_(*deviceList)
{
}

DeviceReachability::~DeviceReachability() = default;

void DeviceReachability::startReachability()
{
    // The thread keeps a raw pointer to this State, so a thread from an earlier start must have
    // ended before a new start replaces it.
    state_.reset(new State);
    // Set before the thread exists, or its loop could see false and end at once.
    state_->running.store(true);
    State* state = state_.get();
    state_->worker = workers_.start("reachability", nullptr, [this](MacOnvifIo::Gate& gate) { stateDetect(gate); },
        [state] {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->running.store(false);
            state->wake.notify_all();
        });
}

void DeviceReachability::stopReachability(bool join)
{
    // Without a start there is nothing to stop, and the other workers are not joined either, even
    // with join set.
    if (!state_)
        return;
    // The gate first, so that a socket wait in progress returns at once.
    workers_.stopGate(state_->worker);
    {
        // Under the mutex the flag cannot change between the thread's test of it and its going to
        // sleep, so the wake-up below is not missed.
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->running.store(false);
    }
    state_->wake.notify_all();
    if (join)
        workers_.stopAll(); // the reachability thread and every other worker
}

std::vector<ReachabilityTarget> DeviceReachability::reachabilityTargets() const
{
    std::vector<ReachabilityTarget> targets;
    DeviceModel* model = model_ != nullptr ? *model_ : nullptr;
    // An empty list is a valid answer: the round checks nothing and the thread waits for the next
    // interval.
    if (model == nullptr || g_pDevData == nullptr)
        return targets;
    for (int row = 0; row < model->rowCount(); row++) {
        ONVIF_DEVICE_EX* device = model->getOrgData(model->index(row, 0));
        if (device == nullptr || device->is_p2p != 0) // remote devices are followed by their agent
            continue;
        ReachabilityTarget target;
        target.slot = g_pDevData->getDeviceIndex(device);
        target.serial = device->store_serial;
        target.onvif = device_ex_plain_copy(*device).onvif_device;
        // The thread's copy must not lead back to a profile of the record, which belongs to the UI
        // thread.
        target.onvif.curProfile = nullptr;
        target.onvif.subscribed = 0;
        target.onvif.pullPoint = 0;
        const int timeout = device->onvif_device.timeout;
        // Values from 1 to 999 are kept and everything else becomes 1000: 250 stays 250, while 0
        // and 5000 both give 1000.
        target.onvif.timeout = timeout >= 1 && timeout <= 999 ? timeout : 1000;
        targets.push_back(target);
    }
    return targets;
}

// Each round waits the interval, asks the UI thread for a fresh list, waits for it, then checks
// the cameras one after another and posts each result. The interval runs from the end of a round,
// so a slow round delays the next one.
void DeviceReachability::stateDetect(MacOnvifIo::Gate& gate)
{
    State* state = state_.get();
    const auto interval = std::chrono::milliseconds(intervalMs_);
    while (state->running.load()) {
        std::vector<ReachabilityTarget> targets;
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            // True only when the thread is to stop; a plain timeout gives false and starts the
            // round. The first check therefore comes one interval after the start.
            if (state->wake.wait_for(lock, interval, [state] { return !state->running.load(); }))
                return;
            // Cleared before the list is asked for, or the wait below would pass at once on the
            // previous round's mark.
            state->listReady = false;
        }
        handOffTo(this, [this, state] {
            // Built before the lock is taken, so the mutex is held only for the move.
            std::vector<ReachabilityTarget> list = reachabilityTargets();
            std::lock_guard<std::mutex> lock(state->mutex);
            state->targets = std::move(list);
            state->listReady = true;
            state->wake.notify_all();
        });
        {
            std::unique_lock<std::mutex> lock(state->mutex);
            // The stop flag must end this wait too: a UI thread that is blocked joining this one
            // cannot run the function posted above.
            state->wake.wait(lock, [state] { return state->listReady || !state->running.load(); });
            if (!state->running.load())
                return;
            targets.swap(state->targets);
        }
        for (ReachabilityTarget& target : targets) {
            if (!state->running.load())
                return;
            // The copy brought the record's last error along; cleared, the code tells about this
            // call alone.
            target.onvif.errCode = 0;
            const int clockRead = GetSystemDateAndTime(&target.onvif);
            if (gate.isStopped() || !state->running.load())
                return; // a stopped gate ends the cycle without a result
            // A failed call that left no error code must not pass as a good answer, or its clock
            // would be stored. The camera still counts as online, since this is not a connect
            // error.
            if (!clockRead && target.onvif.errCode == ONVIF_ERR_OK)
                target.onvif.errCode = ONVIF_ERR_HANDLE;
            // The target is captured by value, because the list may be gone when the UI thread
            // gets to it.
            handOffTo(this, [this, target] { applyReachability(target); });
        }
    }
}

void DeviceReachability::applyReachability(const ReachabilityTarget& checked)
{
    ONVIF_DEVICE_EX* device = g_pDevData != nullptr ? g_pDevData->deviceForSerial(checked.slot, checked.serial) : nullptr;
    if (device == nullptr)
        return; // removed meanwhile
    ONVIF_DEVICE& onvif = device->onvif_device;
    // Stored even when the online state is unchanged: setLoginInfo reads it to decide whether the
    // camera can judge a login.
    onvif.errCode = checked.onvif.errCode;
    if (checked.onvif.errCode == ONVIF_ERR_OK) {
        onvif.timeType = checked.onvif.timeType;
        onvif.devTime = checked.onvif.devTime;
        onvif.fetchTime = checked.onvif.fetchTime;
    }
    // Any answer counts, a refused login or a SOAP fault too; only a connect
    // failure makes a camera offline.
    const uint32_t online = checked.onvif.errCode != ONVIF_ERR_CONNECT ? 1 : 0;
    if (online == device->state)
        return;
    // Coming back online calls for a new read. If one is already running, none is started here and
    // the refresh mark stays set on the record.
    if (online != 0) {
        device->refresh_pending = 1;
        device->state = online;
        if (device->info_thread == 0)
            deviceList_.startDeviceRead(device);
    }
    deviceList_.updateDeviceState(device, int(online));
}
