// The PTZ operations bound to their request bodies and reply parsers.
#include "onvif/core/onvif_op_impl.h"
#include "onvif/services/ptz/ptz_build.h"
#include "onvif/services/ptz/ptz_parse.h"

// GetPresets appends to the caller's list, and GetConfiguration fills the
// caller's record without clearing it first.
ONVIF_IMPL_TABLE(ptz)
ONVIF_IMPL(ePTZ_GetServiceCapabilities, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_ptz_GetServiceCapabilities),
    ONVIF_RESET_ZERO(ptz_GetServiceCapabilities_RES))
ONVIF_IMPL(ePTZ_GetNodes, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_ptz_GetNodes), ONVIF_RESET_ZERO(ptz_GetNodes_RES))
ONVIF_IMPL(ePTZ_GetNode, ONVIF_BODY(build_ptz_GetNode_xml), ONVIF_PARSER(parse_ptz_GetNode),
    ONVIF_RESET_ZERO(ptz_GetNode_RES))
ONVIF_IMPL(ePTZ_GetPresets, ONVIF_BODY(build_ptz_GetPresets_xml), ONVIF_PARSER(parse_ptz_GetPresets),
    ONVIF_RESET_NONE)
ONVIF_IMPL(ePTZ_SetPreset, ONVIF_BODY(build_ptz_SetPreset_xml), ONVIF_PARSER(parse_ptz_SetPreset),
    ONVIF_RESET_ZERO(ptz_SetPreset_RES))
ONVIF_IMPL(ePTZ_RemovePreset, ONVIF_BODY(build_ptz_RemovePreset_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(ePTZ_GotoPreset, ONVIF_BODY(build_ptz_GotoPreset_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(ePTZ_GotoHomePosition, ONVIF_BODY(build_ptz_GotoHomePosition_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(ePTZ_SetHomePosition, ONVIF_BODY(build_ptz_SetHomePosition_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(ePTZ_GetStatus, ONVIF_BODY(build_ptz_GetStatus_xml), ONVIF_PARSER(parse_ptz_GetStatus),
    ONVIF_RESET_ZERO(ptz_GetStatus_RES))
ONVIF_IMPL(ePTZ_ContinuousMove, ONVIF_BODY(build_ptz_ContinuousMove_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(ePTZ_RelativeMove, ONVIF_BODY(build_ptz_RelativeMove_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(ePTZ_AbsoluteMove, ONVIF_BODY(build_ptz_AbsoluteMove_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(ePTZ_Stop, ONVIF_BODY(build_ptz_Stop_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(ePTZ_GetConfigurations, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_ptz_GetConfigurations), ONVIF_RESET_NONE)
ONVIF_IMPL(ePTZ_GetConfiguration, ONVIF_BODY(build_ptz_GetConfiguration_xml),
    ONVIF_PARSER(parse_ptz_GetConfiguration), ONVIF_RESET_NONE)
ONVIF_IMPL(ePTZ_SetConfiguration, ONVIF_BODY(build_ptz_SetConfiguration_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(ePTZ_GetConfigurationOptions, ONVIF_BODY(build_ptz_GetConfigurationOptions_xml),
    ONVIF_PARSER(parse_ptz_GetConfigurationOptions), ONVIF_RESET_ZERO(ptz_GetConfigurationOptions_RES))
ONVIF_IMPL(ePTZ_GetPresetTours, ONVIF_BODY(build_ptz_GetPresetTours_xml), ONVIF_PARSER(parse_ptz_GetPresetTours),
    ONVIF_RESET_ZERO(ptz_GetPresetTours_RES))
ONVIF_IMPL(ePTZ_GetPresetTour, ONVIF_BODY(build_ptz_GetPresetTour_xml), ONVIF_PARSER(parse_ptz_GetPresetTour),
    ONVIF_RESET_ZERO(ptz_GetPresetTour_RES))
ONVIF_IMPL(ePTZ_GetPresetTourOptions, ONVIF_BODY(build_ptz_GetPresetTourOptions_xml),
    ONVIF_PARSER(parse_ptz_GetPresetTourOptions), ONVIF_RESET_ZERO(ptz_GetPresetTourOptions_RES))
ONVIF_IMPL(ePTZ_CreatePresetTour, ONVIF_BODY(build_ptz_CreatePresetTour_xml),
    ONVIF_PARSER(parse_ptz_CreatePresetTour), ONVIF_RESET_ZERO(ptz_CreatePresetTour_RES))
ONVIF_IMPL(ePTZ_ModifyPresetTour, ONVIF_BODY(build_ptz_ModifyPresetTour_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(ePTZ_OperatePresetTour, ONVIF_BODY(build_ptz_OperatePresetTour_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(ePTZ_RemovePresetTour, ONVIF_BODY(build_ptz_RemovePresetTour_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(ePTZ_SendAuxiliaryCommand, ONVIF_BODY(build_ptz_SendAuxiliaryCommand_xml),
    ONVIF_PARSER(parse_ptz_SendAuxiliaryCommand), ONVIF_RESET_ZERO(ptz_SendAuxiliaryCommand_RES))
ONVIF_IMPL(ePTZ_GeoMove, ONVIF_BODY(build_ptz_GeoMove_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL_TABLE_END
