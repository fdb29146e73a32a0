// Reply parsers of the media 2.0 service and the element parsers of its
// records. Conventions as in trt_parse.h: the reply handler clears the record
// (or list head) first; every parser returns 1 except GetServiceCapabilities,
// which fails without Capabilities unless the record already marks media 2.0.
#pragma once

#include "base/xml_node.h"
#include "onvif/services/media2/tr2_res.h"

int parse_VideoRateControl2(XMLN* node, onvif_VideoRateControl2* rc);
int parse_VideoEncoder2Configuration(XMLN* node, onvif_VideoEncoder2Configuration* cfg);
int parse_VideoEncoder2ConfigurationOptions(XMLN* node, onvif_VideoEncoder2ConfigurationOptions* opt);
int parse_AudioEncoder2ConfigurationOptions(XMLN* node, onvif_AudioEncoder2ConfigurationOptions* opt);
int parse_AudioEncoder2Configuration(XMLN* node, onvif_AudioEncoder2Configuration* cfg);
// The module, rule and PTZ parts own no lists except the analytics and
// metadata configurations, which the profile list releases.
int parse_ConfigurationSet(XMLN* node, onvif_ConfigurationSet* set);
int parse_MediaProfile(XMLN* node, onvif_MediaProfile* profile);
int parse_Polygon(XMLN* node, onvif_Polygon* polygon);
int parse_Mask(XMLN* node, onvif_Mask* mask);
int parse_MaskOptions(XMLN* node, onvif_MaskOptions* opt);
int parse_EncoderInstanceInfo(XMLN* node, onvif_EncoderInstanceInfo* info);

#define VX_TR2_PARSE(Op) int parse_tr2_##Op(XMLN* p_node, tr2_##Op##_RES* p_res);
VX_TR2_PARSE(GetServiceCapabilities)
VX_TR2_PARSE(GetVideoEncoderConfigurations)
VX_TR2_PARSE(GetVideoEncoderConfigurationOptions)
VX_TR2_PARSE(GetProfiles)
VX_TR2_PARSE(CreateProfile)
// A URI of 8 to 255 characters, "&amp;" turned into "&"; any other length
// leaves the record empty.
VX_TR2_PARSE(GetStreamUri)
VX_TR2_PARSE(GetVideoSourceConfigurations)
// 0 without Options (the media 1.0 reader).
VX_TR2_PARSE(GetVideoSourceConfigurationOptions)
VX_TR2_PARSE(GetMetadataConfigurations)
VX_TR2_PARSE(GetMetadataConfigurationOptions)
VX_TR2_PARSE(GetAudioEncoderConfigurations)
VX_TR2_PARSE(GetAudioSourceConfigurations)
VX_TR2_PARSE(GetAudioEncoderConfigurationOptions)
VX_TR2_PARSE(GetVideoEncoderInstances)
VX_TR2_PARSE(GetAudioOutputConfigurations)
VX_TR2_PARSE(GetAudioOutputConfigurationOptions)
VX_TR2_PARSE(GetAudioDecoderConfigurations)
VX_TR2_PARSE(GetAudioDecoderConfigurationOptions)
VX_TR2_PARSE(GetSnapshotUri)
VX_TR2_PARSE(GetVideoSourceModes)
VX_TR2_PARSE(SetVideoSourceMode)
VX_TR2_PARSE(CreateOSD)
VX_TR2_PARSE(GetOSDs)
VX_TR2_PARSE(GetOSDOptions)
VX_TR2_PARSE(GetAnalyticsConfigurations)
VX_TR2_PARSE(GetMasks)
VX_TR2_PARSE(CreateMask)
VX_TR2_PARSE(GetMaskOptions)
#undef VX_TR2_PARSE
