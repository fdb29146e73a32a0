// Adding a listed device to the store.
#include "app/listed_device.h"

#include "app/device_data.h"
#include "base/sys_log.h"

#include <cstdio>
#include <cstring>

// Looks the entry up before adding it, so a known camera is never stored twice. The out pointer is
// cleared first, which leaves it null on both early returns.
ListedDeviceResult addListedDevice(DeviceData& store, const ONVIF_DEVICE_EX& entry, OnvifClient* owner,
    int renewInterval, ONVIF_DEVICE_EX** added)
{
    if (added != nullptr)
        *added = nullptr;
    if (store.findDevice(&entry) != nullptr)
        return ListedDeviceResult::Known;
    ONVIF_DEVICE_EX* device = store.addDevice(&entry);
    if (device == nullptr) {
        const onvif_XAddr& address = entry.onvif_device.binfo.XAddr;
        // The precision bounds the read to the field, so a host that fills it without a closing
        // NUL is still printed within its limits.
        log_ios_print(LL_WARN, "[DEVICE] the device list is full: %.*s:%d is not added\n",
            static_cast<int>(sizeof(address.host)), address.host, address.port);
        return ListedDeviceResult::StoreFull;
    }
    // These fields are set on the stored record after the copy, so they override whatever the
    // entry carried in them.
    device->owner = owner;
    device->onvif_device.terminationTime = renewInterval;
    snprintf(device->onvif_device.binfo.XAddr.path, sizeof(device->onvif_device.binfo.XAddr.path), "%s",
        "/onvif/device_service");
    if (added != nullptr)
        *added = device;
    return ListedDeviceResult::Added;
}

ListedDeviceUpdate updateListedDevice(ONVIF_DEVICE_EX& stored, const ONVIF_DEVICE_EX& entry)
{
    ListedDeviceUpdate update;
    ONVIF_DEVICE& onvif = stored.onvif_device;
    const ONVIF_DEVICE& from = entry.onvif_device;
    // A stored login is kept only while it is not marked as refused and names a user. Otherwise
    // the entry's login is taken if it names a user and differs; an identical one would bring
    // nothing new and leaves the mark standing.
    const bool loginUsable = stored.login_required == 0 && onvif.username[0] != '\0';
    const bool sameLogin = strncmp(onvif.username, from.username, sizeof(onvif.username)) == 0
        && strncmp(onvif.password, from.password, sizeof(onvif.password)) == 0;
    if (!loginUsable && !sameLogin && from.username[0] != '\0') {
        memcpy(onvif.username, from.username, sizeof(onvif.username));
        memcpy(onvif.password, from.password, sizeof(onvif.password));
        // The copy takes the whole field, so the last byte is forced to NUL in case the entry
        // filled it completely.
        onvif.username[sizeof(onvif.username) - 1] = '\0';
        onvif.password[sizeof(onvif.password) - 1] = '\0';
        onvif.authFailed = 0;
        stored.login_required = 0;
        stored.refresh_pending = 1;
        update.login = true;
    }
    bool storedRules = false;
    bool entryRules = false;
    for (int i = 0; i < DEVICE_EVENT_ACTION_MAX; i++) {
        storedRules = storedRules || stored.event_actions[i].used != 0;
        entryRules = entryRules || entry.event_actions[i].used != 0;
    }
    // Rules are taken as a whole array or not at all: one used slot in the stored record is enough
    // to keep all of its slots, and the two lists are never merged.
    if (!storedRules && entryRules) {
        memcpy(stored.event_actions, entry.event_actions, sizeof(stored.event_actions));
        update.rules = true;
    }
    return update;
}
