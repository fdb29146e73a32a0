// Request bodies of the schedule service operations and the schedule element
// writers.
#include "onvif/services/schedule/tsc_build.h"

#include "onvif/core/onvif_out_page.h"
#include "onvif/core/onvif_out_xml.h"

int build_TimePeriod_xml(ONVIF_OUT* out, const onvif_TimePeriod* period)
{
    onvif_out_elem(out, "tsc:From", period->From);
    if (period->UntilFlag)
        onvif_out_elem(out, "tsc:Until", period->Until);
    return onvif_out_ok(out);
}

int build_SpecialDaysSchedule_xml(ONVIF_OUT* out, const onvif_SpecialDaysSchedule* days)
{
    onvif_out_elem(out, "tsc:GroupToken", days->GroupToken);
    int n = onvif_out_count("SpecialDays time ranges", days->TimeRangeCount, ONVIF_PAGE_MAX);
    for (int i = 0; i < n; i++) {
        onvif_out_printf(out, "<tsc:TimeRange>");
        build_TimePeriod_xml(out, &days->TimeRange[i]);
        onvif_out_printf(out, "</tsc:TimeRange>");
    }
    return onvif_out_ok(out);
}

int build_Schedule_xml(ONVIF_OUT* out, const onvif_Schedule* schedule)
{
    onvif_out_elem(out, "tsc:Name", schedule->Name);
    if (schedule->DescriptionFlag)
        onvif_out_elem(out, "tsc:Description", schedule->Description);
    onvif_out_elem(out, "tsc:Standard", schedule->Standard);
    int n = onvif_out_count("Schedule special days", schedule->SpecialDaysCount, ONVIF_PAGE_MAX);
    for (int i = 0; i < n; i++) {
        onvif_out_printf(out, "<tsc:SpecialDays>");
        build_SpecialDaysSchedule_xml(out, &schedule->SpecialDays[i]);
        onvif_out_printf(out, "</tsc:SpecialDays>");
    }
    return onvif_out_ok(out);
}

int build_SpecialDayGroup_xml(ONVIF_OUT* out, const onvif_SpecialDayGroup* group)
{
    onvif_out_elem(out, "tsc:Name", group->Name);
    if (group->DescriptionFlag)
        onvif_out_elem(out, "tsc:Description", group->Description);
    if (group->DaysFlag)
        onvif_out_elem(out, "tsc:Days", group->Days);
    return onvif_out_ok(out);
}

int build_tsc_GetScheduleInfo_xml(char* buf, int size, ONVIF_DEVICE*, tsc_GetScheduleInfo_REQ* req)
{
    return onvif_body_token_list(buf, size, "tsc", "GetScheduleInfo", req);
}

int build_tsc_GetSchedules_xml(char* buf, int size, ONVIF_DEVICE*, tsc_GetSchedules_REQ* req)
{
    return onvif_body_token_list(buf, size, "tsc", "GetSchedules", req);
}

int build_tsc_GetSpecialDayGroupInfo_xml(char* buf, int size, ONVIF_DEVICE*, tsc_GetSpecialDayGroupInfo_REQ* req)
{
    return onvif_body_token_list(buf, size, "tsc", "GetSpecialDayGroupInfo", req);
}

int build_tsc_GetSpecialDayGroups_xml(char* buf, int size, ONVIF_DEVICE*, tsc_GetSpecialDayGroups_REQ* req)
{
    return onvif_body_token_list(buf, size, "tsc", "GetSpecialDayGroups", req);
}

int build_tsc_GetScheduleInfoList_xml(char* buf, int size, ONVIF_DEVICE*, tsc_GetScheduleInfoList_REQ* req)
{
    return onvif_body_page(buf, size, "tsc", "GetScheduleInfoList", req, ONVIF_PAGE_LIMIT_ALWAYS);
}

int build_tsc_GetScheduleList_xml(char* buf, int size, ONVIF_DEVICE*, tsc_GetScheduleList_REQ* req)
{
    return onvif_body_page(buf, size, "tsc", "GetScheduleList", req, ONVIF_PAGE_LIMIT_ALWAYS);
}

int build_tsc_GetSpecialDayGroupInfoList_xml(char* buf, int size, ONVIF_DEVICE*,
                                             tsc_GetSpecialDayGroupInfoList_REQ* req)
{
    return onvif_body_page(buf, size, "tsc", "GetSpecialDayGroupInfoList", req, ONVIF_PAGE_LIMIT_ALWAYS);
}

int build_tsc_GetSpecialDayGroupList_xml(char* buf, int size, ONVIF_DEVICE*, tsc_GetSpecialDayGroupList_REQ* req)
{
    return onvif_body_page(buf, size, "tsc", "GetSpecialDayGroupList", req, ONVIF_PAGE_LIMIT_ALWAYS);
}

int build_tsc_CreateSchedule_xml(char* buf, int size, ONVIF_DEVICE*, onvif_Schedule* req)
{
    return onvif_body_entity(buf, size, "tsc", "CreateSchedule", "Schedule", req->token, build_Schedule_xml, req);
}

int build_tsc_ModifySchedule_xml(char* buf, int size, ONVIF_DEVICE*, onvif_Schedule* req)
{
    return onvif_body_entity(buf, size, "tsc", "ModifySchedule", "Schedule", req->token, build_Schedule_xml, req);
}

int build_tsc_CreateSpecialDayGroup_xml(char* buf, int size, ONVIF_DEVICE*, onvif_SpecialDayGroup* req)
{
    return onvif_body_entity(buf, size, "tsc", "CreateSpecialDayGroup", "SpecialDayGroup", req->token, build_SpecialDayGroup_xml, req);
}

int build_tsc_ModifySpecialDayGroup_xml(char* buf, int size, ONVIF_DEVICE*, onvif_SpecialDayGroup* req)
{
    return onvif_body_entity(buf, size, "tsc", "ModifySpecialDayGroup", "SpecialDayGroup", req->token, build_SpecialDayGroup_xml, req);
}

int build_tsc_DeleteSchedule_xml(char* buf, int size, ONVIF_DEVICE*, char* req)
{
    return onvif_body_text(buf, size, "tsc", "DeleteSchedule", "Token", req);
}

int build_tsc_DeleteSpecialDayGroup_xml(char* buf, int size, ONVIF_DEVICE*, char* req)
{
    return onvif_body_text(buf, size, "tsc", "DeleteSpecialDayGroup", "Token", req);
}

int build_tsc_GetScheduleState_xml(char* buf, int size, ONVIF_DEVICE*, char* req)
{
    return onvif_body_text(buf, size, "tsc", "GetScheduleState", "Token", req);
}
