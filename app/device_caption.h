#pragma once

#include <QString>

#include "app/onvif_device_ex.h"

// The camera as the device tree names it, with its address ("Lobby · 192.168.1.20"):
// two cameras may share a host behind one router, so questions and dialog titles that
// act on a camera name it this way. Falls back to the address alone.
QString deviceCaption(const ONVIF_DEVICE_EX* device);
