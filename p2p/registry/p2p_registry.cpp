// The merged remote device list and the owner of each camera.
#include "p2p/registry/p2p_registry.h"

#include "app/p2p_camera_id.h"
#include "base/sys_log.h"
#include "p2p/registry/p2p_onvif_records.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <strings.h>
#include <unordered_map>
#include <vector>

namespace {

// Holds the merged list of remote cameras and the session that owns each one. A session hands in
// its complete list; the merge drops cameras it no longer names, takes over those it does, and
// passes a copy of the result to the staging records after releasing the lock. The device store
// reads through RegistryView, while other callers use the free functions. Owners are weak
// references, so being listed here does not keep a session alive, and look-ups have to cope with
// one that is gone.
std::mutex g_dev_mtx;
// A merge overwrites a known camera in place and appends a new one, so positions change only when
// records are erased.
std::vector<p2p_device_info> g_devices;
// Keyed by p2pCameraKey: a camera named in another letter case is the same camera.
std::map<std::string, std::weak_ptr<P2PRegisteredPeer>> g_activePeers;
std::atomic<int> g_ready{0};

template <size_t N>
std::string fieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

std::string keyOf(const p2p_device_info& d)
{
    return p2pCameraKey(fieldText(d.uuid));
}

// The caller holds g_dev_mtx, and the set holds p2pCameraKey keys, not uuids as the agent spelled
// them.
void eraseDevices(const std::set<std::string>& uuids)
{
    if (uuids.empty())
        return;
    g_devices.erase(std::remove_if(g_devices.begin(), g_devices.end(),
                        [&](const p2p_device_info& d) { return uuids.count(keyOf(d)) != 0; }),
        g_devices.end());
}

// What the device store sees of the registry.
class RegistryView : public P2PRegistry {
public:
    int listDevices(p2p_device_info* buffer, int capacity) override
    {
        std::lock_guard<std::mutex> lock(g_dev_mtx);
        // Without a usable buffer the answer is the total, which lets a caller size one. The list
        // may change before the next call, so the count that call returns is the one to use.
        if (buffer == nullptr || capacity <= 0)
            return static_cast<int>(g_devices.size());
        const size_t n = std::min(static_cast<size_t>(capacity), g_devices.size());
        std::copy(g_devices.begin(), g_devices.begin() + static_cast<std::ptrdiff_t>(n), buffer);
        return static_cast<int>(n);
    }

    std::shared_ptr<P2PPeerLink> peerForUuid(const std::string& uuid) override
    {
        return p2p_registry_peer_for_uuid(uuid);
    }

    bool findDevice(const std::string& uuid, p2p_device_info* out) override
    {
        if (uuid.empty() || out == nullptr)
            return false;
        const std::string key = p2pCameraKey(uuid);
        std::lock_guard<std::mutex> lock(g_dev_mtx);
        for (const p2p_device_info& d : g_devices) {
            if (keyOf(d) == key) {
                *out = d;
                return true;
            }
        }
        return false;
    }
};

} // namespace

// Example: a session that owns a and b sends b and c. Camera a leaves both tables, b is
// overwritten in place and c is appended; cameras owned by other sessions and not in the list stay
// untouched.
void p2p__merge_device_list_from_peer(P2PRegisteredPeer* peer, const p2p_device_info* list, int count)
{
    if (peer == nullptr || count < 0 || (list == nullptr && count > 0))
        return;
    // Taken before the lock, and it also keeps the session alive until the merge ends.
    const std::shared_ptr<P2PRegisteredPeer> self = peer->registryRef();
    const std::vector<p2p_device_info> given(list, list + count);

    // Sessions seen while walking the table: released after the lock is let go.
    std::vector<std::shared_ptr<P2PRegisteredPeer>> seen;
    std::vector<std::pair<std::string, std::string>> moves; // uuid, previous agent
    std::vector<p2p_device_info> all;
    {
        std::lock_guard<std::mutex> lock(g_dev_mtx);
        std::set<std::string> listed;
        for (const p2p_device_info& d : given) {
            if (d.uuid[0] != '\0')
                listed.insert(keyOf(d));
        }
        std::set<std::string> removed;
        for (auto it = g_activePeers.begin(); it != g_activePeers.end();) {
            std::shared_ptr<P2PRegisteredPeer> owner = it->second.lock();
            // Compared before owner is moved into seen, which empties it. An entry whose session
            // is gone yields null, never equals peer and so stays here until a session lists the
            // camera again or a later clean-up erases it.
            const bool mine = owner.get() == peer;
            if (owner)
                seen.push_back(std::move(owner));
            if (mine && listed.count(it->first) == 0) {
                removed.insert(it->first);
                it = g_activePeers.erase(it);
            } else {
                ++it;
            }
        }
        // Has to come before the index is built, because erasing shifts the positions of the
        // records behind.
        eraseDevices(removed);
        // Where each known camera stands: a long list merges in one pass, not one
        // search of the table per camera (the session's event thread waits on it).
        std::unordered_map<std::string, size_t> position;
        position.reserve(g_devices.size() + given.size());
        for (size_t i = 0; i < g_devices.size(); ++i)
            position.emplace(keyOf(g_devices[i]), i);
        for (const p2p_device_info& d : given) {
            if (d.uuid[0] == '\0')
                continue;
            const std::string uuid = fieldText(d.uuid);
            const std::string key = keyOf(d);
            // A camera not seen before gets an empty slot here; its lock() gives null, so no move
            // is reported.
            std::weak_ptr<P2PRegisteredPeer>& slot = g_activePeers[key];
            std::shared_ptr<P2PRegisteredPeer> previous = slot.lock();
            if (previous && previous.get() != peer)
                moves.emplace_back(uuid, previous->deviceId());
            if (previous)
                seen.push_back(std::move(previous));
            slot = self;
            const auto found = position.find(key);
            if (found != position.end()) {
                g_devices[found->second] = d;
            } else {
                // The size before the push is the new record's index. Storing it also covers a
                // uuid that occurs twice in one list: the second finds this position and
                // overwrites the first.
                position.emplace(key, g_devices.size());
                g_devices.push_back(d);
            }
        }
        // The staging pass works on a copy because it takes the staging lock first and g_dev_mtx
        // inside it; calling it with g_dev_mtx held would deadlock.
        all = g_devices;
    }
    seen.clear();
    // The last advertiser owns a camera; two agents that both list it take it in
    // turns, which an operator should hear about.
    for (const auto& move : moves) {
        log_ios_print(LL_WARN, "[P2P] Camera %s moves from agent %s to agent %s\r\n", move.first.c_str(),
            move.second.c_str(), peer->deviceId().c_str());
    }
    p2p_mirror_devices(all);
}

void p2p_unregister_peer(P2PRegisteredPeer* peer)
{
    if (peer == nullptr)
        return;
    std::vector<std::shared_ptr<P2PRegisteredPeer>> seen;
    {
        std::lock_guard<std::mutex> lock(g_dev_mtx);
        std::set<std::string> removed;
        for (auto it = g_activePeers.begin(); it != g_activePeers.end();) {
            std::shared_ptr<P2PRegisteredPeer> owner = it->second.lock();
            // Once a session's destructor runs, its weak references have expired, so its own
            // entries show up as ownerless and not as peer. Testing for both covers a call from
            // the destructor and one from a live session.
            if (!owner || owner.get() == peer) {
                removed.insert(it->first);
                it = g_activePeers.erase(it);
            } else {
                ++it;
            }
            if (owner)
                seen.push_back(std::move(owner));
        }
        eraseDevices(removed);
    }
}

bool p2p_any_other_peer_ready(P2PRegisteredPeer* self)
{
    // A session appears once for each camera it owns. The strong references keep the sessions
    // valid while their channels are asked without the lock.
    std::vector<std::shared_ptr<P2PRegisteredPeer>> others;
    {
        std::lock_guard<std::mutex> lock(g_dev_mtx);
        for (auto it = g_activePeers.begin(); it != g_activePeers.end();) {
            std::shared_ptr<P2PRegisteredPeer> owner = it->second.lock();
            if (!owner) {
                // Only the ownership entry goes; the camera's record stays in g_devices.
                it = g_activePeers.erase(it);
                continue;
            }
            if (owner.get() != self)
                others.push_back(std::move(owner));
            ++it;
        }
    }
    for (const auto& other : others) {
        if (other->controlChannelOpen())
            return true;
    }
    return false;
}

void p2p__set_ready(int ready)
{
    g_ready.store(ready != 0 ? 1 : 0);
}

int p2p_is_ready()
{
    return g_ready.load();
}

bool p2p_get_first_device(p2p_device_info& out)
{
    std::lock_guard<std::mutex> lock(g_dev_mtx);
    if (g_devices.empty())
        return false;
    out = g_devices.front();
    return true;
}

bool p2p_find_device_by_xaddr(const std::string& xaddr, p2p_device_info& out)
{
    std::lock_guard<std::mutex> lock(g_dev_mtx);
    for (const p2p_device_info& d : g_devices) {
        if (fieldText(d.xaddr) == xaddr) {
            out = d;
            return true;
        }
    }
    return false;
}

// Takes g_dev_mtx itself, so the caller must not hold it. A camera removed since the merge made
// its copy is simply not found, and is not added again.
void p2p_update_ui_device_state(const char* uuid, int online, int mirrored)
{
    if (uuid == nullptr || uuid[0] == '\0')
        return;
    const std::string key = p2pCameraKey(uuid);
    std::lock_guard<std::mutex> lock(g_dev_mtx);
    for (p2p_device_info& d : g_devices) {
        if (keyOf(d) == key) {
            d.online = online;
            d.mirrored = mirrored;
            return;
        }
    }
}

std::shared_ptr<P2PRegisteredPeer> p2p_registry_peer_for_uuid(const std::string& uuid)
{
    if (uuid.empty())
        return nullptr;
    // Declared outside the locked block so that the reference outlives the lock.
    std::shared_ptr<P2PRegisteredPeer> owner;
    {
        std::lock_guard<std::mutex> lock(g_dev_mtx);
        auto it = g_activePeers.find(p2pCameraKey(uuid));
        if (it == g_activePeers.end())
            return nullptr;
        owner = it->second.lock();
        if (!owner)
            g_activePeers.erase(it);
    }
    return owner;
}

std::string md5(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest returns 1 on success. On failure, such as an OpenSSL set-up that does not offer
    // MD5, the result is an empty string.
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half of the byte first: 0xa7 becomes "a7".
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0f]);
    }
    return out;
}

const char* normalize_uuid(const char* uuid, char* out, size_t size)
{
    if (uuid == nullptr || uuid[0] == '\0') {
        if (out != nullptr && size > 0)
            out[0] = '\0';
        return nullptr;
    }
    if (out == nullptr || size == 0)
        return nullptr;
    // The prefix is 9 characters long. Dropping it in any case and adding it in lower case gives
    // one form, while the rest keeps its letters: "URN:UUID:AB-1" becomes "urn:uuid:AB-1".
    const char* bare = strncasecmp(uuid, "urn:uuid:", 9) == 0 ? uuid + 9 : uuid;
    std::string normal = std::string("urn:uuid:") + bare;
    // One byte is kept for the NUL: a size of 16 leaves 15 characters, the prefix and the first 6
    // of the uuid.
    const size_t limit = std::min<size_t>(127, size - 1);
    if (normal.size() > limit)
        normal.resize(limit);
    // The text was built in a string of its own, so out may be the very buffer uuid points to.
    memcpy(out, normal.data(), normal.size());
    out[normal.size()] = '\0';
    return out;
}

void p2p_registry_install()
{
    // One view for the life of the process: a repeated call registers the same object again.
    static const std::shared_ptr<P2PRegistry> view = std::make_shared<RegistryView>();
    p2p_register_registry(view);
}

void p2p_registry_reset_for_tests()
{
    std::map<std::string, std::weak_ptr<P2PRegisteredPeer>> peers;
    {
        std::lock_guard<std::mutex> lock(g_dev_mtx);
        g_devices.clear();
        // Sessions still running are no longer found after this until their next merge enters them
        // again.
        peers.swap(g_activePeers);
    }
    g_ready.store(0);
}
