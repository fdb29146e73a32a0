// Request body builders of the media (ver10) service and the element writers
// they share with the media 2.0 builders.
//
// Every function writes at buf, never more than size characters with the NUL,
// and returns the length written, or -1 when the text does not fit or the
// request cannot be written (a missing request record, an encoder record whose
// encoding cannot be named). Record text is escaped for XML; the raw XML members
// (extra attributes and element item contents) are written as they are.
// Operations without a request record use the operation table's empty element.
#pragma once

#include "onvif/model/onvif_device.h"
#include "onvif/services/media/trt_req.h"

// Element writers.
int build_MulticastConfiguration_xml(char* buf, int size, const onvif_MulticastConfiguration* multicast);
int build_VideoSourceConfiguration_xml(char* buf, int size, const onvif_VideoSourceConfiguration* cfg);
int build_AudioSourceConfiguration_xml(char* buf, int size, const onvif_AudioSourceConfiguration* cfg);
int build_StreamSetup_xml(char* buf, int size, const onvif_StreamSetup* setup);
// The encoding: JPEG, MPEG4 and H264 by Encoding; any other value by the
// camera's own text in EncodingText (refused when that is empty).
int build_VideoEncoderConfiguration_xml(char* buf, int size, const onvif_VideoEncoderConfiguration* cfg);
int build_AudioEncoderConfiguration_xml(char* buf, int size, const onvif_AudioEncoderConfiguration* cfg);
int build_SimpleItem_xml(char* buf, int size, const onvif_SimpleItem* item);
int build_Config_xml(char* buf, int size, const onvif_Config* config);
int build_AnalyticsEngineConfiguration_xml(char* buf, int size, _ConfigList* modules);
int build_VideoAnalyticsConfiguration_xml(char* buf, int size, const onvif_VideoAnalyticsConfiguration* cfg);
int build_MetadataConfiguration_xml(char* buf, int size, const onvif_MetadataConfiguration* cfg);
int build_AudioOutputConfiguration_xml(char* buf, int size, const onvif_AudioOutputConfiguration* cfg);
int build_AudioDecoderConfiguration_xml(char* buf, int size, const onvif_AudioDecoderConfiguration* cfg);
// The colour element; Colorspace carries the record's colour space when
// ColorspaceFlag is set, else it is empty.
int build_OSDColor_xml(char* buf, int size, const onvif_OSDColor* color);
int build_OSDTextConfiguration_xml(char* buf, int size, const onvif_OSDTextConfiguration* text);
int build_OSDConfiguration_xml(char* buf, int size, const onvif_OSDConfiguration* osd);

// Operation bodies.
#define VX_TRT_BUILD(Op) int build_trt_##Op##_xml(char* p_buf, int mlen, ONVIF_DEVICE* p_dev, trt_##Op##_REQ* p_req);
VX_TRT_BUILD(CreateProfile)
VX_TRT_BUILD(GetProfile)
VX_TRT_BUILD(AddVideoEncoderConfiguration)
VX_TRT_BUILD(AddVideoSourceConfiguration)
VX_TRT_BUILD(AddAudioEncoderConfiguration)
VX_TRT_BUILD(AddAudioSourceConfiguration)
VX_TRT_BUILD(AddPTZConfiguration)
VX_TRT_BUILD(RemoveVideoEncoderConfiguration)
VX_TRT_BUILD(RemoveVideoSourceConfiguration)
VX_TRT_BUILD(RemoveAudioEncoderConfiguration)
VX_TRT_BUILD(RemoveAudioSourceConfiguration)
VX_TRT_BUILD(RemovePTZConfiguration)
VX_TRT_BUILD(DeleteProfile)
VX_TRT_BUILD(GetVideoSourceConfiguration)
VX_TRT_BUILD(GetVideoEncoderConfiguration)
VX_TRT_BUILD(GetAudioSourceConfiguration)
VX_TRT_BUILD(GetAudioEncoderConfiguration)
VX_TRT_BUILD(SetVideoSourceConfiguration)
VX_TRT_BUILD(SetVideoEncoderConfiguration)
VX_TRT_BUILD(SetAudioSourceConfiguration)
VX_TRT_BUILD(SetAudioEncoderConfiguration)
// A null request sends the operation element with nothing inside.
VX_TRT_BUILD(GetVideoSourceConfigurationOptions)
VX_TRT_BUILD(GetVideoEncoderConfigurationOptions)
VX_TRT_BUILD(GetAudioSourceConfigurationOptions)
VX_TRT_BUILD(GetAudioEncoderConfigurationOptions)
VX_TRT_BUILD(GetStreamUri)
VX_TRT_BUILD(SetSynchronizationPoint)
VX_TRT_BUILD(GetSnapshotUri)
VX_TRT_BUILD(GetCompatibleVideoEncoderConfigurations)
VX_TRT_BUILD(GetCompatibleAudioEncoderConfigurations)
VX_TRT_BUILD(GetVideoSourceModes)
VX_TRT_BUILD(SetVideoSourceMode)
VX_TRT_BUILD(GetGuaranteedNumberOfVideoEncoderInstances)
VX_TRT_BUILD(GetAudioOutputConfiguration)
VX_TRT_BUILD(GetAudioOutputConfigurationOptions)
VX_TRT_BUILD(SetAudioOutputConfiguration)
VX_TRT_BUILD(GetAudioDecoderConfiguration)
VX_TRT_BUILD(GetAudioDecoderConfigurationOptions)
VX_TRT_BUILD(SetAudioDecoderConfiguration)
VX_TRT_BUILD(AddAudioOutputConfiguration)
VX_TRT_BUILD(AddAudioDecoderConfiguration)
VX_TRT_BUILD(RemoveAudioOutputConfiguration)
VX_TRT_BUILD(RemoveAudioDecoderConfiguration)
// A null request sends the operation element with nothing inside.
VX_TRT_BUILD(GetOSDs)
VX_TRT_BUILD(GetOSD)
VX_TRT_BUILD(SetOSD)
VX_TRT_BUILD(GetOSDOptions)
VX_TRT_BUILD(CreateOSD)
VX_TRT_BUILD(DeleteOSD)
VX_TRT_BUILD(AddVideoAnalyticsConfiguration)
VX_TRT_BUILD(GetVideoAnalyticsConfiguration)
VX_TRT_BUILD(RemoveVideoAnalyticsConfiguration)
VX_TRT_BUILD(SetVideoAnalyticsConfiguration)
VX_TRT_BUILD(AddMetadataConfiguration)
VX_TRT_BUILD(GetMetadataConfiguration)
VX_TRT_BUILD(RemoveMetadataConfiguration)
VX_TRT_BUILD(SetMetadataConfiguration)
// A null request sends the operation element with nothing inside.
VX_TRT_BUILD(GetMetadataConfigurationOptions)
VX_TRT_BUILD(GetCompatibleVideoAnalyticsConfigurations)
VX_TRT_BUILD(GetCompatibleMetadataConfigurations)
#undef VX_TRT_BUILD
