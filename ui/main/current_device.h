// The device of the device tree's current row, as every device command takes it.
#pragma once

#include "app/onvif_device_ex.h"

class OnvifClient;

// The record of the current row (a channel row gives its device's); null when no
// row is current or the row has no record.
ONVIF_DEVICE_EX* currentTreeDevice(const OnvifClient& window);
