// Reply parsers of the schedule service: schedules with their special days,
// special-day groups, their short descriptions and the state of a schedule.
//
// Each parser fills a record the caller zeroed and returns 1, or 0 where noted:
// GetServiceCapabilities without Capabilities, and a list page whose
// NextStartReference is longer than 99 characters or that holds more than 10
// entries (onvif_parse_page.h).
#pragma once

#include "base/xml_node.h"
#include "onvif/services/schedule/tsc_res.h"

int parse_ScheduleInfo(XMLN* node, onvif_ScheduleInfo* info);
int parse_TimePeriod(XMLN* node, onvif_TimePeriod* period);
int parse_SpecialDaysSchedule(XMLN* node, onvif_SpecialDaysSchedule* days);
int parse_Schedule(XMLN* node, onvif_Schedule* schedule);
int parse_SpecialDayGroupInfo(XMLN* node, onvif_SpecialDayGroupInfo* info);
int parse_SpecialDayGroup(XMLN* node, onvif_SpecialDayGroup* group);
int parse_ScheduleState(XMLN* node, onvif_ScheduleState* state);

int parse_tsc_GetServiceCapabilities(XMLN* rsp, tsc_GetServiceCapabilities_RES* res);
int parse_tsc_GetScheduleInfo(XMLN* rsp, tsc_GetScheduleInfo_RES* res);
int parse_tsc_GetScheduleInfoList(XMLN* rsp, tsc_GetScheduleInfoList_RES* res);
int parse_tsc_GetSchedules(XMLN* rsp, tsc_GetSchedules_RES* res);
int parse_tsc_GetScheduleList(XMLN* rsp, tsc_GetScheduleList_RES* res);
int parse_tsc_CreateSchedule(XMLN* rsp, tsc_CreateSchedule_RES* res);
int parse_tsc_GetSpecialDayGroupInfo(XMLN* rsp, tsc_GetSpecialDayGroupInfo_RES* res);
int parse_tsc_GetSpecialDayGroupInfoList(XMLN* rsp, tsc_GetSpecialDayGroupInfoList_RES* res);
int parse_tsc_GetSpecialDayGroups(XMLN* rsp, tsc_GetSpecialDayGroups_RES* res);
int parse_tsc_GetSpecialDayGroupList(XMLN* rsp, tsc_GetSpecialDayGroupList_RES* res);
int parse_tsc_CreateSpecialDayGroup(XMLN* rsp, tsc_CreateSpecialDayGroup_RES* res);
// A response without ScheduleState leaves the record zero and still succeeds.
int parse_tsc_GetScheduleState(XMLN* rsp, tsc_GetScheduleState_RES* res);
