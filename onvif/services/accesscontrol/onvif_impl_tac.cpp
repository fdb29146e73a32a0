// The access control operations bound to their request bodies and reply parsers.
#include "onvif/core/onvif_op_impl.h"
#include "onvif/services/accesscontrol/tac_build.h"
#include "onvif/services/accesscontrol/tac_parse.h"

// Ties each access control operation id to the way its request body is written, the way its reply
// is handled and the way its reply record is reset. Rows that return data, the reads and the two
// Create operations, name a parser and zero the record that parser fills; this matters because the
// parsers leave a field alone when its element is absent, so an old value would otherwise survive.
// Set, Modify, Delete, Enable and Disable carry no reply record, so they take ONVIF_CHECKED with
// ONVIF_RESET_NONE. In a row with a parser, the reset must name the same record type as the
// parser's second parameter.
ONVIF_IMPL_TABLE(tac)
ONVIF_IMPL(eTAC_GetServiceCapabilities, ONVIF_BODY_EMPTY,
    ONVIF_PARSER(parse_tac_GetServiceCapabilities), ONVIF_RESET_ZERO(tac_GetServiceCapabilities_RES))
ONVIF_IMPL(eTAC_GetAccessPointInfoList, ONVIF_BODY(build_tac_GetAccessPointInfoList_xml),
    ONVIF_PARSER(parse_tac_GetAccessPointInfoList), ONVIF_RESET_ZERO(tac_GetAccessPointInfoList_RES))
ONVIF_IMPL(eTAC_GetAccessPointInfo, ONVIF_BODY(build_tac_GetAccessPointInfo_xml),
    ONVIF_PARSER(parse_tac_GetAccessPointInfo), ONVIF_RESET_ZERO(tac_GetAccessPointInfo_RES))
ONVIF_IMPL(eTAC_GetAccessPointList, ONVIF_BODY(build_tac_GetAccessPointList_xml),
    ONVIF_PARSER(parse_tac_GetAccessPointList), ONVIF_RESET_ZERO(tac_GetAccessPointList_RES))
ONVIF_IMPL(eTAC_GetAccessPoints, ONVIF_BODY(build_tac_GetAccessPoints_xml),
    ONVIF_PARSER(parse_tac_GetAccessPoints), ONVIF_RESET_ZERO(tac_GetAccessPoints_RES))
ONVIF_IMPL(eTAC_CreateAccessPoint, ONVIF_BODY(build_tac_CreateAccessPoint_xml),
    ONVIF_PARSER(parse_tac_CreateAccessPoint), ONVIF_RESET_ZERO(tac_CreateAccessPoint_RES))
ONVIF_IMPL(eTAC_SetAccessPoint, ONVIF_BODY(build_tac_SetAccessPoint_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTAC_ModifyAccessPoint, ONVIF_BODY(build_tac_ModifyAccessPoint_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTAC_DeleteAccessPoint, ONVIF_BODY(build_tac_DeleteAccessPoint_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTAC_GetAreaInfoList, ONVIF_BODY(build_tac_GetAreaInfoList_xml),
    ONVIF_PARSER(parse_tac_GetAreaInfoList), ONVIF_RESET_ZERO(tac_GetAreaInfoList_RES))
ONVIF_IMPL(eTAC_GetAreaInfo, ONVIF_BODY(build_tac_GetAreaInfo_xml),
    ONVIF_PARSER(parse_tac_GetAreaInfo), ONVIF_RESET_ZERO(tac_GetAreaInfo_RES))
ONVIF_IMPL(eTAC_GetAreaList, ONVIF_BODY(build_tac_GetAreaList_xml),
    ONVIF_PARSER(parse_tac_GetAreaList), ONVIF_RESET_ZERO(tac_GetAreaList_RES))
ONVIF_IMPL(eTAC_GetAreas, ONVIF_BODY(build_tac_GetAreas_xml),
    ONVIF_PARSER(parse_tac_GetAreas), ONVIF_RESET_ZERO(tac_GetAreas_RES))
ONVIF_IMPL(eTAC_CreateArea, ONVIF_BODY(build_tac_CreateArea_xml),
    ONVIF_PARSER(parse_tac_CreateArea), ONVIF_RESET_ZERO(tac_CreateArea_RES))
ONVIF_IMPL(eTAC_SetArea, ONVIF_BODY(build_tac_SetArea_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTAC_ModifyArea, ONVIF_BODY(build_tac_ModifyArea_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTAC_DeleteArea, ONVIF_BODY(build_tac_DeleteArea_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTAC_GetAccessPointState, ONVIF_BODY(build_tac_GetAccessPointState_xml),
    ONVIF_PARSER(parse_tac_GetAccessPointState), ONVIF_RESET_ZERO(tac_GetAccessPointState_RES))
ONVIF_IMPL(eTAC_EnableAccessPoint, ONVIF_BODY(build_tac_EnableAccessPoint_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTAC_DisableAccessPoint, ONVIF_BODY(build_tac_DisableAccessPoint_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL_TABLE_END
