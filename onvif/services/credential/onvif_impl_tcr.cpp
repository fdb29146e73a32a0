// The credential operations bound to their request bodies and reply parsers.
#include "onvif/core/onvif_op_impl.h"
#include "onvif/services/credential/tcr_build.h"
#include "onvif/services/credential/tcr_parse.h"

// Ties each credential operation to the builder of its request body, the parser of its reply and
// the way its reply record is reset. Operations with a parser also zero their record first,
// because the parsers set flags and fields just for what the reply contains; a flag left from an
// earlier reply would otherwise look current. Operations that change something and return no data
// use ONVIF_CHECKED and need no reset. CreateCredential is the exception among them, since its
// reply carries the new token. In each row the builder, parser and record type must belong to the
// same operation, so change them together.
ONVIF_IMPL_TABLE(tcr)
ONVIF_IMPL(eTCR_GetServiceCapabilities, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_tcr_GetServiceCapabilities),
    ONVIF_RESET_ZERO(tcr_GetServiceCapabilities_RES))
ONVIF_IMPL(eTCR_GetCredentialInfo, ONVIF_BODY(build_tcr_GetCredentialInfo_xml),
    ONVIF_PARSER(parse_tcr_GetCredentialInfo), ONVIF_RESET_ZERO(tcr_GetCredentialInfo_RES))
ONVIF_IMPL(eTCR_GetCredentialInfoList, ONVIF_BODY(build_tcr_GetCredentialInfoList_xml),
    ONVIF_PARSER(parse_tcr_GetCredentialInfoList), ONVIF_RESET_ZERO(tcr_GetCredentialInfoList_RES))
ONVIF_IMPL(eTCR_GetCredentials, ONVIF_BODY(build_tcr_GetCredentials_xml), ONVIF_PARSER(parse_tcr_GetCredentials),
    ONVIF_RESET_ZERO(tcr_GetCredentials_RES))
ONVIF_IMPL(eTCR_GetCredentialList, ONVIF_BODY(build_tcr_GetCredentialList_xml),
    ONVIF_PARSER(parse_tcr_GetCredentialList), ONVIF_RESET_ZERO(tcr_GetCredentialList_RES))
ONVIF_IMPL(eTCR_CreateCredential, ONVIF_BODY(build_tcr_CreateCredential_xml),
    ONVIF_PARSER(parse_tcr_CreateCredential), ONVIF_RESET_ZERO(tcr_CreateCredential_RES))
ONVIF_IMPL(eTCR_ModifyCredential, ONVIF_BODY(build_tcr_ModifyCredential_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTCR_DeleteCredential, ONVIF_BODY(build_tcr_DeleteCredential_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTCR_GetCredentialState, ONVIF_BODY(build_tcr_GetCredentialState_xml),
    ONVIF_PARSER(parse_tcr_GetCredentialState), ONVIF_RESET_ZERO(tcr_GetCredentialState_RES))
ONVIF_IMPL(eTCR_EnableCredential, ONVIF_BODY(build_tcr_EnableCredential_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTCR_DisableCredential, ONVIF_BODY(build_tcr_DisableCredential_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTCR_SetCredential, ONVIF_BODY(build_tcr_SetCredential_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTCR_ResetAntipassbackViolation, ONVIF_BODY(build_tcr_ResetAntipassbackViolation_xml), ONVIF_CHECKED,
    ONVIF_RESET_NONE)
ONVIF_IMPL(eTCR_GetSupportedFormatTypes, ONVIF_BODY(build_tcr_GetSupportedFormatTypes_xml),
    ONVIF_PARSER(parse_tcr_GetSupportedFormatTypes), ONVIF_RESET_ZERO(tcr_GetSupportedFormatTypes_RES))
ONVIF_IMPL(eTCR_GetCredentialIdentifiers, ONVIF_BODY(build_tcr_GetCredentialIdentifiers_xml),
    ONVIF_PARSER(parse_tcr_GetCredentialIdentifiers), ONVIF_RESET_ZERO(tcr_GetCredentialIdentifiers_RES))
ONVIF_IMPL(eTCR_SetCredentialIdentifier, ONVIF_BODY(build_tcr_SetCredentialIdentifier_xml), ONVIF_CHECKED,
    ONVIF_RESET_NONE)
ONVIF_IMPL(eTCR_DeleteCredentialIdentifier, ONVIF_BODY(build_tcr_DeleteCredentialIdentifier_xml), ONVIF_CHECKED,
    ONVIF_RESET_NONE)
ONVIF_IMPL(eTCR_GetCredentialAccessProfiles, ONVIF_BODY(build_tcr_GetCredentialAccessProfiles_xml),
    ONVIF_PARSER(parse_tcr_GetCredentialAccessProfiles), ONVIF_RESET_ZERO(tcr_GetCredentialAccessProfiles_RES))
ONVIF_IMPL(eTCR_SetCredentialAccessProfiles, ONVIF_BODY(build_tcr_SetCredentialAccessProfiles_xml), ONVIF_CHECKED,
    ONVIF_RESET_NONE)
ONVIF_IMPL(eTCR_DeleteCredentialAccessProfiles, ONVIF_BODY(build_tcr_DeleteCredentialAccessProfiles_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL_TABLE_END
