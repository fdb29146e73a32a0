// Reply records of the schedule service operations (tsc_<Op>_RES).
#pragma once

#include "onvif/model/onvif_access_types.h"
#include "onvif/model/onvif_caps.h"

// Defines what the schedule parsers fill in. Plain reads get a count and a fixed array, paged
// reads add the reference for asking for the next page, and the creates return a token. The
// records hold their entries inline and are zeroed as a whole before parsing.
typedef onvif_ScheduleCapabilities tsc_GetServiceCapabilities_RES;

typedef struct {
    uint32_t ScheduleInfoCount;
    onvif_ScheduleInfo ScheduleInfo[ONVIF_PAGE_MAX];
} tsc_GetScheduleInfo_RES;

typedef struct {
    // Number of entries filled from the front of Schedule; those beyond it hold no data.
    uint32_t ScheduleCount;
    onvif_Schedule Schedule[ONVIF_PAGE_MAX];
} tsc_GetSchedules_RES;

typedef struct {
    uint32_t SpecialDayGroupInfoCount;
    onvif_SpecialDayGroupInfo SpecialDayGroupInfo[ONVIF_PAGE_MAX];
} tsc_GetSpecialDayGroupInfo_RES;

typedef struct {
    uint32_t SpecialDayGroupCount;
    onvif_SpecialDayGroup SpecialDayGroup[ONVIF_PAGE_MAX];
} tsc_GetSpecialDayGroups_RES;

typedef struct {
    // Set when the reply named a further page; when clear, NextStartReference has no meaning.
    uint32_t NextStartReferenceFlag : 1;
    uint32_t Reserved : 31;
    // Room for 99 characters and the NUL; a longer reference fails the parse, since a shortened
    // one could not be used to continue.
    char NextStartReference[100];
    uint32_t ScheduleInfoCount;
    onvif_ScheduleInfo ScheduleInfo[ONVIF_PAGE_MAX];
} tsc_GetScheduleInfoList_RES;

typedef struct {
    uint32_t NextStartReferenceFlag : 1;
    uint32_t Reserved : 31;
    char NextStartReference[100];
    uint32_t ScheduleCount;
    onvif_Schedule Schedule[ONVIF_PAGE_MAX];
} tsc_GetScheduleList_RES;

typedef struct {
    uint32_t NextStartReferenceFlag : 1;
    uint32_t Reserved : 31;
    char NextStartReference[100];
    uint32_t SpecialDayGroupInfoCount;
    onvif_SpecialDayGroupInfo SpecialDayGroupInfo[ONVIF_PAGE_MAX];
} tsc_GetSpecialDayGroupInfoList_RES;

typedef struct {
    uint32_t NextStartReferenceFlag : 1;
    uint32_t Reserved : 31;
    char NextStartReference[100];
    uint32_t SpecialDayGroupCount;
    onvif_SpecialDayGroup SpecialDayGroup[ONVIF_PAGE_MAX];
} tsc_GetSpecialDayGroupList_RES;

typedef struct {
    char Token[100];
} tsc_CreateSchedule_RES;
// Must stay the same type as the schedule record, because parse_tsc_CreateSpecialDayGroup passes
// it straight to parse_tsc_CreateSchedule.
typedef tsc_CreateSchedule_RES tsc_CreateSpecialDayGroup_RES;

typedef onvif_ScheduleState tsc_GetScheduleState_RES;
