// Reply records of the door control service operations (tdc_<Op>_RES).
// Lists belong to the caller (onvif_free_DoorInfos, onvif_free_Doors).
#pragma once

#include "onvif/model/onvif_caps.h"
#include "onvif/model/onvif_list.h"

typedef onvif_DoorControlCapabilities tdc_GetServiceCapabilities_RES;

typedef struct {
    uint32_t NextStartReferenceFlag : 1;
    uint32_t Reserved : 31;
    char NextStartReference[100];
    _DoorInfoList* DoorInfo;
} tdc_GetDoorInfoList_RES;

typedef struct {
    uint32_t NextStartReferenceFlag : 1;
    uint32_t Reserved : 31;
    char NextStartReference[100];
    _DoorList* Door;
} tdc_GetDoorList_RES;

typedef struct {
    _DoorInfoList* DoorInfo;
} tdc_GetDoorInfo_RES;

typedef struct {
    _DoorList* Door;
} tdc_GetDoors_RES;

typedef onvif_DoorState tdc_GetDoorState_RES;

typedef struct {
    char Token[100];
} tdc_CreateDoor_RES;
