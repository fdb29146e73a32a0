// The text vx-onvif read prints: one "key: value" line per fact, in a fixed
// order, so that people and scripts can read it.
#pragma once

#include "onvif/model/onvif_device.h"
#include "tools/vx-onvif/read_sequence.h"

#include <cstdio>

// Writes what the read learned about device to out.
void print_device_read(FILE* out, const ONVIF_DEVICE* device, const DeviceReadResult& result);
