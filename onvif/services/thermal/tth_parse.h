// Reply parsers of the thermal service: thermal configurations (colour palette,
// polarity, NUC table, cooler), radiometry and their options.
//
// Each parser fills a record the caller zeroed and appends list nodes the caller
// frees; it returns 1, or 0 for GetServiceCapabilities without Capabilities.
#pragma once

#include "base/xml_node.h"
#include "onvif/services/thermal/tth_res.h"

int parse_ColorPalette(XMLN* node, onvif_ColorPalette* palette);
int parse_NUCTable(XMLN* node, onvif_NUCTable* table);
int parse_ThermalConfiguration(XMLN* node, onvif_ThermalConfiguration* cfg);
int parse_ThermalConfigurationOptions(XMLN* node, onvif_ThermalConfigurationOptions* options);
int parse_RadiometryGlobalParameters(XMLN* node, onvif_RadiometryGlobalParameters* params);
int parse_RadiometryGlobalParameterOptions(XMLN* node, onvif_RadiometryGlobalParameterOptions* options);

int parse_tth_GetServiceCapabilities(XMLN* rsp, tth_GetServiceCapabilities_RES* res);
int parse_tth_GetConfigurations(XMLN* rsp, tth_GetConfigurations_RES* res);
int parse_tth_GetConfiguration(XMLN* rsp, tth_GetConfiguration_RES* res);
int parse_tth_GetConfigurationOptions(XMLN* rsp, tth_GetConfigurationOptions_RES* res);
int parse_tth_GetRadiometryConfiguration(XMLN* rsp, tth_GetRadiometryConfiguration_RES* res);
int parse_tth_GetRadiometryConfigurationOptions(XMLN* rsp, tth_GetRadiometryConfigurationOptions_RES* res);
