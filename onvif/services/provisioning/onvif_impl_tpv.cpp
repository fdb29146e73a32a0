// The provisioning operations bound to their request bodies and reply parsers.
#include "onvif/core/onvif_op_impl.h"
#include "onvif/services/provisioning/tpv_build.h"
#include "onvif/services/provisioning/tpv_parse.h"

// GetUsage fills the caller's record without clearing it.
ONVIF_IMPL_TABLE(tpv)
ONVIF_IMPL(eTPV_GetServiceCapabilities, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_tpv_GetServiceCapabilities),
    ONVIF_RESET_ZERO(tpv_GetServiceCapabilities_RES))
ONVIF_IMPL(eTPV_PanMove, ONVIF_BODY(build_tpv_PanMove_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTPV_TiltMove, ONVIF_BODY(build_tpv_TiltMove_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTPV_ZoomMove, ONVIF_BODY(build_tpv_ZoomMove_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTPV_RollMove, ONVIF_BODY(build_tpv_RollMove_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTPV_FocusMove, ONVIF_BODY(build_tpv_FocusMove_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTPV_Stop, ONVIF_BODY(build_tpv_Stop_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTPV_GetUsage, ONVIF_BODY(build_tpv_GetUsage_xml), ONVIF_PARSER(parse_tpv_GetUsage), ONVIF_RESET_NONE)
ONVIF_IMPL_TABLE_END
