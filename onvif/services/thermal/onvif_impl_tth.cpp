// The thermal operations bound to their request bodies and reply parsers.
#include "onvif/core/onvif_op_impl.h"
#include "onvif/services/thermal/tth_build.h"
#include "onvif/services/thermal/tth_parse.h"

// Ties each thermal operation to the way its request body is made, its reply is read and its reply
// record is reset. The two reads without arguments send an empty body, and the two setters have no
// reply record, hence no parser and no reset. The zero reset matters to the reads: the thermal
// parsers set presence bits and append to lists but don't clear either, so values from an earlier
// reply would otherwise remain.
ONVIF_IMPL_TABLE(tth)
ONVIF_IMPL(eTTH_GetServiceCapabilities, ONVIF_BODY_EMPTY,
    ONVIF_PARSER(parse_tth_GetServiceCapabilities), ONVIF_RESET_ZERO(tth_GetServiceCapabilities_RES))
ONVIF_IMPL(eTTH_GetConfigurations, ONVIF_BODY_EMPTY,
    ONVIF_PARSER(parse_tth_GetConfigurations), ONVIF_RESET_ZERO(tth_GetConfigurations_RES))
ONVIF_IMPL(eTTH_GetConfiguration, ONVIF_BODY(build_tth_GetConfiguration_xml),
    ONVIF_PARSER(parse_tth_GetConfiguration), ONVIF_RESET_ZERO(tth_GetConfiguration_RES))
ONVIF_IMPL(eTTH_SetConfiguration, ONVIF_BODY(build_tth_SetConfiguration_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTTH_GetConfigurationOptions, ONVIF_BODY(build_tth_GetConfigurationOptions_xml),
    ONVIF_PARSER(parse_tth_GetConfigurationOptions), ONVIF_RESET_ZERO(tth_GetConfigurationOptions_RES))
ONVIF_IMPL(eTTH_GetRadiometryConfiguration, ONVIF_BODY(build_tth_GetRadiometryConfiguration_xml),
    ONVIF_PARSER(parse_tth_GetRadiometryConfiguration), ONVIF_RESET_ZERO(tth_GetRadiometryConfiguration_RES))
ONVIF_IMPL(eTTH_SetRadiometryConfiguration, ONVIF_BODY(build_tth_SetRadiometryConfiguration_xml),
    ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTTH_GetRadiometryConfigurationOptions, ONVIF_BODY(build_tth_GetRadiometryConfigurationOptions_xml),
    ONVIF_PARSER(parse_tth_GetRadiometryConfigurationOptions), ONVIF_RESET_ZERO(tth_GetRadiometryConfigurationOptions_RES))
ONVIF_IMPL_TABLE_END
