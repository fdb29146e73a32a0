// The door control operations bound to their request bodies and reply parsers.
#include "onvif/core/onvif_op_impl.h"
#include "onvif/services/doorcontrol/tdc_build.h"
#include "onvif/services/doorcontrol/tdc_parse.h"

// Binds each door control operation to the writer of its request body, the handling of its reply
// and the reset of the caller's reply record. Reads have a parser and a zeroed record, while most
// changing operations are only checked and have no record to reset. CreateDoor changes the device
// but still has a parser, because its reply carries the token of the new door. The zeroing is
// needed because the parsers set flags without clearing them and leave absent members alone. It
// also drops list heads, so a caller must free the lists of an earlier reply before reusing its
// record.
ONVIF_IMPL_TABLE(tdc)
ONVIF_IMPL(eTDC_GetServiceCapabilities, ONVIF_BODY_EMPTY,
    ONVIF_PARSER(parse_tdc_GetServiceCapabilities), ONVIF_RESET_ZERO(tdc_GetServiceCapabilities_RES))
ONVIF_IMPL(eTDC_GetDoorInfoList, ONVIF_BODY(build_tdc_GetDoorInfoList_xml),
    ONVIF_PARSER(parse_tdc_GetDoorInfoList), ONVIF_RESET_ZERO(tdc_GetDoorInfoList_RES))
ONVIF_IMPL(eTDC_GetDoorInfo, ONVIF_BODY(build_tdc_GetDoorInfo_xml),
    ONVIF_PARSER(parse_tdc_GetDoorInfo), ONVIF_RESET_ZERO(tdc_GetDoorInfo_RES))
ONVIF_IMPL(eTDC_GetDoorState, ONVIF_BODY(build_tdc_GetDoorState_xml),
    ONVIF_PARSER(parse_tdc_GetDoorState), ONVIF_RESET_ZERO(tdc_GetDoorState_RES))
ONVIF_IMPL(eTDC_AccessDoor, ONVIF_BODY(build_tdc_AccessDoor_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTDC_LockDoor, ONVIF_BODY(build_tdc_LockDoor_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTDC_UnlockDoor, ONVIF_BODY(build_tdc_UnlockDoor_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTDC_DoubleLockDoor, ONVIF_BODY(build_tdc_DoubleLockDoor_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTDC_BlockDoor, ONVIF_BODY(build_tdc_BlockDoor_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTDC_LockDownDoor, ONVIF_BODY(build_tdc_LockDownDoor_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTDC_LockDownReleaseDoor, ONVIF_BODY(build_tdc_LockDownReleaseDoor_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTDC_LockOpenDoor, ONVIF_BODY(build_tdc_LockOpenDoor_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTDC_LockOpenReleaseDoor, ONVIF_BODY(build_tdc_LockOpenReleaseDoor_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTDC_GetDoors, ONVIF_BODY(build_tdc_GetDoors_xml),
    ONVIF_PARSER(parse_tdc_GetDoors), ONVIF_RESET_ZERO(tdc_GetDoors_RES))
ONVIF_IMPL(eTDC_GetDoorList, ONVIF_BODY(build_tdc_GetDoorList_xml),
    ONVIF_PARSER(parse_tdc_GetDoorList), ONVIF_RESET_ZERO(tdc_GetDoorList_RES))
ONVIF_IMPL(eTDC_CreateDoor, ONVIF_BODY(build_tdc_CreateDoor_xml),
    ONVIF_PARSER(parse_tdc_CreateDoor), ONVIF_RESET_ZERO(tdc_CreateDoor_RES))
ONVIF_IMPL(eTDC_SetDoor, ONVIF_BODY(build_tdc_SetDoor_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTDC_ModifyDoor, ONVIF_BODY(build_tdc_ModifyDoor_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTDC_DeleteDoor, ONVIF_BODY(build_tdc_DeleteDoor_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL_TABLE_END
