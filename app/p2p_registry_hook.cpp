// The registration hook of the remote-access registry and the staging records of
// remote devices.
#include "app/p2p_registry_hook.h"

#include <QtGlobal>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace {

// Connects callers to whichever remote-access registry is registered and keeps a fixed pool of
// staging records for remote devices. The two halves share no state: the registry pointer has its
// own mutex, and the pool and its count are guarded by a recursive one. Look-ups copy the pointer
// first and give an empty result when it is null. Pool slots are handed out in order and become
// free again only through the test reset.
std::mutex g_registryMutex;
std::shared_ptr<P2PRegistry> g_registry;

constexpr int kStagingCapacity = 64;
std::recursive_mutex g_stagingMutex;
ONVIF_DEVICE_EX g_stagingDevices[kStagingCapacity];
int g_stagingCount = 0;

// Returns a copy, so the mutex is released before the registry is called and takes its own lock.
// The copy also keeps the registry alive for that call if another thread registers null meanwhile.
std::shared_ptr<P2PRegistry> registry()
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    return g_registry;
}

void addScope(DEVICE_BINFO& binfo, const char* format, const char* value)
{
    // Once the scope list is full, further scopes are silently dropped.
    if (binfo.ScopeCount >= MAX_SCOPE_NUMS)
        return;
    char* item = binfo.Scopes[binfo.ScopeCount].ScopeItem;
    // The size is taken from the array member because item is a pointer, whose sizeof would be the
    // pointer's own.
    snprintf(item, sizeof(binfo.Scopes[0].ScopeItem), format, value);
    binfo.ScopeCount++;
}

} // namespace

P2PStreamLink& P2PPeerLink::streamLink() const
{
    // Stateless: one instance serves every link without streams.
    static P2PStreamLink none;
    return none;
}

void p2p_register_registry(std::shared_ptr<P2PRegistry> registry)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    g_registry = std::move(registry);
}

int p2p_list_devices(p2p_device_info* buffer, int capacity)
{
    const std::shared_ptr<P2PRegistry> current = registry();
    // Done before the registry test, so the caller's records are blank even when 0 is returned for
    // want of a registry.
    if (buffer != nullptr && capacity > 0)
        memset(buffer, 0, sizeof(p2p_device_info) * static_cast<size_t>(capacity));
    if (!current)
        return 0;
    const int count = current->listDevices(buffer, capacity);
    if (count < 0)
        return 0;
    // Keeps the result usable as a loop bound over buffer: capacity 4 with a reported 6 gives 4.
    // Without a buffer the full length passes through.
    if (buffer != nullptr && capacity > 0 && count > capacity)
        return capacity;
    return count;
}

std::shared_ptr<P2PPeerLink> p2p_get_peer_for_uuid(const std::string& uuid)
{
    if (uuid.empty())
        return nullptr;
    const std::shared_ptr<P2PRegistry> current = registry();
    return current ? current->peerForUuid(uuid) : nullptr;
}

const p2p_device_info* p2p_find_ui_device(const char* uuid)
{
    thread_local p2p_device_info snapshot;
    if (uuid == nullptr || uuid[0] == '\0')
        return nullptr;
    const std::shared_ptr<P2PRegistry> current = registry();
    p2p_device_info found;
    memset(&found, 0, sizeof(found));
    if (!current || !current->findDevice(uuid, &found))
        return nullptr;
    // The look-up fills a local record first, so a miss leaves the one returned earlier on this
    // thread unchanged.
    snapshot = found;
    return &snapshot;
}

const char* p2pSessionStateToText(int state)
{
    // Marked for translation: the interface shows them through p2pSessionStateLabel.
    static const char* const texts[] = {
        QT_TRANSLATE_NOOP("P2PSessionText", "Idle"),
        QT_TRANSLATE_NOOP("P2PSessionText", "No offer"),
        QT_TRANSLATE_NOOP("P2PSessionText", "Connecting"),
        QT_TRANSLATE_NOOP("P2PSessionText", "Waiting channel"),
        QT_TRANSLATE_NOOP("P2PSessionText", "Connected"),
        QT_TRANSLATE_NOOP("P2PSessionText", "Failed"),
        QT_TRANSLATE_NOOP("P2PSessionText", "Verify code error"),
    };
    // The table is indexed by the numbers of overallSessionState, so its order must follow them.
    // It covers 0 to 6; -1 or 7 gives "Unknown".
    if (state < 0 || state >= static_cast<int>(sizeof(texts) / sizeof(texts[0])))
        return QT_TRANSLATE_NOOP("P2PSessionText", "Unknown");
    return texts[state];
}

ONVIF_DEVICE_EX* onvif_client_create_device_for_p2p(const char* uuid, const char* name,
    const char* manufacturer, const char* model)
{
    if (uuid == nullptr || uuid[0] == '\0')
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(g_stagingMutex);
    if (g_stagingCount >= kStagingCapacity)
        return nullptr;

    ONVIF_DEVICE_EX* device = &g_stagingDevices[g_stagingCount];
    memset(device, 0, sizeof(*device));
    DEVICE_BINFO& binfo = device->onvif_device.binfo;
    binfo.deviceType = 1;
    // Skips the 9 characters of a prefix in any case so that it is not written twice:
    // "URN:UUID:Ab" is stored as "urn:uuid:Ab", the rest keeping its case.
    const char* bare = strncasecmp(uuid, "urn:uuid:", 9) == 0 ? uuid + 9 : uuid;
    snprintf(binfo.EndpointReference, sizeof(binfo.EndpointReference), "urn:uuid:%s", bare);
    binfo.MetadataVersion = 1;
    addScope(binfo, "%s", "onvif://www.onvif.org/type/video_encoder");
    if (name != nullptr && name[0] != '\0')
        addScope(binfo, "onvif://www.onvif.org/name/%s", name);
    if (manufacturer != nullptr && manufacturer[0] != '\0')
        addScope(binfo, "onvif://www.onvif.org/manufacturer/%s", manufacturer);
    if (model != nullptr && model[0] != '\0')
        addScope(binfo, "onvif://www.onvif.org/model/%s", model);
    addScope(binfo, "%s", "onvif://www.onvif.org/Profile/S");
    if (name != nullptr && name[0] != '\0')
        snprintf(device->name, sizeof(device->name), "%s", name);
    // Counted only once the record is filled; p2p_staging_record refuses an index at or above the
    // count.
    g_stagingCount++;
    return device;
}

std::recursive_mutex& p2p_staging_mutex()
{
    return g_stagingMutex;
}

int p2p_staging_count()
{
    std::lock_guard<std::recursive_mutex> lock(g_stagingMutex);
    return g_stagingCount;
}

ONVIF_DEVICE_EX* p2p_staging_record(int index)
{
    std::lock_guard<std::recursive_mutex> lock(g_stagingMutex);
    if (index < 0 || index >= g_stagingCount)
        return nullptr;
    return &g_stagingDevices[index];
}

void p2p_reset_staging_for_tests()
{
    std::lock_guard<std::recursive_mutex> lock(g_stagingMutex);
    // Pointers handed out earlier still point into the array: they now read as zeros, and the next
    // creations reuse their slots.
    memset(g_stagingDevices, 0, sizeof(g_stagingDevices));
    g_stagingCount = 0;
}
