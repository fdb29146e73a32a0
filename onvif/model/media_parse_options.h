// Element parsers of the media services' options, OSD, colour, audio output and
// decoder, and video source mode elements. Each fills a record the caller
// zeroed with what the element holds and returns 1; repeated parts are capped
// at their array and the rest ignored.
#pragma once

#include "base/xml_node.h"
#include "onvif/model/media_options_types.h"
#include "onvif/model/onvif_media2_types.h"

int parse_JPEGOptions(XMLN* node, onvif_JPEGOptions* opt);
int parse_MPEG4Options(XMLN* node, onvif_Mpeg4Options* opt);
int parse_H264Options(XMLN* node, onvif_H264Options* opt);
int parse_VideoEncoderOptionsExtension(XMLN* node, onvif_VideoEncoderOptionsExtension* ext);
int parse_VideoEncoderConfigurationOptions(XMLN* node, onvif_VideoEncoderConfigurationOptions* opt);

int parse_IntRectangleRange(XMLN* node, onvif_IntRectangleRange* range);
// Mode bits and degree list; the Reboot bit is stored by the caller.
int parse_RotateOptions(XMLN* node, onvif_RotateOptions* opt);
int parse_VideoSourceConfigurationOptions(XMLN* node, onvif_VideoSourceConfigurationOptions* opt);

int parse_AudioEncoderConfigurationOption(XMLN* node, onvif_AudioEncoderConfigurationOption* opt);
int parse_AudioOutputConfiguration(XMLN* node, onvif_AudioOutputConfiguration* cfg);
int parse_AudioOutputConfigurationOptions(XMLN* node, onvif_AudioOutputConfigurationOptions* opt);
int parse_AudioDecoderConfiguration(XMLN* node, onvif_AudioDecoderConfiguration* cfg);
int parse_AACDecOptions(XMLN* node, onvif_AACDecOptions* opt);
int parse_G711DecOptions(XMLN* node, onvif_G711DecOptions* opt);
int parse_G726DecOptions(XMLN* node, onvif_G726DecOptions* opt);
int parse_AudioDecoderConfigurationOptions(XMLN* node, onvif_AudioDecoderConfigurationOptions* opt);
int parse_VideoSourceMode(XMLN* node, onvif_VideoSourceMode* mode);

int parse_Color(XMLN* node, onvif_Color* color);
int parse_ColorspaceRange(XMLN* node, onvif_ColorspaceRange* range);
int parse_ColorOptions(XMLN* node, onvif_ColorOptions* opt);
int parse_OSDColorOptions(XMLN* node, onvif_OSDColorOptions* opt);
int parse_OSDTextOptions(XMLN* node, onvif_OSDTextOptions* opt);
int parse_OSDImgOptions(XMLN* node, onvif_OSDImgOptions* opt);
int parse_MaximumNumberOfOSDs(XMLN* node, onvif_MaximumNumberOfOSDs* max);
int parse_OSDOptions(XMLN* node, onvif_OSDOptions* opt);

// node is the FontColor or BackgroundColor element: its Transparent attribute
// and its Color child.
int parse_OSDColor(XMLN* node, onvif_OSDColor* color);
int parse_OSDPosConfiguration(XMLN* node, onvif_OSDPosConfiguration* pos);
int parse_OSDTextConfiguration(XMLN* node, onvif_OSDTextConfiguration* text);
int parse_OSDImgConfiguration(XMLN* node, onvif_OSDImgConfiguration* img);
int parse_OSDConfiguration(XMLN* node, onvif_OSDConfiguration* osd);

int parse_PTZStatusFilterOptions(XMLN* node, onvif_PTZStatusFilterOptions* opt);
int parse_MetadataConfigurationOptionsExtension(XMLN* node, onvif_MetadataConfigurationOptionsExtension* ext);
int parse_MetadataConfigurationOptions(XMLN* node, onvif_MetadataConfigurationOptions* opt);
