// The replay operations bound to their request bodies and reply parsers.
#include "onvif/core/onvif_op_impl.h"
#include "onvif/services/replay/trp_build.h"
#include "onvif/services/replay/trp_parse.h"

ONVIF_IMPL_TABLE(trp)
ONVIF_IMPL(eTRP_GetServiceCapabilities, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_trp_GetServiceCapabilities),
    ONVIF_RESET_ZERO(trp_GetServiceCapabilities_RES))
ONVIF_IMPL(eTRP_GetReplayUri, ONVIF_BODY(build_trp_GetReplayUri_xml), ONVIF_PARSER(parse_trp_GetReplayUri),
    ONVIF_RESET_ZERO(trp_GetReplayUri_RES))
ONVIF_IMPL(eTRP_GetReplayConfiguration, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_trp_GetReplayConfiguration),
    ONVIF_RESET_ZERO(trp_GetReplayConfiguration_RES))
ONVIF_IMPL(eTRP_SetReplayConfiguration, ONVIF_BODY(build_trp_SetReplayConfiguration_xml), ONVIF_CHECKED,
    ONVIF_RESET_NONE)
ONVIF_IMPL_TABLE_END
