// Reply parsers of the PTZ service: nodes and their coordinate spaces, presets,
// status, configurations and their options, preset tours.
//
// Each parser fills a record the caller zeroed (list replies append to the head
// they are given) and returns 1, or 0 where noted when an element the operation
// cannot do without is missing. Texts are cut to their fields.
#pragma once

#include "base/xml_node.h"
#include "onvif/services/ptz/ptz_res.h"

int parse_Space2DDescription(XMLN* node, onvif_Space2DDescription* space);
int parse_Space1DDescription(XMLN* node, onvif_Space1DDescription* space);
int parse_PTZSpaces(XMLN* node, onvif_PTZSpaces* spaces);
int parse_PTZPresetTourSupported(XMLN* node, onvif_PTZPresetTourSupported* supported);
int parse_PTZNode(XMLN* node, onvif_PTZNode* ptz_node);
// Name and PTZPosition; the token attribute is read by parse_ptz_GetPresets.
int parse_Preset(XMLN* node, onvif_PTZPreset* preset);
int parse_PTZPresetTourPresetDetail(XMLN* node, onvif_PTZPresetTourPresetDetail* detail);
int parse_PTZPresetTourSpot(XMLN* node, onvif_PTZPresetTourSpot* spot);
int parse_PTZPresetTourStatus(XMLN* node, onvif_PTZPresetTourStatus* status);
int parse_PTZPresetTourStartingCondition(XMLN* node, onvif_PTZPresetTourStartingCondition* cond);
// The tour's spots are appended to its own TourSpot list.
int parse_PresetTour(XMLN* node, onvif_PresetTour* tour);
int parse_DurationRange(XMLN* node, onvif_DurationRange* range);
int parse_PTZMoveStatus(XMLN* node, onvif_PTZMoveStatus* status);
int parse_PTControlDirectionOptions(XMLN* node, onvif_PTControlDirectionOptions* options);
int parse_PTZPresetTourStartingConditionOptions(XMLN* node,
    onvif_PTZPresetTourStartingConditionOptions* options);
int parse_PTZPresetTourPresetDetailOptions(XMLN* node, onvif_PTZPresetTourPresetDetailOptions* options);
int parse_PTZPresetTourSpotOptions(XMLN* node, onvif_PTZPresetTourSpotOptions* options);
int parse_PTZPresetTourOptions(XMLN* node, onvif_PTZPresetTourOptions* options);

// Operation parsers over the <Op>Response element.
// 0 when Capabilities is missing; sets the record's support bit.
int parse_ptz_GetServiceCapabilities(XMLN* p_node, ptz_GetServiceCapabilities_RES* p_res);
int parse_ptz_GetNodes(XMLN* p_node, ptz_GetNodes_RES* p_res);
int parse_ptz_GetNode(XMLN* p_node, ptz_GetNode_RES* p_res);
int parse_ptz_GetPresets(XMLN* p_node, ptz_GetPresets_RES* p_res);
int parse_ptz_SetPreset(XMLN* p_node, ptz_SetPreset_RES* p_res);
// 0 when PTZStatus is missing.
int parse_ptz_GetStatus(XMLN* p_node, ptz_GetStatus_RES* p_res);
int parse_ptz_GetConfigurations(XMLN* p_node, ptz_GetConfigurations_RES* p_res);
int parse_ptz_GetConfiguration(XMLN* p_node, ptz_GetConfiguration_RES* p_res);
// 0 when PTZConfigurationOptions is missing.
int parse_ptz_GetConfigurationOptions(XMLN* p_node, ptz_GetConfigurationOptions_RES* p_res);
int parse_ptz_GetPresetTours(XMLN* p_node, ptz_GetPresetTours_RES* p_res);
// 0 when PresetTour is missing.
int parse_ptz_GetPresetTour(XMLN* p_node, ptz_GetPresetTour_RES* p_res);
int parse_ptz_GetPresetTourOptions(XMLN* p_node, ptz_GetPresetTourOptions_RES* p_res);
int parse_ptz_CreatePresetTour(XMLN* p_node, ptz_CreatePresetTour_RES* p_res);
int parse_ptz_SendAuxiliaryCommand(XMLN* p_node, ptz_SendAuxiliaryCommand_RES* p_res);
