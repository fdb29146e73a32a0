// Request bodies of the PTZ service operations and the writers of the PTZ
// elements (speeds, vectors, configurations, preset tours).
//
// Every builder writes into p_buf (mlen bytes, NUL included) and returns the
// length written, or -1 when the body does not fit or a required request record
// is missing; it never writes past mlen. p_dev is not read (null). Text from the
// records is escaped for XML.
#pragma once

#include "onvif/model/onvif_device.h"
#include "onvif/core/onvif_out.h"
#include "onvif/services/ptz/ptz_req.h"

// Element writers: append to out; 1, or 0 once the body has overflowed.
int build_PTZSpeed_xml(ONVIF_OUT* out, const onvif_PTZSpeed* speed);
int build_PTZVector_xml(ONVIF_OUT* out, const onvif_PTZVector* vector);
int build_PTZConfigurationExtension_xml(ONVIF_OUT* out, const onvif_PTZConfigurationExtension* ext);
int build_PTZConfiguration_xml(ONVIF_OUT* out, const onvif_PTZConfiguration* cfg);
int build_PTZPresetTourSpot_xml(ONVIF_OUT* out, const onvif_PTZPresetTourSpot* spot);
int build_PTZPresetTourStatus_xml(ONVIF_OUT* out, const onvif_PTZPresetTourStatus* status);
int build_PresetTour_xml(ONVIF_OUT* out, const onvif_PresetTour* tour);

int build_ptz_GetServiceCapabilities_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev);
int build_ptz_GetNodes_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev);
int build_ptz_GetNode_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, ptz_GetNode_REQ* p_req);
int build_ptz_GetPresets_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, ptz_GetPresets_REQ* p_req);
int build_ptz_SetPreset_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, ptz_SetPreset_REQ* p_req);
int build_ptz_RemovePreset_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, ptz_RemovePreset_REQ* p_req);
int build_ptz_GotoPreset_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, ptz_GotoPreset_REQ* p_req);
int build_ptz_GotoHomePosition_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev,
    ptz_GotoHomePosition_REQ* p_req);
int build_ptz_SetHomePosition_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev,
    ptz_SetHomePosition_REQ* p_req);
int build_ptz_GetStatus_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, ptz_GetStatus_REQ* p_req);
int build_ptz_ContinuousMove_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev,
    ptz_ContinuousMove_REQ* p_req);
int build_ptz_RelativeMove_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, ptz_RelativeMove_REQ* p_req);
int build_ptz_AbsoluteMove_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, ptz_AbsoluteMove_REQ* p_req);
int build_ptz_Stop_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, ptz_Stop_REQ* p_req);
int build_ptz_GetConfigurations_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev);
int build_ptz_GetConfiguration_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev,
    ptz_GetConfiguration_REQ* p_req);
int build_ptz_SetConfiguration_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev,
    ptz_SetConfiguration_REQ* p_req);
int build_ptz_GetConfigurationOptions_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev,
    ptz_GetConfigurationOptions_REQ* p_req);
int build_ptz_GetPresetTours_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev,
    ptz_GetPresetTours_REQ* p_req);
int build_ptz_GetPresetTour_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, ptz_GetPresetTour_REQ* p_req);
int build_ptz_GetPresetTourOptions_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev,
    ptz_GetPresetTourOptions_REQ* p_req);
int build_ptz_CreatePresetTour_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev,
    ptz_CreatePresetTour_REQ* p_req);
int build_ptz_ModifyPresetTour_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev,
    ptz_ModifyPresetTour_REQ* p_req);
int build_ptz_OperatePresetTour_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev,
    ptz_OperatePresetTour_REQ* p_req);
int build_ptz_RemovePresetTour_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev,
    ptz_RemovePresetTour_REQ* p_req);
int build_ptz_SendAuxiliaryCommand_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev,
    ptz_SendAuxiliaryCommand_REQ* p_req);
int build_ptz_GeoMove_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, ptz_GeoMove_REQ* p_req);
