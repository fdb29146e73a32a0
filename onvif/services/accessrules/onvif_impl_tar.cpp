// The access rules operations bound to their request bodies and reply parsers.
#include "onvif/core/onvif_op_impl.h"
#include "onvif/services/accessrules/tar_build.h"
#include "onvif/services/accessrules/tar_parse.h"

// Ties each access rules operation id to its body builder, its reply handling and its record
// reset. The reads and CreateAccessProfile name a parser together with a zero reset of the
// matching record, because entry counts and flags left from an earlier call would otherwise mix
// with the new reply. ModifyAccessProfile and DeleteAccessProfile return no data, so they are only
// checked and have nothing to reset.
ONVIF_IMPL_TABLE(tar)
ONVIF_IMPL(eTAR_GetServiceCapabilities, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_tar_GetServiceCapabilities),
    ONVIF_RESET_ZERO(tar_GetServiceCapabilities_RES))
ONVIF_IMPL(eTAR_GetAccessProfileInfo, ONVIF_BODY(build_tar_GetAccessProfileInfo_xml),
    ONVIF_PARSER(parse_tar_GetAccessProfileInfo), ONVIF_RESET_ZERO(tar_GetAccessProfileInfo_RES))
ONVIF_IMPL(eTAR_GetAccessProfileInfoList, ONVIF_BODY(build_tar_GetAccessProfileInfoList_xml),
    ONVIF_PARSER(parse_tar_GetAccessProfileInfoList), ONVIF_RESET_ZERO(tar_GetAccessProfileInfoList_RES))
ONVIF_IMPL(eTAR_GetAccessProfiles, ONVIF_BODY(build_tar_GetAccessProfiles_xml),
    ONVIF_PARSER(parse_tar_GetAccessProfiles), ONVIF_RESET_ZERO(tar_GetAccessProfiles_RES))
ONVIF_IMPL(eTAR_GetAccessProfileList, ONVIF_BODY(build_tar_GetAccessProfileList_xml),
    ONVIF_PARSER(parse_tar_GetAccessProfileList), ONVIF_RESET_ZERO(tar_GetAccessProfileList_RES))
ONVIF_IMPL(eTAR_CreateAccessProfile, ONVIF_BODY(build_tar_CreateAccessProfile_xml),
    ONVIF_PARSER(parse_tar_CreateAccessProfile), ONVIF_RESET_ZERO(tar_CreateAccessProfile_RES))
ONVIF_IMPL(eTAR_ModifyAccessProfile, ONVIF_BODY(build_tar_ModifyAccessProfile_xml), ONVIF_CHECKED,
    ONVIF_RESET_NONE)
ONVIF_IMPL(eTAR_DeleteAccessProfile, ONVIF_BODY(build_tar_DeleteAccessProfile_xml), ONVIF_CHECKED,
    ONVIF_RESET_NONE)
ONVIF_IMPL_TABLE_END
