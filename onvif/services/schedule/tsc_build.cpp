// Request bodies of the schedule service operations and the schedule element
// writers.
#include "onvif/services/schedule/tsc_build.h"

#include "onvif/core/onvif_out_page.h"
#include "onvif/core/onvif_out_xml.h"

namespace {

int done(const ONVIF_OUT* out)
{
    return out->overflow ? 0 : 1;
}

// "<tsc:op><tsc:tag token=...>" body "</tsc:tag></tsc:op>".
template <typename T>
int entity_body(char* buf, int size, const char* op, const char* tag, const T* item,
                int (*body)(ONVIF_OUT*, const T*))
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    onvif_out_printf(&out, "<tsc:%s><tsc:%s", op, tag);
    onvif_out_attr(&out, "token", item->token);
    onvif_out_printf(&out, ">");
    body(&out, item);
    onvif_out_printf(&out, "</tsc:%s></tsc:%s>", tag, op);
    return onvif_out_result(&out);
}

} // namespace

int build_TimePeriod_xml(ONVIF_OUT* out, const onvif_TimePeriod* period)
{
    onvif_out_elem(out, "tsc:From", period->From);
    if (period->UntilFlag)
        onvif_out_elem(out, "tsc:Until", period->Until);
    return done(out);
}

int build_SpecialDaysSchedule_xml(ONVIF_OUT* out, const onvif_SpecialDaysSchedule* days)
{
    onvif_out_elem(out, "tsc:GroupToken", days->GroupToken);
    int n = onvif_out_count("SpecialDays", "time ranges", days->TimeRangeCount, ONVIF_PAGE_MAX);
    for (int i = 0; i < n; i++) {
        onvif_out_printf(out, "<tsc:TimeRange>");
        build_TimePeriod_xml(out, &days->TimeRange[i]);
        onvif_out_printf(out, "</tsc:TimeRange>");
    }
    return done(out);
}

int build_Schedule_xml(ONVIF_OUT* out, const onvif_Schedule* schedule)
{
    onvif_out_elem(out, "tsc:Name", schedule->Name);
    if (schedule->DescriptionFlag)
        onvif_out_elem(out, "tsc:Description", schedule->Description);
    onvif_out_elem(out, "tsc:Standard", schedule->Standard);
    int n = onvif_out_count("Schedule", "special days", schedule->SpecialDaysCount, ONVIF_PAGE_MAX);
    for (int i = 0; i < n; i++) {
        onvif_out_printf(out, "<tsc:SpecialDays>");
        build_SpecialDaysSchedule_xml(out, &schedule->SpecialDays[i]);
        onvif_out_printf(out, "</tsc:SpecialDays>");
    }
    return done(out);
}

int build_SpecialDayGroup_xml(ONVIF_OUT* out, const onvif_SpecialDayGroup* group)
{
    onvif_out_elem(out, "tsc:Name", group->Name);
    if (group->DescriptionFlag)
        onvif_out_elem(out, "tsc:Description", group->Description);
    if (group->DaysFlag)
        onvif_out_elem(out, "tsc:Days", group->Days);
    return done(out);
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
    return entity_body(buf, size, "CreateSchedule", "Schedule", req, build_Schedule_xml);
}

int build_tsc_ModifySchedule_xml(char* buf, int size, ONVIF_DEVICE*, onvif_Schedule* req)
{
    return entity_body(buf, size, "ModifySchedule", "Schedule", req, build_Schedule_xml);
}

int build_tsc_CreateSpecialDayGroup_xml(char* buf, int size, ONVIF_DEVICE*, onvif_SpecialDayGroup* req)
{
    return entity_body(buf, size, "CreateSpecialDayGroup", "SpecialDayGroup", req, build_SpecialDayGroup_xml);
}

int build_tsc_ModifySpecialDayGroup_xml(char* buf, int size, ONVIF_DEVICE*, onvif_SpecialDayGroup* req)
{
    return entity_body(buf, size, "ModifySpecialDayGroup", "SpecialDayGroup", req, build_SpecialDayGroup_xml);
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
