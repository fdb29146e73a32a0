// Reply parsers of the imaging service: imaging settings and options, focus
// move options, focus status and imaging presets.
//
// Each parser fills a record the caller zeroed and returns 1, or 0 where noted
// when an element the operation cannot do without is missing. A range's
// presence bit is set when its element is present; mode spellings only ever
// set bits.
#pragma once

#include "base/xml_node.h"
#include "onvif/services/imaging/img_res.h"

int parse_BacklightCompensationOptions(XMLN* node, onvif_BacklightCompensationOptions* options);
int parse_ExposureOptions(XMLN* node, onvif_ExposureOptions* options);
int parse_FocusOptions(XMLN* node, onvif_FocusOptions* options);
int parse_WideDynamicRangeOptions(XMLN* node, onvif_WideDynamicRangeOptions* options);
int parse_WhiteBalanceOptions(XMLN* node, onvif_WhiteBalanceOptions* options);
int parse_ImagingOptions(XMLN* node, onvif_ImagingOptions* options);
int parse_ImagingPreset(XMLN* node, onvif_ImagingPreset* preset);
int parse_FocusStatus(XMLN* node, onvif_FocusStatus* status);
int parse_ImagingStatus(XMLN* node, onvif_ImagingStatus* status);
int parse_AbsoluteFocusOptions(XMLN* node, onvif_AbsoluteFocusOptions* options);
int parse_RelativeFocusOptions20(XMLN* node, onvif_RelativeFocusOptions20* options);
int parse_ContinuousFocusOptions(XMLN* node, onvif_ContinuousFocusOptions* options);
int parse_MoveOptions20(XMLN* node, onvif_MoveOptions20* options);

// 0 when Capabilities is missing; sets the record's support bit.
int parse_img_GetServiceCapabilities(XMLN* p_node, img_GetServiceCapabilities_RES* p_res);
// 0 when ImagingSettings is missing.
int parse_img_GetImagingSettings(XMLN* p_node, img_GetImagingSettings_RES* p_res);
int parse_img_GetOptions(XMLN* p_node, img_GetOptions_RES* p_res);
int parse_img_GetStatus(XMLN* p_node, img_GetStatus_RES* p_res);
int parse_img_GetMoveOptions(XMLN* p_node, img_GetMoveOptions_RES* p_res);
int parse_img_GetPresets(XMLN* p_node, img_GetPresets_RES* p_res);
int parse_img_GetCurrentPreset(XMLN* p_node, img_GetCurrentPreset_RES* p_res);
