// Taking a device of a list (the saved list at start-up, an imported list file)
// into the store: the same steps for both.
#pragma once

#include "app/onvif_device_ex.h"

class DeviceData;

enum class ListedDeviceResult {
    Added,
    Known,     // the store already holds it; the stored record is left as it was
    StoreFull, // not added; one WARN line names it
};

// Adds a copy of entry unless the store already holds it, then gives it its owner,
// the event renewal interval and the standard device service path. *added (may be
// null) receives the new record, or null.
ListedDeviceResult addListedDevice(DeviceData& store, const ONVIF_DEVICE_EX& entry, OnvifClient* owner,
    int renewInterval, ONVIF_DEVICE_EX** added = nullptr);

// What an imported entry brought to a camera the store already holds.
struct ListedDeviceUpdate {
    bool login = false; // the entry's user name and password replaced the stored ones
    bool rules = false; // the entry's event action rules filled an empty rule list
    bool any() const { return login || rules; }
};

// Brings an imported entry to the stored record of the same camera. The file is
// older knowledge than a camera that works: its login replaces only one the camera
// refused (or an empty one), its rules only fill a camera that has none. The stored
// address and authentication method always stay (the file carries no method, and
// the stored one is the one the camera answers to). A changed login clears the
// refusal mark and makes the camera due for a read.
ListedDeviceUpdate updateListedDevice(ONVIF_DEVICE_EX& stored, const ONVIF_DEVICE_EX& entry);
