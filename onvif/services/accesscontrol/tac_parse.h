// Reply parsers of the access control service: access points, areas, their
// capabilities and states.
//
// Each parser fills a record the caller zeroed and appends list nodes the caller
// frees; it returns 1, or 0 for GetServiceCapabilities without Capabilities and
// for a page whose NextStartReference is longer than 99 characters.
#pragma once

#include "base/xml_node.h"
#include "onvif/services/accesscontrol/tac_res.h"

int parse_AccessPointCapabilities(XMLN* node, onvif_AccessPointCapabilities* caps);
int parse_AccessPointInfo(XMLN* node, onvif_AccessPointInfo* info);
// An AccessPoint element: its info, then AuthenticationProfileToken, which sets
// both the read bit and the bit the builders send it by, so that a record read
// back and sent unchanged keeps the device's link to the profile.
int parse_AccessPoint(XMLN* node, onvif_AccessPoint* point);
int parse_AreaInfo(XMLN* node, onvif_AreaInfo* area);

int parse_tac_GetServiceCapabilities(XMLN* rsp, tac_GetServiceCapabilities_RES* res);
int parse_tac_GetAccessPointInfoList(XMLN* rsp, tac_GetAccessPointInfoList_RES* res);
int parse_tac_GetAccessPointInfo(XMLN* rsp, tac_GetAccessPointInfo_RES* res);
int parse_tac_GetAccessPointList(XMLN* rsp, tac_GetAccessPointList_RES* res);
int parse_tac_GetAccessPoints(XMLN* rsp, tac_GetAccessPoints_RES* res);
int parse_tac_CreateAccessPoint(XMLN* rsp, tac_CreateAccessPoint_RES* res);
int parse_tac_GetAreaInfoList(XMLN* rsp, tac_GetAreaInfoList_RES* res);
int parse_tac_GetAreaInfo(XMLN* rsp, tac_GetAreaInfo_RES* res);
int parse_tac_GetAreaList(XMLN* rsp, tac_GetAreaList_RES* res);
int parse_tac_GetAreas(XMLN* rsp, tac_GetAreas_RES* res);
int parse_tac_CreateArea(XMLN* rsp, tac_CreateArea_RES* res);
int parse_tac_GetAccessPointState(XMLN* rsp, tac_GetAccessPointState_RES* res);
