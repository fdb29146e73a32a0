// Request bodies of the schedule service operations and the schedule element
// writers.
//
// Operation builders write the operation element into buf (size bytes) and
// return its length, or -1 when it does not fit (the device is not read).
// Element writers append to an ONVIF_OUT and return 1, or 0 once it overflowed.
// Counted lists above their bound of 10 write their first 10 entries and one
// WARN line; counts of 0 or less write none.
#pragma once

#include "onvif/core/onvif_out.h"
#include "onvif/model/onvif_device.h"
#include "onvif/services/schedule/tsc_req.h"

// Name, Description, Standard (the calendar text, line breaks kept) and the special days.
int build_Schedule_xml(ONVIF_OUT* out, const onvif_Schedule* schedule);
// GroupToken and the time ranges of one SpecialDays element.
int build_SpecialDaysSchedule_xml(ONVIF_OUT* out, const onvif_SpecialDaysSchedule* days);
// From and Until of one TimeRange element.
int build_TimePeriod_xml(ONVIF_OUT* out, const onvif_TimePeriod* period);
int build_SpecialDayGroup_xml(ONVIF_OUT* out, const onvif_SpecialDayGroup* group);

ONVIF_BUILDER(tsc, GetScheduleInfo)
ONVIF_BUILDER(tsc, GetSchedules)
ONVIF_BUILDER(tsc, GetSpecialDayGroupInfo)
ONVIF_BUILDER(tsc, GetSpecialDayGroups)
// The paged reads always carry a Limit of 1 to 10 (none or out of range: 10).
ONVIF_BUILDER(tsc, GetScheduleInfoList)
ONVIF_BUILDER(tsc, GetScheduleList)
ONVIF_BUILDER(tsc, GetSpecialDayGroupInfoList)
ONVIF_BUILDER(tsc, GetSpecialDayGroupList)
int build_tsc_CreateSchedule_xml(char* buf, int size, ONVIF_DEVICE* dev, onvif_Schedule* req);
int build_tsc_ModifySchedule_xml(char* buf, int size, ONVIF_DEVICE* dev, onvif_Schedule* req);
int build_tsc_CreateSpecialDayGroup_xml(char* buf, int size, ONVIF_DEVICE* dev, onvif_SpecialDayGroup* req);
int build_tsc_ModifySpecialDayGroup_xml(char* buf, int size, ONVIF_DEVICE* dev, onvif_SpecialDayGroup* req);
// The token itself (char[100]).
int build_tsc_DeleteSchedule_xml(char* buf, int size, ONVIF_DEVICE* dev, char* req);
int build_tsc_DeleteSpecialDayGroup_xml(char* buf, int size, ONVIF_DEVICE* dev, char* req);
int build_tsc_GetScheduleState_xml(char* buf, int size, ONVIF_DEVICE* dev, char* req);
