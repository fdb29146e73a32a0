// The agent's device list ("devlist" on the control channel): reading its items
// into fixed records and advertised profiles, within bounds, for the registry.
#pragma once

#include "app/p2p_registry_hook.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// One "devlist" read: the records in the agent's order and, per uuid as the agent
// sent it, the advertised profiles.
struct P2PDeviceList {
    std::vector<p2p_device_info> devices;
    std::map<std::string, std::vector<P2PPeerLink::AdvertisedProfile>> profiles;
};

// Profiles kept per camera; further ones are dropped.
constexpr size_t kP2PMaxProfilesPerDevice = 256;

// Reads the "items" of a "devlist" message. False, with *out untouched, when the
// message has no "items" array or a key that is read has the wrong JSON type: the
// previous list then stays in force. Texts are cut to their fields (at a UTF-8
// character) and NUL-terminated; an item without uuid is skipped; an item without
// "auth" has an empty login.
bool p2pReadDeviceList(const std::string& text, P2PDeviceList* out);

// The device service address in the "p2p://" scheme: "http://" or "https://"
// replaced (exact case), "p2p://" kept, else put in front.
std::string p2pNormalisedXaddr(const std::string& xaddr);
