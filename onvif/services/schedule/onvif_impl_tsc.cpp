// The schedule operations bound to their request bodies and reply parsers.
#include "onvif/core/onvif_op_impl.h"
#include "onvif/services/schedule/tsc_build.h"
#include "onvif/services/schedule/tsc_parse.h"

// Binds each schedule operation code to the writer of its request body, the parser of its reply
// and the way its reply record is cleared beforehand. GetServiceCapabilities sends an empty body;
// the other rows name a builder from tsc_build.h. The Modify and Delete rows have no reply record,
// so they carry ONVIF_CHECKED and ONVIF_RESET_NONE where the others name a parser and a record
// type. The parsers in tsc_parse.h rely on a record that was zeroed first, so a row with a parser
// needs ONVIF_RESET_ZERO as well, and code, builder, parser and record must all belong to the same
// operation.
ONVIF_IMPL_TABLE(tsc)
ONVIF_IMPL(eTSC_GetServiceCapabilities, ONVIF_BODY_EMPTY,
    ONVIF_PARSER(parse_tsc_GetServiceCapabilities), ONVIF_RESET_ZERO(tsc_GetServiceCapabilities_RES))
ONVIF_IMPL(eTSC_GetScheduleInfo, ONVIF_BODY(build_tsc_GetScheduleInfo_xml),
    ONVIF_PARSER(parse_tsc_GetScheduleInfo), ONVIF_RESET_ZERO(tsc_GetScheduleInfo_RES))
ONVIF_IMPL(eTSC_GetScheduleInfoList, ONVIF_BODY(build_tsc_GetScheduleInfoList_xml),
    ONVIF_PARSER(parse_tsc_GetScheduleInfoList), ONVIF_RESET_ZERO(tsc_GetScheduleInfoList_RES))
ONVIF_IMPL(eTSC_GetSchedules, ONVIF_BODY(build_tsc_GetSchedules_xml),
    ONVIF_PARSER(parse_tsc_GetSchedules), ONVIF_RESET_ZERO(tsc_GetSchedules_RES))
ONVIF_IMPL(eTSC_GetScheduleList, ONVIF_BODY(build_tsc_GetScheduleList_xml),
    ONVIF_PARSER(parse_tsc_GetScheduleList), ONVIF_RESET_ZERO(tsc_GetScheduleList_RES))
ONVIF_IMPL(eTSC_CreateSchedule, ONVIF_BODY(build_tsc_CreateSchedule_xml),
    ONVIF_PARSER(parse_tsc_CreateSchedule), ONVIF_RESET_ZERO(tsc_CreateSchedule_RES))
ONVIF_IMPL(eTSC_ModifySchedule, ONVIF_BODY(build_tsc_ModifySchedule_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTSC_DeleteSchedule, ONVIF_BODY(build_tsc_DeleteSchedule_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTSC_GetSpecialDayGroupInfo, ONVIF_BODY(build_tsc_GetSpecialDayGroupInfo_xml),
    ONVIF_PARSER(parse_tsc_GetSpecialDayGroupInfo), ONVIF_RESET_ZERO(tsc_GetSpecialDayGroupInfo_RES))
ONVIF_IMPL(eTSC_GetSpecialDayGroupInfoList, ONVIF_BODY(build_tsc_GetSpecialDayGroupInfoList_xml),
    ONVIF_PARSER(parse_tsc_GetSpecialDayGroupInfoList), ONVIF_RESET_ZERO(tsc_GetSpecialDayGroupInfoList_RES))
ONVIF_IMPL(eTSC_GetSpecialDayGroups, ONVIF_BODY(build_tsc_GetSpecialDayGroups_xml),
    ONVIF_PARSER(parse_tsc_GetSpecialDayGroups), ONVIF_RESET_ZERO(tsc_GetSpecialDayGroups_RES))
ONVIF_IMPL(eTSC_GetSpecialDayGroupList, ONVIF_BODY(build_tsc_GetSpecialDayGroupList_xml),
    ONVIF_PARSER(parse_tsc_GetSpecialDayGroupList), ONVIF_RESET_ZERO(tsc_GetSpecialDayGroupList_RES))
ONVIF_IMPL(eTSC_CreateSpecialDayGroup, ONVIF_BODY(build_tsc_CreateSpecialDayGroup_xml),
    ONVIF_PARSER(parse_tsc_CreateSpecialDayGroup), ONVIF_RESET_ZERO(tsc_CreateSpecialDayGroup_RES))
ONVIF_IMPL(eTSC_ModifySpecialDayGroup, ONVIF_BODY(build_tsc_ModifySpecialDayGroup_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTSC_DeleteSpecialDayGroup, ONVIF_BODY(build_tsc_DeleteSpecialDayGroup_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTSC_GetScheduleState, ONVIF_BODY(build_tsc_GetScheduleState_xml),
    ONVIF_PARSER(parse_tsc_GetScheduleState), ONVIF_RESET_ZERO(tsc_GetScheduleState_RES))
ONVIF_IMPL_TABLE_END
