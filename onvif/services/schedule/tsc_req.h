// Request records of the schedule service operations (tsc_<Op>_REQ).
// Single-token requests (the deletes, GetScheduleState) are the token itself, char[100].
#pragma once

#include "onvif/model/onvif_access_types.h"

typedef onvif_TokenList tsc_GetSchedules_REQ;
typedef onvif_TokenList tsc_GetScheduleInfo_REQ;
typedef onvif_TokenList tsc_GetSpecialDayGroups_REQ;
typedef onvif_TokenList tsc_GetSpecialDayGroupInfo_REQ;
typedef onvif_PageRequest tsc_GetScheduleList_REQ;
typedef onvif_PageRequest tsc_GetScheduleInfoList_REQ;
typedef onvif_PageRequest tsc_GetSpecialDayGroupList_REQ;
typedef onvif_PageRequest tsc_GetSpecialDayGroupInfoList_REQ;
