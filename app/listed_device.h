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
