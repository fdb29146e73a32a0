// Device-state reads of the device service: capabilities, services, clock and
// device information, each stored into the device record on success.
//
// All take the device record first and return 1 on success, 0 on failure (the
// device's errCode then tells why); a failed read leaves the record as it was.
#pragma once

#include "onvif/model/onvif_device.h"

// GetCapabilities into a copy of Capabilities, stored back on success, so that
// services the reply leaves out keep what they had.
int GetCapabilities(ONVIF_DEVICE* device);
// GetServices with IncludeCapability true, into Capabilities the same way.
int GetServices(ONVIF_DEVICE* device);
// Reads the camera clock into devTime, timeType (2 UTC, 1 local, 0 none usable)
// and fetchTime (the host time of the read); 1 whenever the call succeeded.
// WS-Security Created times are carried forward from this reading.
int GetSystemDateAndTime(ONVIF_DEVICE* device);
// Sets the camera clock to the host's UTC time (manual, no daylight saving, no
// time zone).
int SetSystemDateAndTime(ONVIF_DEVICE* device);
// Replaces DeviceInformation with the reply.
int GetDeviceInformation(ONVIF_DEVICE* device);
