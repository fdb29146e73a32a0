// Remote devices in the store: synchronisation with the agents' merged list, the
// liveness of a remote device and its advertised stream.
#include "app/device_data.h"

#include "app/p2p_advertised.h"
#include "app/p2p_camera_id.h"
#include "app/p2p_removed_cameras.h"
#include "app/text_field.h"
#include "app/thread_hand_off.h"

#include <QThread>

#include <cstdio>
#include <cstring>

namespace {

// Equals DeviceData::kCapacity, so one sync reads no more entries than the store has slots.
constexpr int kSyncCapacity = 100;

// Identity of a remote record from its agent's entry.
void setRemoteIdentity(ONVIF_DEVICE_EX* device, const p2p_device_info& entry)
{
    DEVICE_BINFO& binfo = device->onvif_device.binfo;
    snprintf(binfo.EndpointReference, sizeof(binfo.EndpointReference), "urn:uuid:%s", entry.uuid);
    snprintf(binfo.XAddr.host, sizeof(binfo.XAddr.host), "p2p://%s", entry.uuid);
    binfo.XAddr.port = entry.port > 0 ? entry.port : 0;
    snprintf(binfo.XAddr.path, sizeof(binfo.XAddr.path), "%s", "/onvif/device_service");
    if (entry.port < 1)
        snprintf(device->full_xaddr, sizeof(device->full_xaddr), "p2p://%s/onvif/device_service", entry.uuid);
    else
        snprintf(device->full_xaddr, sizeof(device->full_xaddr), "p2p://%s:%d/onvif/device_service", entry.uuid,
            entry.port);
}

} // namespace

bool p2p_peer_alive_for_uuid(const char* uuid)
{
    if (uuid == nullptr || uuid[0] == '\0')
        return false;
    // The shared pointer keeps the link alive across both checks, even if the registry lets go of
    // it meanwhile.
    const std::shared_ptr<P2PPeerLink> peer = p2p_get_peer_for_uuid(uuid);
    return peer && peer->isConnected() && peer->controlChannelOpen();
}

bool isP2PCameraAlive(const ONVIF_DEVICE_EX* device)
{
    if (device == nullptr || device->is_p2p == 0)
        return false;
    const char* reference = device->onvif_device.binfo.EndpointReference;
    if (strncmp(reference, "urn:uuid:", 9) != 0)
        return false;
    // The prefix "urn:uuid:" is 9 characters long; the length is bounded by what remains of the
    // field, so a missing terminator does no harm.
    const std::string uuid(reference + 9, strnlen(reference + 9, sizeof(device->onvif_device.binfo.EndpointReference) - 9));
    // A registered session is enough here, whereas p2p_peer_alive_for_uuid also needs it connected
    // with its control channel open.
    return !uuid.empty() && p2p_get_peer_for_uuid(uuid) != nullptr;
}

void setAdvertisedP2PStream(ONVIF_DEVICE_EX* device, const p2p_device_info& info)
{
    if (device == nullptr)
        return;
    // The index kept from the last call is tried first, so a repeated sync does not move the
    // device to another stream.
    QString address = selectP2PAdvertisedStream(info, device->advertised_stream, false);
    if (address.isEmpty()) {
        const P2PLiveProfiles profiles = p2pLiveProfiles(info);
        if (!profiles.subUri.isEmpty())
            address = profiles.subUri;
        else if (!profiles.mainUri.isEmpty())
            address = profiles.mainUri;
        else
            address = profiles.firstUri;
    }
    copyTextField(device->rtsp, address);
    // Worked out from the address finally chosen, so that the next call starts from this stream.
    device->advertised_stream = p2pAdvertisedStreamIndex(address);
}

void DeviceData::syncP2PDevices()
{
    std::vector<p2p_device_info> entries(kSyncCapacity);
    const int count = p2p_list_devices(entries.data(), kSyncCapacity);
    // A negative count is taken as an empty list; with 3 entries the vector shrinks from 100 to 3,
    // leaving no blank records to apply.
    entries.resize(static_cast<size_t>(count < 0 ? 0 : count));
    if (QThread::currentThread() == thread()) {
        applyP2PDevices(entries);
        return;
    }
    // The list moves into the queued call, so it outlives this function and the calling thread
    // need not wait.
    handOffTo(this, [this, entries = std::move(entries)]() { applyP2PDevices(entries); });
}

// Works as mark and sweep: the marks of all remote records are cleared, each listed camera sets
// its own again or is added, and records still unmarked at the end become unreachable.
// deviceListMutex is held throughout, so the marks belong to one pass.
void DeviceData::applyP2PDevices(const std::vector<p2p_device_info>& entries)
{
    lockDeviceList();
    lockDevicesUsedList();
    for (ONVIF_DEVICE_EX* device = static_cast<ONVIF_DEVICE_EX*>(pps_get_head_node(usedList)); device != nullptr;
         device = static_cast<ONVIF_DEVICE_EX*>(pps_get_next_node(usedList, device))) {
        if (device->is_p2p != 0)
            device->p2p_synced = 0;
    }
    // The used-list mutex covers only the walks; it is free again before the lookups, the registry
    // queries and addDevice below.
    unlockDevicesUsedList();

    for (const p2p_device_info& listed : entries) {
        // A copy, because the list is const and the texts must be terminated before they are used
        // as C strings.
        p2p_device_info entry = listed;
        entry.uuid[sizeof(entry.uuid) - 1] = '\0';
        entry.name[sizeof(entry.name) - 1] = '\0';
        entry.user[sizeof(entry.user) - 1] = '\0';
        entry.pass[sizeof(entry.pass) - 1] = '\0';
        entry.manufacturer[sizeof(entry.manufacturer) - 1] = '\0';
        entry.model[sizeof(entry.model) - 1] = '\0';
        // A camera of a removed agent whose session still ends: not brought back.
        if (entry.uuid[0] == '\0' || p2pCameraRemoved(entry.uuid))
            continue;
        // Reachable while the agent's session is connected: a listed camera whose
        // session went down is not reachable, whatever the agent said of it before.
        const uint32_t state = p2p_peer_alive_for_uuid(entry.uuid) ? 1u : 0u;

        ONVIF_DEVICE_EX* device = findP2PDeviceByUuid(entry.uuid);
        // A known record is updated in place, so pointers to it stay valid. It keeps its user name
        // and password, and an empty listed name does not wipe the one it has.
        if (device != nullptr) {
            device->p2p_synced = 1;
            device->state = state;
            setRemoteIdentity(device, entry);
            setAdvertisedP2PStream(device, entry);
            if (entry.name[0] != '\0')
                snprintf(device->name, sizeof(device->name), "%s", entry.name);
            device->owner = g_pMainOnvifClient.load();
            continue;
        }

        ONVIF_DEVICE_EX fresh;
        {
            // A merge may be writing the staging records: created and copied under
            // their one lock.
            std::lock_guard<std::recursive_mutex> staging(p2p_staging_mutex());
            const ONVIF_DEVICE_EX* staged =
                onvif_client_create_device_for_p2p(entry.uuid, entry.name, entry.manufacturer, entry.model);
            if (staged == nullptr)
                continue;
            // The staging record may change once the lock is released, so everything after this
            // block works on the local copy.
            memcpy(&fresh, staged, sizeof(fresh));
        }
        fresh.is_p2p = 1;
        fresh.p2p_synced = 1;
        fresh.flag = 1;
        fresh.login_required = 1;
        fresh.onvif_device.authFailed = 1;
        fresh.state = state;
        setRemoteIdentity(&fresh, entry);
        setAdvertisedP2PStream(&fresh, entry);
        copyTextField(fresh.onvif_device.username, QByteArray(entry.user));
        copyTextField(fresh.onvif_device.password, QByteArray(entry.pass));
        fresh.onvif_device.wsSecurity = 1;
        fresh.owner = g_pMainOnvifClient.load();
        // addDevice copies the record, so the local one may end here. When it returns null the
        // camera stays out of the store, and a later sync that lists it tries again.
        addDevice(&fresh);
    }

    lockDevicesUsedList();
    for (ONVIF_DEVICE_EX* device = static_cast<ONVIF_DEVICE_EX*>(pps_get_head_node(usedList)); device != nullptr;
         device = static_cast<ONVIF_DEVICE_EX*>(pps_get_next_node(usedList, device))) {
        // Cameras no longer listed stay in the store, marked unreachable. followP2PSessions skips
        // them because p2p_synced is 0, so this state lasts until a sync lists them again.
        if (device->is_p2p != 0 && device->p2p_synced == 0)
            device->state = 0;
    }
    unlockDevicesUsedList();
    unlockDeviceList();
}

void DeviceData::followP2PSessions()
{
    // First collects the records under the lock, then asks the registry for each one after
    // releasing it.
    std::vector<ONVIF_DEVICE_EX*> listed;
    lockDevicesUsedList();
    for (ONVIF_DEVICE_EX* device = static_cast<ONVIF_DEVICE_EX*>(pps_get_head_node(usedList)); device != nullptr;
         device = static_cast<ONVIF_DEVICE_EX*>(pps_get_next_node(usedList, device))) {
        if (device->is_p2p != 0 && device->p2p_synced != 0)
            listed.push_back(device);
    }
    unlockDevicesUsedList();
    // Records are removed on this thread only: the pointers stay good here, and the
    // registry is asked without the store's lock held.
    for (ONVIF_DEVICE_EX* device : listed) {
        const std::string uuid = p2pCameraKey(textField(device->onvif_device.binfo.EndpointReference).toStdString());
        device->state = p2p_peer_alive_for_uuid(uuid.c_str()) ? 1u : 0u;
    }
}
