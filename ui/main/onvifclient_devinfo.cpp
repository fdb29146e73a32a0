// Device information read: its one start, on a worker of the window, and its
// completion on the UI thread.
#include "ui/main/onvifclient.h"

#include "app/app_settings.h"
#include "app/device_data.h"
#include "app/device_model.h"
#include "app/thread_hand_off.h"
#include "base/sys_log.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/events/onvif_event_subscribe.h"
#include "app/device_read_job.h"
#include "app/worker_registry.h"
#include "ui/live/live_opener.h"
#include "ui_OnvifClient.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QThread>

#include <atomic>

namespace {

// info_thread of a record whose read runs: the read is a worker of the window,
// so the record holds a mark rather than a thread handle.
const pthread_t kReadRunning = pthread_t(1);

// The current profile is asked first; the device-wide check runs only when that profile is missing
// or has no stream address.
bool anyStreamAddress(const ONVIF_DEVICE_EX* device)
{
    const ONVIF_PROFILE* current = device->onvif_device.curProfile;
    return (current != nullptr && current->StreamUri[0] != '\0') || device_has_stream_address(&device->onvif_device);
}

} // namespace

// Returns true once a worker has the read, and finishDeviceRead then follows on this thread. After
// false no completion is to be expected, so a caller must not wait for one. With a test starter
// set, the answer is the starter's.
bool OnvifClient::startDeviceRead(ONVIF_DEVICE_EX* device)
{
    // The record and the store are used below without a lock, so this must stay on the window's
    // thread.
    if (QThread::currentThread() != thread()) {
        log_ios_print(LL_ERROR, "[MAIN] a device read was asked for off the UI thread\n");
        return false;
    }
    // A non-zero info_thread means a read of this record is still running; a second one is refused
    // rather than queued.
    if (device == nullptr || g_pDevData == nullptr || device->is_p2p != 0 || device->info_thread != 0)
        return false;
    if (const auto& starter = options().deviceReadStarter)
        return starter(device); // tests count the reads the window asks for
    if (!options().deviceReads) {
        // As a read that could not start: an offline device is shown offline.
        static std::atomic_bool logged {false};
        // exchange() returns the old value, so the message is logged once per process, however
        // many reads are refused.
        if (!logged.exchange(true))
            log_ios_print(LL_INFO, "[MAIN] device reads are switched off: no read starts\n");
        device->refresh_pending = 0;
        if (device->state == 0)
            updateDeviceState(device, 0);
        return false;
    }
    // The slot goes into the job so that the completion can find the record again. A record
    // outside the store is refused here, before its refresh_pending is cleared.
    const int slot = g_pDevData->getDeviceIndex(device);
    if (slot < 0)
        return false;
    device->refresh_pending = 0;

    // Settings are gathered on the UI thread, so the worker has no need to read m_sysConfig while
    // the user may be changing it.
    DeviceReadSettings settings;
    settings.media2 = m_sysConfig.media2;
    settings.rtpOverUdp = m_sysConfig.rtpOverUdp;
    settings.rtpMulticast = m_sysConfig.rtpMulticast;
    settings.rtspOverHttp = m_sysConfig.rtspOverHttp;
    settings.mode = getLiveTransportMode();
    settings.srtpRequired = getRequireVextoraSrtp();
    std::shared_ptr<DeviceReadJob> job = makeDeviceReadJob(*device, slot, settings, options().isLocalHost);

    // Marked before the thread exists: the mark is cleared only by the completion
    // below, on this thread, so no early end can leave it behind.
    device->info_thread = kReadRunning;
    // The worker and the completion share the job through the shared_ptr, and neither captures the
    // device pointer. The worker only fills the job; the record is changed on the window's thread.
    const int worker = workers_->start("device read", device, [this, job](MacOnvifIo::Gate&) {
        runDeviceReadJob(*job);
        handOffTo(this, [this, job] { finishDeviceRead(*job); });
    });
    if (worker != 0)
        return true;
    // No worker means no completion, so the mark has to be taken back here. Left in place, it
    // would make each later read of this record fail the check at the top.
    device->info_thread = 0;
    if (device->state == 0)
        updateDeviceState(device, 0);
    return false;
}

void OnvifClient::finishDeviceRead(DeviceReadJob& job)
{
    // The record may have been removed while the read ran, so it is looked up again by slot and
    // serial instead of keeping the pointer from the start.
    ONVIF_DEVICE_EX* device = g_pDevData != nullptr ? g_pDevData->deviceForSerial(job.slot, job.serial) : nullptr;
    if (device == nullptr) {
        log_ios_print(LL_DEBUG, "[MAIN] read result of a removed device dropped\n");
        return;
    }
    applyDeviceReadJob(job, device);
    // Three outcomes: routes not read leave the stored ones alone, routes read and kept replace
    // them, and routes read but not kept clear both tables.
    if (job.routesRead) {
        if (job.routes.keep)
            g_pDevData->setLiveRoutes(device, job.routes.byStreamUrl, job.routes.byProfileToken);
        else
            g_pDevData->setLiveRoutes(device, {}, {});
    }
    if (job.hostnameRead && !job.hostname.isEmpty() && g_pDevData->beginOnvifHostnameLookup(device))
        g_pDevData->setOnvifHostname(device, job.hostname);
    // Cleared before the slot below runs, so that a new read asked for from there is not refused
    // as already running.
    device->info_thread = 0;
    slotGetDevInfoFinished(device, job.ok);
}

void OnvifClient::slotUpdateCurrentProfile(void* devicePtr, void* profilePtr)
{
    auto* device = static_cast<ONVIF_DEVICE_EX*>(devicePtr);
    if (device == nullptr || g_pDevData == nullptr || g_pDevData->getDeviceIndex(device) < 0)
        return;
    auto* profile = static_cast<ONVIF_PROFILE*>(profilePtr);
    if (profile != nullptr) {
        // The profile pointer is only compared with the device's list, not followed, because it
        // may be stale. A null profile skips the search and clears the current one.
        const ONVIF_PROFILE* p = device->onvif_device.profiles;
        while (p != nullptr && p != profile)
            p = p->next;
        if (p == nullptr)
            return; // not a profile of this device (any more)
    }
    device->onvif_device.curProfile = profile;
}

void OnvifClient::slotGetDevInfoFinished(void* devicePtr, bool ok)
{
    auto* device = static_cast<ONVIF_DEVICE_EX*>(devicePtr);
    if (device == nullptr || g_pDevData == nullptr || g_pDevData->getDeviceIndex(device) < 0)
        return;
    const bool remote = device->is_p2p != 0;
    DeviceModel* model = m_ppDeviceModel != nullptr ? *m_ppDeviceModel : nullptr;
    // Channel rows are brought up to date before the filter below runs, so that it sees the new
    // ones too.
    if (ok && !remote && model != nullptr)
        model->syncVideoChannels(device);
    const QString filterText = ui->editDeviceFilter->text();
    if ((makerFilterBox_ && makerFilterBox_->isChecked()) || (ipv6FilterBox_ && ipv6FilterBox_->isChecked()) ||
        !filterText.trimmed().isEmpty())
        slotDeviceFilterChanged(filterText);

    const ONVIF_DEVICE& onvif = device->onvif_device;
    const int error = onvif.errCode;
    const bool cannotReach = error == ONVIF_ERR_CONNECT || error == ONVIF_ERR_RX_TIMEOUT || error == ONVIF_ERR_RX_DEADLINE;
    // Starts from the present state, so a result that matches no branch below changes nothing.
    int state = int(device->state);
    bool subscribeCheck = false;
    // Tested first so that an old stream address cannot keep a dead camera online: a failed local
    // read with a connect error and no login required gives 0 even if the current profile still
    // has a URI. A remote device, which goes on to the later branches, keeps its state if it has
    // neither a URI nor a failed login.
    if (!ok && !remote && device->login_required == 0 && cannotReach) {
        state = 0;
    } else if (onvif.curProfile != nullptr && onvif.curProfile->StreamUri[0] != '\0') {
        state = 1;
        subscribeCheck = true;
    } else if (remote) {
        if (onvif.authFailed)
            state = 1;
    } else if (anyStreamAddress(device) || ok) {
        state = 1;
        subscribeCheck = true;
    } else if (device->login_required) {
        state = 1;
    }
    updateDeviceState(device, state);
    // A remote device needs only the first conditions; a local one must also need no login and
    // have no pull point yet.
    if (subscribeCheck && m_sysConfig.subscribeEvent && !onvif.subscribed && onvif.Capabilities.Events.support &&
        (remote || (device->login_required == 0 && !onvif.pullPoint)))
        Subscribe(&device->onvif_device, g_pDevData->getDeviceIndex(device));

    // Counts failures in a row: two failed reads from 0 give 2, and the next good one sets it back
    // to 0.
    device->fail_count = ok ? 0 : device->fail_count + 1;
    finishSetLoginCheck(device);
    liveOpener_->finishManualCameraCheck(device, ok);
    updateDevice(device);
}

