// Device-state reads of the PTZ and imaging services: PTZ nodes and
// configurations, and the imaging settings of each video source.
#pragma once

#include "onvif/model/onvif_device.h"

// Replace PTZNodes (PTZConfigurations); 1 on success. 0 without sending
// anything when the device's PTZ capabilities are not marked supported.
int GetNodes(ONVIF_DEVICE* device);
int GetConfigurations(ONVIF_DEVICE* device);
// Reads the imaging settings of every video source into its Imaging record; a
// source whose request fails keeps its old settings (ImagingFlag is not
// touched). 1, or 0 without sending anything when imaging is not supported.
int GetImagingSettings(ONVIF_DEVICE* device);
