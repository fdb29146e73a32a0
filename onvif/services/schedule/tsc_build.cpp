// Request bodies of the schedule service operations and the schedule element
// writers.
#include "onvif/services/schedule/tsc_build.h"

#include "onvif/core/onvif_out_page.h"
#include "onvif/core/onvif_out_xml.h"

// Turns schedule and special-day-group records into request XML. The element writers nest: a
// schedule wraps its special days, each of which wraps its time ranges, and all append to one
// ONVIF_OUT whose state they report at the end. The operation builders sit on top and hand a
// writer, a token or a row macro to a shared body helper that fills the caller's buffer. Optional
// fields are written only when their flag is set, so callers must set the flag together with the
// text.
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
    // The clamp keeps the loop inside the fixed array: a TimeRangeCount of 12 gives n = 10, and
    // the last two ranges are not sent.
    int n = onvif_out_count("SpecialDays time ranges", days->TimeRangeCount, ONVIF_PAGE_MAX);
    for (int i = 0; i < n; i++) {
        onvif_out_wrap(out, "tsc:TimeRange", build_TimePeriod_xml, &days->TimeRange[i]);
    }
    return onvif_out_ok(out);
}

int build_Schedule_xml(ONVIF_OUT* out, const onvif_Schedule* schedule)
{
    onvif_out_elem(out, "tsc:Name", schedule->Name);
    // With the flag clear the element is left out altogether, which differs from sending an empty
    // Description.
    if (schedule->DescriptionFlag)
        onvif_out_elem(out, "tsc:Description", schedule->Description);
    onvif_out_elem(out, "tsc:Standard", schedule->Standard);
    int n = onvif_out_count("Schedule special days", schedule->SpecialDaysCount, ONVIF_PAGE_MAX);
    for (int i = 0; i < n; i++) {
        onvif_out_wrap(out, "tsc:SpecialDays", build_SpecialDaysSchedule_xml, &schedule->SpecialDays[i]);
    }
    // Reports overflow from any of the nested writers too, because they all share this output;
    // their own results need no check in the loop.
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

// These rows supply the builders that onvif_impl_tsc.cpp names for the list reads; the operation
// name in a row must match its ONVIF_BUILDER line in tsc_build.h.
ONVIF_TOKEN_LIST_BODY_ROW(tsc, GetScheduleInfo)
ONVIF_TOKEN_LIST_BODY_ROW(tsc, GetSchedules)
ONVIF_TOKEN_LIST_BODY_ROW(tsc, GetSpecialDayGroupInfo)
ONVIF_TOKEN_LIST_BODY_ROW(tsc, GetSpecialDayGroups)
ONVIF_PAGE_BODY_ROW(tsc, GetScheduleInfoList, ONVIF_PAGE_LIMIT_ALWAYS)
ONVIF_PAGE_BODY_ROW(tsc, GetScheduleList, ONVIF_PAGE_LIMIT_ALWAYS)
ONVIF_PAGE_BODY_ROW(tsc, GetSpecialDayGroupInfoList, ONVIF_PAGE_LIMIT_ALWAYS)
ONVIF_PAGE_BODY_ROW(tsc, GetSpecialDayGroupList, ONVIF_PAGE_LIMIT_ALWAYS)

int build_tsc_CreateSchedule_xml(char* buf, int size, ONVIF_DEVICE*, onvif_Schedule* req)
{
    // The token is passed apart from the record because build_Schedule_xml does not write it.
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
    // The request is the bare token text, not a record holding one.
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
