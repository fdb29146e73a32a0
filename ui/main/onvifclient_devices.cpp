// The main window's device list: loaded at start-up and saved at shutdown;
// discovery and the reachability thread are started and stopped here.
#include "ui/main/onvifclient.h"

#include "app/app_settings.h"
#include "app/device_data.h"
#include "app/device_model.h"
#include "app/device_persistence.h"
#include "base/sys_log.h"
#include "onvif/discovery/onvif_probe.h"
#include "ui/main/worker_registry.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <cstdio>

void OnvifClient::loadDeviceConfig()
{
    if (g_pDevData == nullptr)
        return;
    QList<ONVIF_DEVICE_EX> saved;
    getDevices(saved);
    const int renewInterval = getRenewInterval();
    for (const ONVIF_DEVICE_EX& entry : saved) {
        if (entry.is_p2p != 0 || g_pDevData->findDevice(&entry) != nullptr)
            continue;
        ONVIF_DEVICE_EX* device = g_pDevData->addDevice(&entry);
        if (device == nullptr)
            continue;
        device->owner = this;
        device->onvif_device.terminationTime = renewInterval;
        snprintf(device->onvif_device.binfo.XAddr.path, sizeof(device->onvif_device.binfo.XAddr.path), "%s",
            "/onvif/device_service");
    }
}

void OnvifClient::saveDeviceConfig()
{
    if (g_pDevData == nullptr || g_pDevData->deviceModel == nullptr)
        return;
    QList<ONVIF_DEVICE_EX> devices;
    DeviceModel* model = g_pDevData->deviceModel;
    for (int row = 0; row < model->rowCount(); row++) {
        const ONVIF_DEVICE_EX* device = model->getOrgData(model->index(row, 0));
        if (device != nullptr)
            devices.append(device_ex_plain_copy(*device));
    }
    saveDevices(devices);
}

// ---- Discovery and reachability ------------------------------------------------

// The reachability thread's run flag and wake-up; the gate is the thread's own,
// held by the worker registry.
struct OnvifClientReachability {
    std::atomic_bool running {false};
    std::mutex mutex;
    std::condition_variable wake;
    int worker = 0; // the thread's id in the worker registry
};

void OnvifClientReachabilityDeleter::operator()(OnvifClientReachability* state) const
{
    delete state;
}

namespace {

// Discovery answers are taken into the device list with the device list feature;
// until then they are not shown, and nothing is made up from them.
void probeCallback(DEVICE_BINFO*, int, void*)
{
    static std::atomic_bool logged {false};
    if (!logged.exchange(true))
        log_ios_print(LL_INFO, "[MAIN] discovery answers are not taken into the device list yet\n");
}

} // namespace

void OnvifClient::startDiscovery()
{
    if (!options().discovery)
        return;
    set_probe_cb(probeCallback, this);
    probeRegistered_ = true;
    if (start_probe(nullptr, m_sysConfig.probeInterval) != 0)
        log_ios_print(LL_ERROR, "[MAIN] discovery did not start\n");
}

void OnvifClient::stopDiscovery()
{
    stop_probe();
    if (probeRegistered_) {
        set_probe_cb(nullptr, nullptr);
        probeRegistered_ = false;
    }
}

// No reachability check runs yet: the devices show their stored state at once
// instead of "Checking..." for ever.
void OnvifClient::updateDevices(bool)
{
    logNotAvailableOnce("updateDevices");
    DeviceModel* model = m_ppDeviceModel != nullptr ? *m_ppDeviceModel : nullptr;
    if (model == nullptr)
        return;
    for (int row = 0; row < model->rowCount(); row++)
        model->setLanCheckPending(model->index(row, 0), false);
}

void OnvifClient::startReachability()
{
    reachability_.reset(new OnvifClientReachability);
    reachability_->running.store(true);
    OnvifClientReachability* state = reachability_.get();
    reachability_->worker = workers_->start("reachability", nullptr, [this](MacOnvifIo::Gate& gate) { stateDetect(gate); },
        [state] {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->running.store(false);
            state->wake.notify_all();
        });
}

void OnvifClient::stopReachability(bool join)
{
    if (!reachability_)
        return;
    // The gate first, so that a socket wait in progress returns at once.
    workers_->stopGate(reachability_->worker);
    {
        std::lock_guard<std::mutex> lock(reachability_->mutex);
        reachability_->running.store(false);
    }
    reachability_->wake.notify_all();
    if (join)
        workers_->stopAll(); // the reachability thread and every other worker
}

// The reachability thread: wakes every interval until it is stopped. The check of
// each device comes with the device list feature; the devices keep the state the
// store gives them.
void OnvifClient::stateDetect(MacOnvifIo::Gate& gate)
{
    OnvifClientReachability* state = reachability_.get();
    logNotAvailableOnce("stateDetect");
    std::unique_lock<std::mutex> lock(state->mutex);
    while (state->running.load() && !gate.isStopped())
        state->wake.wait_for(lock, std::chrono::milliseconds(options().reachabilityIntervalMs));
}

// ---- Device list commands (not built yet) ---------------------------------------

#define VX_UNAVAILABLE_SLOT(slot, feature)                                                         \
    void OnvifClient::slot()                                                                       \
    {                                                                                              \
        reportNotAvailable(tr(feature));                                                           \
    }
VX_UNAVAILABLE_SLOT(slotRefresh, QT_TRANSLATE_NOOP("OnvifClient", "Discover"))
VX_UNAVAILABLE_SLOT(slotAddDevice, QT_TRANSLATE_NOOP("OnvifClient", "Add camera"))
VX_UNAVAILABLE_SLOT(slotDelDevice, QT_TRANSLATE_NOOP("OnvifClient", "Delete device"))
VX_UNAVAILABLE_SLOT(slotModDevice, QT_TRANSLATE_NOOP("OnvifClient", "Modify device"))
VX_UNAVAILABLE_SLOT(slotClearDevices, QT_TRANSLATE_NOOP("OnvifClient", "Clear devices"))
VX_UNAVAILABLE_SLOT(slotExportDevList, QT_TRANSLATE_NOOP("OnvifClient", "Export device list"))
VX_UNAVAILABLE_SLOT(slotImportDevList, QT_TRANSLATE_NOOP("OnvifClient", "Import device list"))
VX_UNAVAILABLE_SLOT(slotSetLoginInfo, QT_TRANSLATE_NOOP("OnvifClient", "Set login user"))
#undef VX_UNAVAILABLE_SLOT

void OnvifClient::slotDeviceProbed()
{
    logNotAvailableOnce("slotDeviceProbed");
}

void OnvifClient::slotDeviceBye(QString)
{
    logNotAvailableOnce("slotDeviceBye");
}
