// The device store: slots, the used list, adding, finding, removing and clearing.
#include "app/device_data.h"

#include "app/app_settings.h"
#include "app/p2p_camera_id.h"
#include "app/text_field.h"
#include "base/net_addr.h"
#include "base/sys_log.h"
#include "onvif/device_state/onvif_device_release.h"
#include "onvif/device_state/onvif_transfer_reads.h"

#include <QTimer>

#include <cstdio>
#include <cstring>

std::atomic<OnvifClient*> g_pMainOnvifClient {nullptr};
DeviceData* g_pDevData = nullptr;

namespace {

// Walks the used list under its mutex, calling visit on each record until it
// returns false.
template <typename Visit> void walkUsedList(PPSN_CTX* usedList, Visit visit)
{
    // The lookup holds the list until pps_lookup_end, which an early stop reaches too. The next
    // record is found from the current one after visit returns, so visit must not unlink it;
    // unlinkDevices has its own loop for that.
    auto* device = static_cast<ONVIF_DEVICE_EX*>(pps_lookup_start(usedList));
    while (device != nullptr) {
        if (!visit(device))
            break;
        device = static_cast<ONVIF_DEVICE_EX*>(pps_lookup_next(usedList, device));
    }
    pps_lookup_end(usedList);
}

// An empty reference matches nothing, not even another empty one; otherwise all cameras that
// report none would count as the same camera.
bool sameEndpoint(const ONVIF_DEVICE_EX* a, const ONVIF_DEVICE_EX* b)
{
    const char* left = a->onvif_device.binfo.EndpointReference;
    const char* right = b->onvif_device.binfo.EndpointReference;
    return left[0] != '\0' && right[0] != '\0' &&
        strncmp(left, right, sizeof(a->onvif_device.binfo.EndpointReference)) == 0;
}

} // namespace

DeviceData::DeviceData(QObject* parent) : QObject(parent)
{
    deviceModel = new DeviceModel(this);
    // The used list is built from the free list, so this order matters. All kCapacity slots exist
    // from here on, and a record keeps its address for as long as it is stored.
    freeList = pps_ctx_fl_init(kCapacity, sizeof(ONVIF_DEVICE_EX), 1);
    usedList = pps_ctx_ul_init(freeList, 1);
    deviceListMutex = sys_os_create_mutex();
    stateTimer = new QTimer(this);
    connect(stateTimer, &QTimer::timeout, this, &DeviceData::refreshStateColumn);
    stateTimer->start(1000);
}

DeviceData::~DeviceData()
{
    // Rows first, so the model never points to a released record; then every
    // record left, remote ones with live agents included.
    delete deviceModel;
    deviceModel = nullptr;
    const std::vector<ONVIF_DEVICE_EX*> left = unlinkDevices([](ONVIF_DEVICE_EX*) { return true; });
    for (ONVIF_DEVICE_EX* device : left)
        releaseSlot(device);
    // Reverse order of the constructor: the used list was made from the free list and goes before
    // it. Every slot was handed back by the loop above.
    pps_ul_free(usedList);
    pps_fl_free(freeList);
    sys_os_destroy_sig_mutex(deviceListMutex);
}

// Runs once a second from stateTimer and first lets the P2P sessions catch up, so the repaint
// shows their new state.
void DeviceData::refreshStateColumn()
{
    followP2PSessions();
    const int rows = deviceModel != nullptr ? deviceModel->rowCount() : 0;
    // Only column 9 is announced. The end index is inclusive, so three rows give 0 to 2; with no
    // rows it would be -1, hence the guard.
    if (rows > 0)
        emit deviceModel->dataChanged(deviceModel->index(0, 9), deviceModel->index(rows - 1, 9), {Qt::DisplayRole});
}

// Copies the record into a free slot and returns that slot, which callers must use from then on
// instead of their own record. Null means null input, a record that owns data, or a full store.
ONVIF_DEVICE_EX* DeviceData::addDevice(const ONVIF_DEVICE_EX* device)
{
    if (device == nullptr)
        return nullptr;
    // The copy below is bytewise, so owned lists or a snapshot would end up with two owners and be
    // freed twice.
    if (!device_ex_owns_nothing(device)) {
        log_ios_print(LL_ERROR, "[DEV] refused to store a device record that owns lists or a snapshot (%s)\n",
            device->onvif_device.binfo.XAddr.host);
        return nullptr;
    }
    auto* slot = static_cast<ONVIF_DEVICE_EX*>(pps_fl_pop(freeList));
    if (slot == nullptr)
        return nullptr;
    memcpy(slot, device, sizeof(*slot));
    // Set after the memcpy, which would overwrite it, and before the record joins the used list,
    // so a walk can't meet it under the serial it was copied with.
    slot->store_serial = nextSerial.fetch_add(1);
    pps_ctx_ul_add(usedList, slot);
    if (deviceModel != nullptr)
        deviceModel->insertRows(deviceModel->rowCount(), slot, QModelIndex());
    return slot;
}

void DeviceData::pushBackDevice(const ONVIF_DEVICE_EX& device)
{
    sys_os_mutex_enter(deviceListMutex);
    probedDevices.push_back(device);
    sys_os_mutex_leave(deviceListMutex);
}

std::vector<ONVIF_DEVICE_EX> DeviceData::takeProbedDevices()
{
    std::vector<ONVIF_DEVICE_EX> taken;
    sys_os_mutex_enter(deviceListMutex);
    // Swapping with an empty vector keeps the lock short and empties the store in the same step,
    // so each probed device is handed out once.
    taken.swap(probedDevices);
    sys_os_mutex_leave(deviceListMutex);
    return taken;
}

// Finds LAN cameras only. P2P addresses are turned away before normalising, and both sides go
// through normalizedCameraHost so that different spellings of one host compare equal.
ONVIF_DEVICE_EX* DeviceData::findDevice(const QString& host, int port)
{
    const QString trimmed = host.trimmed();
    if (trimmed.startsWith(QLatin1String("p2p://")) || trimmed.startsWith(QLatin1String("rtsp://p2p://")))
        return nullptr;
    const QString wanted = normalizedCameraHost(host);
    ONVIF_DEVICE_EX* found = nullptr;
    walkUsedList(usedList, [&](ONVIF_DEVICE_EX* device) {
        const onvif_XAddr& xaddr = device->onvif_device.binfo.XAddr;
        if (device->is_p2p == 0 && xaddr.port == port && normalizedCameraHost(textField(xaddr.host)) == wanted) {
            found = device;
            return false;
        }
        return true;
    });
    if (found != nullptr)
        log_ios_print(LL_INFO, "[FIND-DEVICE] MATCH host=%s port=%d\n", wanted.toUtf8().constData(), port);
    else
        log_ios_print(LL_WARN, "[FIND-DEVICE] NO MATCH ip=%s port=%d\n", host.toUtf8().constData(), port);
    return found;
}

// Tries the endpoint reference first, then host and port, then the remembered LAN addresses. The
// first stored record that passes any of these wins, so list order decides between several
// matches.
ONVIF_DEVICE_EX* DeviceData::findDevice(const ONVIF_DEVICE_EX* candidate)
{
    if (candidate == nullptr)
        return nullptr;
    const bool remote = candidate->is_p2p != 0;
    const onvif_XAddr& wanted = candidate->onvif_device.binfo.XAddr;
    const QString wantedHost = normalizedCameraHost(textField(wanted.host));
    const bool noEndpoint = candidate->onvif_device.binfo.EndpointReference[0] == '\0';

    ONVIF_DEVICE_EX* found = nullptr;
    walkUsedList(usedList, [&](ONVIF_DEVICE_EX* device) {
        // LAN and P2P records never match each other, even with equal endpoint references.
        if ((device->is_p2p != 0) != remote)
            return true;
        const onvif_XAddr& stored = device->onvif_device.binfo.XAddr;
        bool match = sameEndpoint(device, candidate);
        // P2P hosts are compared as raw text and LAN hosts in normalised form. A differing
        // endpoint reference doesn't rule out a match by address here.
        if (!match && remote)
            match = stored.port == wanted.port && strncmp(stored.host, wanted.host, sizeof(stored.host)) == 0;
        else if (!match && stored.port == wanted.port)
            match = normalizedCameraHost(textField(stored.host)) == wantedHost;
        // Only for a candidate that brings no endpoint reference. If a record is now stored under
        // IPv6 and its remembered IPv4 address and port equal the candidate's, it is still found.
        if (!match && !remote && noEndpoint) {
            // A camera whose address changed family is still recognised by the
            // address of the other family remembered for it.
            const LanAddresses known = lanAddresses(device);
            for (const onvif_XAddr* address : {&known.ipv4, &known.ipv6}) {
                if (address->host[0] != '\0' && address->port == wanted.port &&
                    normalizedCameraHost(textField(address->host)) == wantedHost)
                    match = true;
            }
        }
        if (match) {
            found = device;
            return false;
        }
        return true;
    });
    return found;
}

ONVIF_DEVICE_EX* DeviceData::findP2PDeviceByUuid(const char* uuid)
{
    if (uuid == nullptr || uuid[0] == '\0')
        return nullptr;
    ONVIF_DEVICE_EX* found = nullptr;
    walkUsedList(usedList, [&](ONVIF_DEVICE_EX* device) {
        if (device->is_p2p != 0 && p2pSameCamera(device->onvif_device.binfo.EndpointReference, uuid)) {
            found = device;
            return false;
        }
        return true;
    });
    return found;
}

ONVIF_DEVICE_EX* DeviceData::findLanDeviceByEndpointReference(const QString& endpointReference)
{
    if (endpointReference.isEmpty())
        return nullptr;
    ONVIF_DEVICE_EX* found = nullptr;
    walkUsedList(usedList, [&](ONVIF_DEVICE_EX* device) {
        if (device->is_p2p == 0 && textField(device->onvif_device.binfo.EndpointReference) == endpointReference) {
            found = device;
            return false;
        }
        return true;
    });
    return found;
}

// Takes matching records off the list in one pass under its lock but doesn't free them. Callers
// release them afterwards, so the stopping of workers and freeing in releaseSlot happen without
// the list held. The drop callback does run under the lock.
std::vector<ONVIF_DEVICE_EX*> DeviceData::unlinkDevices(const std::function<bool(ONVIF_DEVICE_EX*)>& drop)
{
    std::vector<ONVIF_DEVICE_EX*> unlinked;
    auto* device = static_cast<ONVIF_DEVICE_EX*>(pps_lookup_start(usedList));
    while (device != nullptr) {
        // Fetched before drop, because a record that has been unlinked can no longer lead to its
        // successor.
        auto* next = static_cast<ONVIF_DEVICE_EX*>(pps_lookup_next(usedList, device));
        if (drop(device)) {
            pps_ctx_ul_del_unlock(usedList, device);
            unlinked.push_back(device);
        }
        device = next;
    }
    pps_lookup_end(usedList);
    return unlinked;
}

// The push must come last: from then on addDevice may hand the slot out again. Serial 0 marks it
// as holding no record, and deviceForSerial rejects that value.
void DeviceData::releaseSlot(ONVIF_DEVICE_EX* device)
{
    freeDevice(device);
    device->store_serial = 0;
    pps_fl_push(freeList, device);
}

void DeviceData::removeDevice(ONVIF_DEVICE_EX* device)
{
    if (device == nullptr)
        return;
    // The caller removes the row first; a row left behind would point to a slot
    // that is about to be released or reused, so it goes too.
    if (deviceModel != nullptr) {
        // Runs from the last row up, so removing one doesn't shift the rows still to be checked.
        for (int row = deviceModel->rowCount() - 1; row >= 0; row--) {
            if (deviceModel->getOrgData(deviceModel->index(row, 0)) == device)
                deviceModel->removeRows(row, 1);
        }
    }
    const std::vector<ONVIF_DEVICE_EX*> unlinked =
        unlinkDevices([device](ONVIF_DEVICE_EX* candidate) { return candidate == device; });
    if (unlinked.empty()) {
        // Not in the store (any more): its release has run already and left it empty.
        freeDevice(device);
        return;
    }
    releaseSlot(device);
}

void DeviceData::setWorkerStopHook(WorkerStopHook hook)
{
    QMutexLocker lock(&hookMutex);
    workerStopHook = std::move(hook);
}

// Releases what the record owns but leaves the slot itself alone; releaseSlot returns that to the
// pool.
void DeviceData::freeDevice(ONVIF_DEVICE_EX* device)
{
    if (device == nullptr)
        return;
    // The hook is copied under the mutex and called outside it, so a hook that waits for workers
    // doesn't block setWorkerStopHook or another release.
    WorkerStopHook stopWorkers;
    {
        QMutexLocker lock(&hookMutex);
        stopWorkers = workerStopHook;
    }
    // Comes before anything is freed, because a worker still running could be using the record.
    if (stopWorkers)
        stopWorkers(device);

    setLiveRoutes(device, {}, {});
    // Both maps are keyed by the record's address. An entry left behind would be taken for the
    // next camera stored in the same slot.
    if (device->is_p2p == 0) {
        QMutexLocker lock(&hostnameMutex);
        hostnameMap.remove(device);
    }
    {
        QMutexLocker lock(&lanMutex);
        lanAddressMap.remove(device);
    }
    onvif_free_device(&device->onvif_device);
    if (device->snapshot_data != nullptr) {
        FreeBuff(device->snapshot_data);
        // Cleared so that a second pass over the same record, as removeDevice may make, doesn't
        // free the buffer again.
        device->snapshot_data = nullptr;
        device->snapshot_len = 0;
    }
}

// Removes all LAN cameras and the P2P ones whose peer is gone. Rows go before records, so the
// model doesn't point to a released slot; live P2P cameras stay with their state reset.
void DeviceData::clearDevices()
{
    if (deviceModel != nullptr) {
        for (int row = deviceModel->rowCount() - 1; row >= 0; row--) {
            const QModelIndex index = deviceModel->index(row, 0);
            ONVIF_DEVICE_EX* device = deviceModel->getOrgData(index);
            if (device == nullptr)
                continue;
            if (device->is_p2p == 0) {
                deviceModel->removeRows(row, 1);
            } else if (isP2PCameraAlive(device)) {
                device->state = 0;
                device->p2p_synced = 0;
                emit deviceModel->dataChanged(index, index, {});
            } else {
                printf("[DEV] REMOVE P2P device (peer gone)\n");
                deviceModel->removeRows(row, 1);
            }
        }
    }

    // Goes through the store itself, so records without a row are covered too. The reset is
    // repeated here for the same reason.
    const std::vector<ONVIF_DEVICE_EX*> unlinked = unlinkDevices([](ONVIF_DEVICE_EX* device) {
        if (device->is_p2p != 0 && isP2PCameraAlive(device)) {
            device->state = 0;
            device->p2p_synced = 0;
            return false;
        }
        if (device->is_p2p != 0)
            printf("[DEV] FREE P2P device (peer gone)\n");
        return true;
    });
    for (ONVIF_DEVICE_EX* device : unlinked)
        releaseSlot(device);
}

// The index is the slot's place in the pool, not its position in the used list or the tree, so it
// stays the same while other cameras come and go. A free slot is returned as well.
ONVIF_DEVICE_EX* DeviceData::getDeviceByIndex(int index)
{
    if (index < 0 || index >= kCapacity)
        return nullptr;
    return static_cast<ONVIF_DEVICE_EX*>(pps_get_node_by_index(freeList, static_cast<uint32_t>(index)));
}

int DeviceData::getDeviceNums()
{
    return static_cast<int>(pps_node_count(usedList));
}

int DeviceData::getDeviceIndex(ONVIF_DEVICE_EX* device)
{
    if (device == nullptr)
        return -1;
    for (int index = 0; index < kCapacity; index++) {
        if (getDeviceByIndex(index) == device)
            return index;
    }
    return -1;
}

// Compares addresses, so it finds only the stored record itself; a worker's copy of the device
// gives -1.
int DeviceData::getDeviceIndex(ONVIF_DEVICE* device)
{
    ONVIF_DEVICE_EX* found = nullptr;
    walkUsedList(usedList, [&](ONVIF_DEVICE_EX* stored) {
        if (&stored->onvif_device == device) {
            found = stored;
            return false;
        }
        return true;
    });
    return found != nullptr ? getDeviceIndex(found) : -1;
}

// Takes a row of the model, which shifts when rows above are removed, unlike the slot index of
// getDeviceByIndex.
ONVIF_DEVICE_EX* DeviceData::getDeviceByUIIndex(int row)
{
    if (deviceModel == nullptr || row < 0 || row >= deviceModel->rowCount())
        return nullptr;
    return deviceModel->getOrgData(deviceModel->index(row, 0));
}

// Must be paired with unlockDevicesUsedList on every path, or later walks of the list will wait
// for good.
void DeviceData::lockDevicesUsedList()
{
    pps_wait_mutex(usedList);
}

void DeviceData::unlockDevicesUsedList()
{
    pps_post_mutex(usedList);
}

// Resolves a remembered slot and serial, or gives null if the camera is gone. If slot 3 held
// serial 7 and was reused under serial 8, asking for 3 and 7 finds the slot but not the serial.
ONVIF_DEVICE_EX* DeviceData::deviceForSerial(int index, uint64_t serial)
{
    ONVIF_DEVICE_EX* slot = getDeviceByIndex(index);
    if (slot == nullptr || serial == 0)
        return nullptr;
    ONVIF_DEVICE_EX* found = nullptr;
    walkUsedList(usedList, [&](ONVIF_DEVICE_EX* device) {
        if (device == slot) {
            if (device->store_serial == serial)
                found = device;
            // A slot is in the list at most once, so the walk ends here whether or not the serial
            // matched.
            return false;
        }
        return true;
    });
    return found;
}
