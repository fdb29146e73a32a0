// The process-wide registry of remote cameras: the merged device list of every
// running agent session (g_devices) and, per camera uuid, the session that last
// advertised it (g_activePeers). The device store copies the list; the SOAP
// tunnel and the players find a camera's session here.
//
// Locks: g_dev_mtx guards both tables and is never held across a call into a
// session or a staging record; the merge's staging phase takes the staging
// records' lock first (p2p_staging_mutex) and g_dev_mtx inside it. References to
// sessions are always released after g_dev_mtx is let go, since the last one runs
// a session's destructor, which unregisters it.
#pragma once

#include "app/p2p_registry_hook.h"

#include <cstddef>
#include <memory>
#include <string>

class P2PSoapClient;
class P2PStreamTable;

// An agent session as the registry lists it, and as the SOAP bridge and the players'
// route reach it through the registry.
class P2PRegisteredPeer : public P2PPeerLink {
public:
    virtual const std::string& deviceId() const = 0;
    // A strong reference to this session; std::bad_weak_ptr when no std::shared_ptr
    // owns it.
    virtual std::shared_ptr<P2PRegisteredPeer> registryRef() = 0;
    virtual P2PSoapClient& soap() const = 0;
    virtual P2PStreamTable& streams() const = 0;
};

// Merges one session's complete device list (count records; null with 0 for an
// empty list) and brings the staging records up to date. Nothing for a null
// peer, a negative count or a null list with records. The peer must be owned by
// a std::shared_ptr (std::bad_weak_ptr otherwise, before anything changes).
void p2p__merge_device_list_from_peer(P2PRegisteredPeer* peer, const p2p_device_info* list, int count);

// Removes the session's entries and their cameras, and entries whose session is
// gone; other live sessions keep theirs. Nothing for null.
void p2p_unregister_peer(P2PRegisteredPeer* peer);

// True when a live session other than self has an open control channel.
bool p2p_any_other_peer_ready(P2PRegisteredPeer* self);

void p2p__set_ready(int ready);
int p2p_is_ready();

// Copies of records: the first, the one with exactly that xaddr; false when none.
bool p2p_get_first_device(p2p_device_info& out);
bool p2p_find_device_by_xaddr(const std::string& xaddr, p2p_device_info& out);

// Sets online and mirrored of the record with that uuid; nothing when none.
void p2p_update_ui_device_state(const char* uuid, int online, int mirrored);

// The live session registered for uuid; empty for an empty or unknown uuid, or
// when that session is gone (its entry is then erased, the record stays).
std::shared_ptr<P2PRegisteredPeer> p2p_registry_peer_for_uuid(const std::string& uuid);

// The 32 lower-case hex digits of the MD5 digest of text's bytes.
std::string md5(const std::string& text);

// Writes "urn:uuid:" + uuid without any leading "urn:uuid:" (any case), cut to
// size - 1 bytes and at most 127 characters, and returns out; for an absent or
// empty uuid writes "" (when out and size allow) and returns null.
const char* normalize_uuid(const char* uuid, char* out, size_t size);

// Registers the registry with the device store's hook (p2p_register_registry);
// once at start-up, before any session runs.
void p2p_registry_install();

// Tests only: empties both tables and the ready flag.
void p2p_registry_reset_for_tests();
