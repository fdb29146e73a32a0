// The imaging operations bound to their request bodies and reply parsers.
#include "onvif/services/imaging/img_build.h"
#include "onvif/services/imaging/img_parse.h"
#include "onvif/core/onvif_op_impl.h"

// GetImagingSettings fills the caller's record without clearing it first.
ONVIF_IMPL_TABLE(img)
ONVIF_IMPL(eIMG_GetServiceCapabilities, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_img_GetServiceCapabilities),
    ONVIF_RESET_ZERO(img_GetServiceCapabilities_RES))
ONVIF_IMPL(eIMG_GetImagingSettings, ONVIF_BODY(build_img_GetImagingSettings_xml),
    ONVIF_PARSER(parse_img_GetImagingSettings), ONVIF_RESET_NONE)
ONVIF_IMPL(eIMG_SetImagingSettings, ONVIF_BODY(build_img_SetImagingSettings_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eIMG_GetOptions, ONVIF_BODY(build_img_GetOptions_xml), ONVIF_PARSER(parse_img_GetOptions),
    ONVIF_RESET_ZERO(img_GetOptions_RES))
ONVIF_IMPL(eIMG_Move, ONVIF_BODY(build_img_Move_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eIMG_Stop, ONVIF_BODY(build_img_Stop_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eIMG_GetStatus, ONVIF_BODY(build_img_GetStatus_xml), ONVIF_PARSER(parse_img_GetStatus),
    ONVIF_RESET_ZERO(img_GetStatus_RES))
ONVIF_IMPL(eIMG_GetMoveOptions, ONVIF_BODY(build_img_GetMoveOptions_xml), ONVIF_PARSER(parse_img_GetMoveOptions),
    ONVIF_RESET_ZERO(img_GetMoveOptions_RES))
ONVIF_IMPL(eIMG_GetPresets, ONVIF_BODY(build_img_GetPresets_xml), ONVIF_PARSER(parse_img_GetPresets),
    ONVIF_RESET_ZERO(img_GetPresets_RES))
ONVIF_IMPL(eIMG_GetCurrentPreset, ONVIF_BODY(build_img_GetCurrentPreset_xml),
    ONVIF_PARSER(parse_img_GetCurrentPreset), ONVIF_RESET_ZERO(img_GetCurrentPreset_RES))
ONVIF_IMPL(eIMG_SetCurrentPreset, ONVIF_BODY(build_img_SetCurrentPreset_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL_TABLE_END
