// Request bodies of the thermal service operations and the thermal element
// writers.
//
// Operation builders write the operation element into buf (size bytes) and
// return its length, or -1 when it does not fit (the device is not read).
// Element writers append to an ONVIF_OUT and return 1, or 0 once it overflowed.
// Floats are written with 6 decimals.
#pragma once

#include "onvif/core/onvif_out.h"
#include "onvif/model/onvif_device.h"
#include "onvif/services/thermal/tth_req.h"

// tth:ColorPalette with its token and Type attributes (both always) and Name.
int build_ColorPalette_xml(ONVIF_OUT* out, const onvif_ColorPalette* palette);
// tth:NUCTable with its token and the temperatures whose bits are set.
int build_NUCTable_xml(ONVIF_OUT* out, const onvif_NUCTable* table);
// Palette, Polarity, then NUC table and Cooler when their bits are set.
int build_ThermalConfiguration_xml(ONVIF_OUT* out, const onvif_ThermalConfiguration* cfg);
// The three required values, then those whose bits are set.
int build_RadiometryGlobalParameters_xml(ONVIF_OUT* out, const onvif_RadiometryGlobalParameters* params);
// Nothing without RadiometryGlobalParametersFlag, else that element.
int build_RadiometryConfiguration_xml(ONVIF_OUT* out, const onvif_RadiometryConfiguration* cfg);

// The reads of one video source take its token.
int build_tth_GetConfiguration_xml(char* buf, int size, ONVIF_DEVICE* dev, char* req);
int build_tth_GetConfigurationOptions_xml(char* buf, int size, ONVIF_DEVICE* dev, char* req);
int build_tth_GetRadiometryConfiguration_xml(char* buf, int size, ONVIF_DEVICE* dev, char* req);
int build_tth_GetRadiometryConfigurationOptions_xml(char* buf, int size, ONVIF_DEVICE* dev, char* req);
ONVIF_BUILDER(tth, SetConfiguration)
ONVIF_BUILDER(tth, SetRadiometryConfiguration)
