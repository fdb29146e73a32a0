// Reply parsers of the door control service: doors, their capabilities,
// timings and state.
//
// Each parser fills a record the caller zeroed and appends list nodes the caller
// frees; it returns 1, or 0 for GetServiceCapabilities without Capabilities and
// for a page whose NextStartReference is longer than 99 characters.
#pragma once

#include "base/xml_node.h"
#include "onvif/services/doorcontrol/tdc_res.h"

int parse_DoorCapabilities(XMLN* node, onvif_DoorCapabilities* caps);
int parse_DoorInfo(XMLN* node, onvif_DoorInfo* info);
int parse_Timings(XMLN* node, onvif_Timings* timings);
int parse_Door(XMLN* node, onvif_Door* door);
int parse_DoorState(XMLN* node, onvif_DoorState* state);

int parse_tdc_GetServiceCapabilities(XMLN* rsp, tdc_GetServiceCapabilities_RES* res);
int parse_tdc_GetDoorInfoList(XMLN* rsp, tdc_GetDoorInfoList_RES* res);
int parse_tdc_GetDoorInfo(XMLN* rsp, tdc_GetDoorInfo_RES* res);
int parse_tdc_GetDoorState(XMLN* rsp, tdc_GetDoorState_RES* res);
int parse_tdc_GetDoors(XMLN* rsp, tdc_GetDoors_RES* res);
int parse_tdc_GetDoorList(XMLN* rsp, tdc_GetDoorList_RES* res);
int parse_tdc_CreateDoor(XMLN* rsp, tdc_CreateDoor_RES* res);
