// Reply records of the access control service operations (tac_<Op>_RES).
// Lists belong to the caller (onvif_free_AccessPoints, onvif_free_Areas).
#pragma once

#include "onvif/model/onvif_caps.h"
#include "onvif/model/onvif_list.h"

// Holds what the parsers in tac_parse.cpp extract from replies. Operations with replies of the
// same shape share one struct through typedefs, so a field added to one appears in the other.
typedef onvif_AccessControlCapabilities tac_GetServiceCapabilities_RES;

typedef struct {
    // Set when the device gave a reference to continue from; clear means this page was the last.
    uint32_t NextStartReferenceFlag : 1;
    uint32_t Reserved : 31;
    // Room for 99 characters and the terminator.
    char NextStartReference[100];
    // Stays null in a zeroed record when the reply has no entries.
    _AccessPointList* AccessPoint;
} tac_GetAccessPointInfoList_RES;
typedef tac_GetAccessPointInfoList_RES tac_GetAccessPointList_RES;

typedef struct {
    _AccessPointList* AccessPoint;
} tac_GetAccessPointInfo_RES;
typedef tac_GetAccessPointInfo_RES tac_GetAccessPoints_RES;

typedef struct {
    uint32_t NextStartReferenceFlag : 1;
    uint32_t Reserved : 31;
    char NextStartReference[100];
    _AreaList* Area;
} tac_GetAreaInfoList_RES;
typedef tac_GetAreaInfoList_RES tac_GetAreaList_RES;

typedef struct {
    _AreaList* Area;
} tac_GetAreaInfo_RES;
typedef tac_GetAreaInfo_RES tac_GetAreas_RES;

typedef struct {
    char Token[100];
} tac_CreateAccessPoint_RES;
typedef tac_CreateAccessPoint_RES tac_CreateArea_RES;

typedef struct {
    uint8_t Enabled;
} tac_GetAccessPointState_RES;
