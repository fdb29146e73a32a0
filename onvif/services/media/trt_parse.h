// Reply parsers of the media (ver10) service. Each takes the <Op>Response
// element and the operation's reply record (zeroed, or with its list head
// cleared, by the reply handler) and returns 1, or 0 when the element the
// operation cannot do without is missing. List walks start at the first child
// of the wanted name; items are appended to the record's list, which the caller
// frees.
#pragma once

#include "base/xml_node.h"
#include "onvif/services/media/trt_res.h"

#define VX_TRT_PARSE(Op) int parse_trt_##Op(XMLN* p_node, trt_##Op##_RES* p_res);
// 0 without Capabilities unless the record already marks the service present.
VX_TRT_PARSE(GetServiceCapabilities)
VX_TRT_PARSE(GetVideoSources)
VX_TRT_PARSE(GetAudioSources)
VX_TRT_PARSE(CreateProfile)
VX_TRT_PARSE(GetProfile)
VX_TRT_PARSE(GetProfiles)
VX_TRT_PARSE(GetVideoSourceModes)
VX_TRT_PARSE(SetVideoSourceMode)
VX_TRT_PARSE(GetVideoSourceConfigurations)
VX_TRT_PARSE(GetVideoEncoderConfigurations)
VX_TRT_PARSE(GetAudioSourceConfigurations)
VX_TRT_PARSE(GetAudioEncoderConfigurations)
// 0 without Configuration.
VX_TRT_PARSE(GetVideoSourceConfiguration)
VX_TRT_PARSE(GetVideoEncoderConfiguration)
VX_TRT_PARSE(GetAudioSourceConfiguration)
// 0 without Configuration.
VX_TRT_PARSE(GetAudioEncoderConfiguration)
// 0 without Options.
VX_TRT_PARSE(GetVideoSourceConfigurationOptions)
VX_TRT_PARSE(GetVideoEncoderConfigurationOptions)
VX_TRT_PARSE(GetAudioEncoderConfigurationOptions)
// 0 without MediaUri; a URI shorter than 8 characters or longer than the field
// leaves Uri empty.
VX_TRT_PARSE(GetStreamUri)
VX_TRT_PARSE(GetSnapshotUri)
VX_TRT_PARSE(GetGuaranteedNumberOfVideoEncoderInstances)
VX_TRT_PARSE(GetAudioOutputs)
VX_TRT_PARSE(GetAudioOutputConfigurations)
VX_TRT_PARSE(GetAudioOutputConfiguration)
VX_TRT_PARSE(GetAudioOutputConfigurationOptions)
VX_TRT_PARSE(GetAudioDecoderConfigurations)
VX_TRT_PARSE(GetAudioDecoderConfiguration)
VX_TRT_PARSE(GetAudioDecoderConfigurationOptions)
VX_TRT_PARSE(GetOSDs)
VX_TRT_PARSE(GetOSD)
VX_TRT_PARSE(GetOSDOptions)
VX_TRT_PARSE(CreateOSD)
VX_TRT_PARSE(GetVideoAnalyticsConfigurations)
VX_TRT_PARSE(GetVideoAnalyticsConfiguration)
VX_TRT_PARSE(GetMetadataConfigurations)
VX_TRT_PARSE(GetMetadataConfiguration)
VX_TRT_PARSE(GetMetadataConfigurationOptions)
VX_TRT_PARSE(GetCompatibleVideoEncoderConfigurations)
VX_TRT_PARSE(GetCompatibleAudioEncoderConfigurations)
VX_TRT_PARSE(GetCompatibleVideoAnalyticsConfigurations)
VX_TRT_PARSE(GetCompatibleMetadataConfigurations)
#undef VX_TRT_PARSE
