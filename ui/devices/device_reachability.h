// Reachability: a thread asks each LAN camera for its clock at an interval. It works
// on private copies of a list the UI thread hands it, and posts each result back;
// the UI thread applies it to the record that is still in the slot, so a device
// removed meanwhile is never written.
#pragma once

#include "app/onvif_device_ex.h"

#include <QObject>

#include <memory>
#include <vector>

class DeviceListController;
class DeviceModel;
class WorkerRegistry;
struct ReachabilityTarget;
namespace MacOnvifIo {
class Gate;
}

class DeviceReachability : public QObject {
    Q_OBJECT

public:
    // model: the store's device-model pointer (may be null, or point to null);
    // deviceList: reads a camera that came back and stores the new states; it
    // outlives the checks.
    DeviceReachability(DeviceModel** model, WorkerRegistry& workers, int intervalMs, DeviceListController* deviceList,
        QObject* parent);
    ~DeviceReachability() override;

    void startReachability();
    // Stops the gate, clears the run flag under the mutex and wakes the thread;
    // join then stops and joins every worker of the registry.
    void stopReachability(bool join);

private:
    struct State;

    void stateDetect(MacOnvifIo::Gate& gate);
    // The UI thread's side of a cycle: the list it checks, and one result.
    std::vector<ReachabilityTarget> reachabilityTargets() const;
    void applyReachability(const ReachabilityTarget& checked);

    DeviceModel** model_;
    WorkerRegistry& workers_;
    int intervalMs_;
    DeviceListController& deviceList_;
    std::unique_ptr<State> state_;
};
