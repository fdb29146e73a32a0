// Reply parsers of the device service operations: capabilities, services,
// information, users, time, logs, scopes, system, relays, geo location, address
// filter, access policy and storage.
//
// parse_tds_<Op> reads the operation's response element into its reply record
// (zeroed by the caller, or list head set empty) and returns 1, or 0 when an
// element the operation cannot do without is missing (named below). Lists and
// heap texts filled belong to the caller.
#pragma once

#include "base/xml_node.h"
#include "onvif/services/device/tds_res.h"

// 0 without Capabilities.
int parse_tds_GetCapabilities(XMLN* node, tds_GetCapabilities_RES* res);
int parse_tds_GetServices(XMLN* node, tds_GetServices_RES* res);
// 0 without Capabilities.
int parse_tds_GetServiceCapabilities(XMLN* node, tds_GetServiceCapabilities_RES* res);
int parse_tds_GetDeviceInformation(XMLN* node, tds_GetDeviceInformation_RES* res);
int parse_tds_GetUsers(XMLN* node, tds_GetUsers_RES* res);
int parse_tds_GetRemoteUser(XMLN* node, tds_GetRemoteUser_RES* res);
int parse_tds_GetEndpointReference(XMLN* node, tds_GetEndpointReference_RES* res);
int parse_tds_SendAuxiliaryCommand(XMLN* node, tds_SendAuxiliaryCommand_RES* res);
int parse_tds_GetRelayOutputs(XMLN* node, tds_GetRelayOutputs_RES* res);
// 0 without SystemDateAndTime.
int parse_tds_GetSystemDateAndTime(XMLN* node, tds_GetSystemDateAndTime_RES* res);
// 0 without SystemLog.
int parse_tds_GetSystemLog(XMLN* node, tds_GetSystemLog_RES* res);
int parse_tds_GetScopes(XMLN* node, tds_GetScopes_RES* res);
int parse_tds_StartFirmwareUpgrade(XMLN* node, tds_StartFirmwareUpgrade_RES* res);
int parse_tds_GetSystemUris(XMLN* node, tds_GetSystemUris_RES* res);
int parse_tds_StartSystemRestore(XMLN* node, tds_StartSystemRestore_RES* res);
int parse_tds_GetWsdlUrl(XMLN* node, tds_GetWsdlUrl_RES* res);
int parse_tds_GetGeoLocation(XMLN* node, tds_GetGeoLocation_RES* res);
int parse_tds_GetIPAddressFilter(XMLN* node, tds_GetIPAddressFilter_RES* res);
int parse_tds_GetAccessPolicy(XMLN* node, tds_GetAccessPolicy_RES* res);
int parse_tds_GetStorageConfigurations(XMLN* node, tds_GetStorageConfigurations_RES* res);
int parse_tds_CreateStorageConfiguration(XMLN* node, tds_CreateStorageConfiguration_RES* res);
int parse_tds_GetStorageConfiguration(XMLN* node, tds_GetStorageConfiguration_RES* res);
