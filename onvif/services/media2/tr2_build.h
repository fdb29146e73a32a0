// Request body builders of the media 2.0 service and its element writers.
//
// Same conventions as trt_build.h: bounded writes, the length or -1 (text that
// does not fit, a missing request record, a count outside 0 to its array),
// record text escaped, nothing past size. The optional requests (token pairs,
// GetProfiles, GetOSDs, GetMasks) accept null and then send the operation
// element with an opening and a closing tag and nothing between.
#pragma once

#include "onvif/model/onvif_device.h"
#include "onvif/model/onvif_media_types.h"
#include "onvif/services/media2/tr2_req.h"

// Element writers.
int build_VideoEncoder2Configuration_xml(char* buf, int size, const onvif_VideoEncoder2Configuration* cfg);
int build_AudioEncoder2Configuration_xml(char* buf, int size, const onvif_AudioEncoder2Configuration* cfg);
int build_tr2_ConfigurationRef(char* buf, int size, const onvif_ConfigurationRef* ref);
// The token pair children only (no operation element).
int build_tr2_GetConfiguration_xml(char* buf, int size, const tr2_GetConfiguration* req);
int build_Mask_xml(char* buf, int size, const onvif_Mask* mask);
int build_Polygon_xml(char* buf, int size, const onvif_Polygon* polygon);
int build_Color_xml(char* buf, int size, const onvif_Color* color);

// Configuration and options reads (token pair).
#define VX_TR2_PAIR(Op) int build_tr2_##Op##_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tr2_GetConfiguration* p_req);
VX_TR2_PAIR(GetVideoEncoderConfigurations)
VX_TR2_PAIR(GetVideoEncoderConfigurationOptions)
VX_TR2_PAIR(GetVideoSourceConfigurations)
VX_TR2_PAIR(GetVideoSourceConfigurationOptions)
VX_TR2_PAIR(GetMetadataConfigurations)
VX_TR2_PAIR(GetMetadataConfigurationOptions)
VX_TR2_PAIR(GetAudioEncoderConfigurations)
VX_TR2_PAIR(GetAudioSourceConfigurations)
VX_TR2_PAIR(GetAudioSourceConfigurationOptions)
VX_TR2_PAIR(GetAudioEncoderConfigurationOptions)
VX_TR2_PAIR(GetAudioOutputConfigurations)
VX_TR2_PAIR(GetAudioOutputConfigurationOptions)
VX_TR2_PAIR(GetAudioDecoderConfigurations)
VX_TR2_PAIR(GetAudioDecoderConfigurationOptions)
VX_TR2_PAIR(GetAnalyticsConfigurations)
#undef VX_TR2_PAIR

// Requests that are one token.
#define VX_TR2_TOKEN(Op) int build_tr2_##Op##_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, char* p_req);
VX_TR2_TOKEN(DeleteProfile)
VX_TR2_TOKEN(SetSynchronizationPoint)
VX_TR2_TOKEN(GetVideoEncoderInstances)
VX_TR2_TOKEN(GetSnapshotUri)
VX_TR2_TOKEN(StartMulticastStreaming)
VX_TR2_TOKEN(StopMulticastStreaming)
VX_TR2_TOKEN(GetVideoSourceModes)
VX_TR2_TOKEN(DeleteOSD)
VX_TR2_TOKEN(GetOSDOptions)
VX_TR2_TOKEN(DeleteMask)
VX_TR2_TOKEN(GetMaskOptions)
#undef VX_TR2_TOKEN

int build_tr2_SetVideoEncoderConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_VideoEncoder2Configuration* p_req);
int build_tr2_GetProfiles_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tr2_GetProfiles_REQ* p_req);
int build_tr2_CreateProfile_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tr2_CreateProfile_REQ* p_req);
int build_tr2_GetStreamUri_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tr2_GetStreamUri_REQ* p_req);
int build_tr2_SetVideoSourceConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_VideoSourceConfiguration* p_req);
int build_tr2_SetMetadataConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_MetadataConfiguration* p_req);
int build_tr2_SetAudioSourceConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_AudioSourceConfiguration* p_req);
int build_tr2_SetAudioEncoderConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_AudioEncoder2Configuration* p_req);
int build_tr2_AddConfiguration_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tr2_AddConfiguration_REQ* p_req);
int build_tr2_RemoveConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tr2_RemoveConfiguration_REQ* p_req);
int build_tr2_SetAudioOutputConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_AudioOutputConfiguration* p_req);
int build_tr2_SetAudioDecoderConfiguration_xml(
    char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_AudioDecoderConfiguration* p_req);
int build_tr2_SetVideoSourceMode_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tr2_SetVideoSourceMode_REQ* p_req);
int build_tr2_CreateOSD_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_OSDConfiguration* p_req);
int build_tr2_SetOSD_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_OSDConfiguration* p_req);
int build_tr2_GetOSDs_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tr2_GetOSDs_REQ* p_req);
int build_tr2_GetMasks_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, tr2_GetMasks_REQ* p_req);
int build_tr2_SetMask_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_Mask* p_req);
int build_tr2_CreateMask_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, onvif_Mask* p_req);
