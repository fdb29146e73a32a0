// Request body builders of the device service: capabilities, users, time,
// scopes and system operations.
//
// Each build_tds_<Op>_xml writes the operation element with its children at buf
// (size bytes, NUL included) and returns its length, or -1 when the body does
// not fit, a required request is missing or the request cannot be sent as it
// stands (the reason is logged). The device argument is not read. Operations
// whose body has no children have no builder: their body is "<tds:<Op> />".
// Texts go through the XML text escaper.
#pragma once

#include "onvif/model/onvif_device.h"
#include "onvif/services/device/tds_req.h"

// Element writers: the children named, into buf; the length or -1.
int build_User_xml(char* buf, int size, const onvif_User* user);
int build_RemoteUser_xml(char* buf, int size, const onvif_RemoteUser* user);
int build_DateTime_xml(char* buf, int size, const onvif_DateTime* dt);

// Capabilities, users, time, scopes and system (null optional requests send
// the defaults: Category "All", IncludeCapability "false", "Soft", "System").
int build_tds_GetCapabilities_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_GetCapabilities_REQ* req);
int build_tds_GetServices_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_GetServices_REQ* req);
int build_tds_CreateUsers_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_CreateUsers_REQ* req);
int build_tds_DeleteUsers_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_DeleteUsers_REQ* req);
int build_tds_SetUser_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_SetUser_REQ* req);
int build_tds_SetRemoteUser_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_SetRemoteUser_REQ* req);
int build_tds_SendAuxiliaryCommand_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_SendAuxiliaryCommand_REQ* req);
int build_tds_SetSystemDateAndTime_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_SetSystemDateAndTime_REQ* req);
int build_tds_SetSystemFactoryDefault_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_SetSystemFactoryDefault_REQ* req);
int build_tds_GetSystemLog_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_GetSystemLog_REQ* req);
int build_tds_SetScopes_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_SetScopes_REQ* req);
int build_tds_AddScopes_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_AddScopes_REQ* req);
int build_tds_RemoveScopes_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_RemoveScopes_REQ* req);
int build_tds_SetHashingAlgorithm_xml(char* buf, int size, ONVIF_DEVICE* dev, tds_SetHashingAlgorithm_REQ* req);
