// Reply parsers of the schedule service.
#include "onvif/services/schedule/tsc_parse.h"

#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_page.h"
#include "onvif/model/onvif_parse_rows.h"
#include "onvif/model/tds_parse_svc.h"

// Reads schedule replies into fixed-size records. Small element parsers fill one record each from
// a node's attributes and children, and the larger ones reuse them through onvif_parse_array: a
// schedule reads its special days, which read their time ranges. The row macros at the end build
// the per-operation parsers from these element parsers, so a full read and a paged read of the
// same kind share one. Optional children come with a flag that tells an absent element from an
// empty one.
int parse_ScheduleInfo(XMLN* node, onvif_ScheduleInfo* info)
{
    VX_ATTR_TEXT(node, "token", info->token);
    VX_CHILD_TEXT(node, "Name", info->Name);
    VX_CHILD_TEXT_FLAG(node, "Description", info->Description, info->DescriptionFlag);
    return 1;
}

int parse_TimePeriod(XMLN* node, onvif_TimePeriod* period)
{
    VX_CHILD_TEXT(node, "From", period->From);
    // A period without Until keeps UntilFlag at the zero the caller gave it, and
    // build_TimePeriod_xml then leaves the element out again.
    VX_CHILD_TEXT_FLAG(node, "Until", period->Until, period->UntilFlag);
    return 1;
}

int parse_SpecialDaysSchedule(XMLN* node, onvif_SpecialDaysSchedule* days)
{
    VX_CHILD_TEXT(node, "GroupToken", days->GroupToken);
    // The array helper's result becomes this parser's result, so it is not a fixed 1 as in
    // parse_TimePeriod.
    return onvif_parse_array(node, "TimeRange", days->TimeRange, &days->TimeRangeCount, parse_TimePeriod);
}

int parse_Schedule(XMLN* node, onvif_Schedule* schedule)
{
    VX_ATTR_TEXT(node, "token", schedule->token);
    VX_CHILD_TEXT(node, "Name", schedule->Name);
    VX_CHILD_TEXT_FLAG(node, "Description", schedule->Description, schedule->DescriptionFlag);
    VX_CHILD_TEXT(node, "Standard", schedule->Standard);
    return onvif_parse_array(node, "SpecialDays", schedule->SpecialDays, &schedule->SpecialDaysCount,
        parse_SpecialDaysSchedule);
}

int parse_SpecialDayGroupInfo(XMLN* node, onvif_SpecialDayGroupInfo* info)
{
    // Group info has the same token, Name and Description as schedule info; this call depends on
    // both record types staying interchangeable.
    return parse_ScheduleInfo(node, info);
}

int parse_SpecialDayGroup(XMLN* node, onvif_SpecialDayGroup* group)
{
    VX_ATTR_TEXT(node, "token", group->token);
    VX_CHILD_TEXT(node, "Name", group->Name);
    VX_CHILD_TEXT_FLAG(node, "Description", group->Description, group->DescriptionFlag);
    VX_CHILD_TEXT_FLAG(node, "Days", group->Days, group->DaysFlag);
    return 1;
}

int parse_ScheduleState(XMLN* node, onvif_ScheduleState* state)
{
    VX_CHILD_BOOL(node, "Active", state->Active);
    // SpecialDay needs its own flag because a false value and a missing element would otherwise
    // look alike.
    VX_CHILD_BOOL_FLAG(node, "SpecialDay", state->SpecialDay, state->SpecialDayFlag);
    return 1;
}

ONVIF_CHILD_PARSER(tsc, GetServiceCapabilities, "Capabilities", ONVIF_INTO_CAPS(parse_ScheduleServiceCapabilities))
ONVIF_ARRAY_PARSER(tsc, GetScheduleInfo, "ScheduleInfo", ScheduleInfo, parse_ScheduleInfo)
ONVIF_PAGE_PARSER(tsc, GetScheduleInfoList, "ScheduleInfo", ScheduleInfo, parse_ScheduleInfo)
ONVIF_ARRAY_PARSER(tsc, GetSchedules, "Schedule", Schedule, parse_Schedule)
ONVIF_PAGE_PARSER(tsc, GetScheduleList, "Schedule", Schedule, parse_Schedule)
ONVIF_CHILD_PARSER(tsc, CreateSchedule, "Token", ONVIF_INTO_TEXT(Token))
ONVIF_ARRAY_PARSER(tsc, GetSpecialDayGroupInfo, "SpecialDayGroupInfo", SpecialDayGroupInfo, parse_SpecialDayGroupInfo)
ONVIF_PAGE_PARSER(tsc, GetSpecialDayGroupInfoList,
    "SpecialDayGroupInfo", SpecialDayGroupInfo, parse_SpecialDayGroupInfo)
ONVIF_ARRAY_PARSER(tsc, GetSpecialDayGroups, "SpecialDayGroup", SpecialDayGroup, parse_SpecialDayGroup)
ONVIF_PAGE_PARSER(tsc, GetSpecialDayGroupList, "SpecialDayGroup", SpecialDayGroup, parse_SpecialDayGroup)

int parse_tsc_CreateSpecialDayGroup(XMLN* rsp, tsc_CreateSpecialDayGroup_RES* res)
{
    // Both create replies carry just a Token, and their record types are one typedef, so the
    // schedule parser serves here too.
    return parse_tsc_CreateSchedule(rsp, res);
}

ONVIF_CHILD_PARSER(tsc, GetScheduleState, "ScheduleState", ONVIF_INTO_RECORD(parse_ScheduleState))
