// The analytics operations bound to their request bodies and reply parsers.
#include "onvif/core/onvif_op_impl.h"
#include "onvif/services/analytics/tan_build.h"
#include "onvif/services/analytics/tan_parse.h"

// Ties each analytics operation id to its body builder, its reply handling and its record reset.
// The Get operations name a parser and zero the record it fills, so that nothing from an earlier
// reply remains in it. Create, Modify and Delete, for rules and for modules alike, bring back no
// data here, and so they use ONVIF_CHECKED with ONVIF_RESET_NONE; this includes the Create
// operations, since the caller chooses the names that identify rules and modules.
// GetServiceCapabilities has no parameters and takes the empty body.
ONVIF_IMPL_TABLE(tan)
ONVIF_IMPL(eTAN_GetServiceCapabilities, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_tan_GetServiceCapabilities),
    ONVIF_RESET_ZERO(tan_GetServiceCapabilities_RES))
ONVIF_IMPL(eTAN_GetSupportedRules, ONVIF_BODY(build_tan_GetSupportedRules_xml),
    ONVIF_PARSER(parse_tan_GetSupportedRules), ONVIF_RESET_ZERO(tan_GetSupportedRules_RES))
ONVIF_IMPL(eTAN_CreateRules, ONVIF_BODY(build_tan_CreateRules_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTAN_ModifyRules, ONVIF_BODY(build_tan_ModifyRules_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTAN_CreateAnalyticsModules, ONVIF_BODY(build_tan_CreateAnalyticsModules_xml), ONVIF_CHECKED,
    ONVIF_RESET_NONE)
ONVIF_IMPL(eTAN_ModifyAnalyticsModules, ONVIF_BODY(build_tan_ModifyAnalyticsModules_xml), ONVIF_CHECKED,
    ONVIF_RESET_NONE)
ONVIF_IMPL(eTAN_DeleteRules, ONVIF_BODY(build_tan_DeleteRules_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTAN_GetRules, ONVIF_BODY(build_tan_GetRules_xml), ONVIF_PARSER(parse_tan_GetRules),
    ONVIF_RESET_ZERO(tan_GetRules_RES))
ONVIF_IMPL(eTAN_DeleteAnalyticsModules, ONVIF_BODY(build_tan_DeleteAnalyticsModules_xml), ONVIF_CHECKED,
    ONVIF_RESET_NONE)
ONVIF_IMPL(eTAN_GetAnalyticsModules, ONVIF_BODY(build_tan_GetAnalyticsModules_xml),
    ONVIF_PARSER(parse_tan_GetAnalyticsModules), ONVIF_RESET_ZERO(tan_GetAnalyticsModules_RES))
ONVIF_IMPL(eTAN_GetSupportedAnalyticsModules, ONVIF_BODY(build_tan_GetSupportedAnalyticsModules_xml),
    ONVIF_PARSER(parse_tan_GetSupportedAnalyticsModules), ONVIF_RESET_ZERO(tan_GetSupportedAnalyticsModules_RES))
ONVIF_IMPL(eTAN_GetRuleOptions, ONVIF_BODY(build_tan_GetRuleOptions_xml), ONVIF_PARSER(parse_tan_GetRuleOptions),
    ONVIF_RESET_ZERO(tan_GetRuleOptions_RES))
ONVIF_IMPL(eTAN_GetAnalyticsModuleOptions, ONVIF_BODY(build_tan_GetAnalyticsModuleOptions_xml),
    ONVIF_PARSER(parse_tan_GetAnalyticsModuleOptions), ONVIF_RESET_ZERO(tan_GetAnalyticsModuleOptions_RES))
ONVIF_IMPL(eTAN_GetSupportedMetadata, ONVIF_BODY(build_tan_GetSupportedMetadata_xml),
    ONVIF_PARSER(parse_tan_GetSupportedMetadata), ONVIF_RESET_ZERO(tan_GetSupportedMetadata_RES))
ONVIF_IMPL_TABLE_END
