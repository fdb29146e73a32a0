// The staging records of remote cameras: look-up, the merge's update, name scope.
#include "p2p/registry/p2p_onvif_records.h"

#include "app/p2p_camera_id.h"
#include "p2p/registry/p2p_registry.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// Keeps the staging records of remote cameras in step with the registry's device list.
// p2p_mirror_devices finds or creates the record of each camera, lets updateRecord fill it and
// then reports the camera back to the registry. Look-ups take the same recursive staging lock, so
// they work on their own as well as inside that pass. setCameraName_client takes no lock and edits
// the scope list it is given in place.
const char kNameScope[] = "onvif://www.onvif.org/name/";

// Copies text into a fixed field, cut to max_chars and NUL-terminated.
template <size_t N>
void copyCut(char (&field)[N], const char* text, size_t max_chars = N - 1)
{
    // The smaller of the caller's cut and the field's room wins: a 64-byte field with max_chars
    // 127 takes at most 63 bytes, leaving the last one for the NUL.
    const size_t limit = max_chars < N - 1 ? max_chars : N - 1;
    const size_t n = strnlen(text, limit);
    memcpy(field, text, n);
    field[n] = '\0';
}

template <size_t N>
std::string fieldText(const char (&field)[N])
{
    // A field filled to its last byte has no NUL, so the search for one stops at N.
    return std::string(field, strnlen(field, N));
}

// Runs under the staging lock its caller holds. A name set on the record by other code lasts only
// until the next merge, since each pass writes it again.
void updateRecord(ONVIF_DEVICE_EX* device, const p2p_device_info& info)
{
    const std::string uuid = fieldText(info.uuid);
    const std::string xaddr = fieldText(info.xaddr);
    const std::string first = fieldText(info.first_uri);
    const std::string name = fieldText(info.name);
    const std::string model = fieldText(info.model);
    device->p2p_synced = 1;
    onvif_XAddr& address = device->onvif_device.binfo.XAddr;
    address.https = 0;
    address.port = info.port;
    copyCut(address.host, xaddr.c_str(), 127);
    copyCut(device->onvif_device.username, fieldText(info.user).c_str(), 31);
    copyCut(device->onvif_device.password, fieldText(info.pass).c_str(), 31);
    device->is_p2p = 1;
    device->state = info.online != 0 ? 1u : 0u;
    // Name first, then model, then the uuid: an empty name with model "X1" shows "X1", and with
    // both empty the camera is still told apart by its uuid.
    if (!name.empty())
        copyCut(device->name, name.c_str(), 255);
    else if (!model.empty())
        copyCut(device->name, model.c_str(), 255);
    else
        snprintf(device->name, sizeof(device->name), "P2P Camera %s", uuid.c_str());
    copyCut(device->full_xaddr, xaddr.c_str(), 511);
    copyCut(device->rtsp, first.c_str(), 511);
    for (ONVIF_PROFILE* p = device->onvif_device.profiles; p != nullptr; p = p->next)
        copyCut(p->StreamUri, first.c_str(), 299);
    // An empty first URI has just cleared the profiles' stream URIs; curProfile then stays as it
    // was.
    ONVIF_PROFILE* head = device->onvif_device.profiles;
    if (head != nullptr && head->StreamUri[0] != '\0')
        device->onvif_device.curProfile = head;
}

} // namespace

ONVIF_DEVICE_EX* onvif_find_device_by_uuid(const char* uuid)
{
    if (uuid == nullptr || uuid[0] == '\0')
        return nullptr;
    // p2p_mirror_devices calls this with the lock already held, which would deadlock if the mutex
    // were not recursive.
    std::lock_guard<std::recursive_mutex> lock(p2p_staging_mutex());
    const int count = p2p_staging_count();
    for (int i = 0; i < count; ++i) {
        ONVIF_DEVICE_EX* device = p2p_staging_record(i);
        const ONVIF_DEVICE& onvif = device->onvif_device;
        const std::string reference(onvif.binfo.EndpointReference,
            strnlen(onvif.binfo.EndpointReference, sizeof(onvif.binfo.EndpointReference)));
        if (p2pSameCamera(reference, uuid))
            return device;
    }
    return nullptr;
}

ONVIF_DEVICE_EX* find_ex_by_uuid(const char* uuid)
{
    return onvif_find_device_by_uuid(uuid);
}

void p2p_mirror_devices(const std::vector<p2p_device_info>& devices)
{
    // Held from look-up through creation to update, so records cannot change between these steps.
    // p2p_update_ui_device_state takes the registry's lock inside this one, so a caller must not
    // hold that lock here.
    std::lock_guard<std::recursive_mutex> lock(p2p_staging_mutex());
    for (const p2p_device_info& info : devices) {
        const std::string uuid = fieldText(info.uuid);
        if (uuid.empty())
            continue;
        ONVIF_DEVICE_EX* device = onvif_find_device_by_uuid(uuid.c_str());
        if (device == nullptr) {
            device = onvif_client_create_device_for_p2p(uuid.c_str(), fieldText(info.name).c_str(),
                fieldText(info.manufacturer).c_str(), fieldText(info.model).c_str());
        }
        if (device == nullptr)
            continue; // all 64 records are used: listed, but not mirrored
        updateRecord(device, info);
        p2p_update_ui_device_state(uuid.c_str(), info.online, 1);
    }
}

void setCameraName_client(DEVICE_BINFO* binfo, const char* name)
{
    if (binfo == nullptr || name == nullptr || name[0] == '\0')
        return;
    char cut[128];
    copyCut(cut, name, 127);
    for (char* c = cut; *c != '\0'; ++c) {
        // isspace is undefined for negative values, which bytes of a UTF-8 name can be where char
        // is signed; hence the cast.
        if (isspace(static_cast<unsigned char>(*c)))
            *c = '_';
    }
    int kept = 0;
    const int count = binfo->ScopeCount < 0 ? 0 : (binfo->ScopeCount > MAX_SCOPE_NUMS ? MAX_SCOPE_NUMS : binfo->ScopeCount);
    for (int i = 0; i < count; ++i) {
        // The prefix is compared without its NUL, so a name scope matches whatever name follows.
        // Other scopes close the gaps in order: from A, name/x, B the loop leaves A, B with kept
        // at 2, and the new name goes into slot 2.
        if (strncmp(binfo->Scopes[i].ScopeItem, kNameScope, sizeof(kNameScope) - 1) == 0)
            continue;
        if (kept != i)
            binfo->Scopes[kept] = binfo->Scopes[i];
        ++kept;
    }
    for (int i = kept; i < count; ++i)
        memset(&binfo->Scopes[i], 0, sizeof(binfo->Scopes[i]));
    binfo->ScopeCount = kept;
    // Reached only when the list was full and held no name scope, since a removed one would have
    // left room. ScopeCount already matches the kept entries.
    if (kept >= MAX_SCOPE_NUMS) {
        printf("[NAME-SET] ❌ NO SPACE for new scope!\n");
        return;
    }
    snprintf(binfo->Scopes[kept].ScopeItem, sizeof(binfo->Scopes[kept].ScopeItem), "%s%s", kNameScope, cut);
    binfo->ScopeCount = kept + 1;
}
