// Reply records of the media 2.0 service operations, filled by the parsers of
// tr2_parse.h. List members are owned by the caller (onvif_list.h).
#pragma once

#include "onvif/model/media_options_types.h"
#include "onvif/model/onvif_caps.h"
#include "onvif/model/onvif_list.h"

#include <cstdint>

// An alias gives the shared capabilities record the name that the parser declarations build from
// the operation. Its support field is read as well as set by the parser.
typedef onvif_Media2Capabilities tr2_GetServiceCapabilities_RES;

// Holds just the list head; the parser appends one node per Configurations element. Zeroing the
// record drops the pointer without freeing the nodes, so release the list first.
typedef struct {
    _VideoEncoder2ConfigurationList* Configurations;
} tr2_GetVideoEncoderConfigurations_RES;

typedef struct {
    _VideoEncoder2ConfigurationOptionsList* Options;
} tr2_GetVideoEncoderConfigurationOptions_RES;

typedef struct {
    _MediaProfileList* Profiles;
} tr2_GetProfiles_RES;

typedef struct {
    char Token[100];
} tr2_CreateProfile_RES;

// Room for 255 characters and the terminator. The parser passes sizeof(Uri), so resizing the array
// moves the limit with it.
typedef struct {
    char Uri[256];
} tr2_GetStreamUri_RES;

// Twice the size of the stream record, though both are filled through read_uri.
typedef struct {
    char Uri[512];
} tr2_GetSnapshotUri_RES;

typedef struct {
    _VideoSourceConfigurationList* Configurations;
} tr2_GetVideoSourceConfigurations_RES;

typedef struct {
    onvif_VideoSourceConfigurationOptions Options;
} tr2_GetVideoSourceConfigurationOptions_RES;

typedef struct {
    _MetadataConfigurationList* Configurations;
} tr2_GetMetadataConfigurations_RES;

typedef struct {
    onvif_MetadataConfigurationOptions Options;
} tr2_GetMetadataConfigurationOptions_RES;

typedef struct {
    _AudioEncoder2ConfigurationList* Configurations;
} tr2_GetAudioEncoderConfigurations_RES;

typedef struct {
    _AudioSourceConfigurationList* Configurations;
} tr2_GetAudioSourceConfigurations_RES;

typedef struct {
    _AudioEncoder2ConfigurationOptionsList* Options;
} tr2_GetAudioEncoderConfigurationOptions_RES;
// Decoder options are read by the encoder options parser, so both replies share one layout.
typedef tr2_GetAudioEncoderConfigurationOptions_RES tr2_GetAudioDecoderConfigurationOptions_RES;

typedef struct {
    onvif_EncoderInstanceInfo Info;
} tr2_GetVideoEncoderInstances_RES;

typedef struct {
    _AudioOutputConfigurationList* Configurations;
} tr2_GetAudioOutputConfigurations_RES;

// Nothing records whether Options was present, since the parser returns 1 either way.
typedef struct {
    onvif_AudioOutputConfigurationOptions Options;
} tr2_GetAudioOutputConfigurationOptions_RES;

typedef struct {
    _AudioDecoderConfigurationList* Configurations;
} tr2_GetAudioDecoderConfigurations_RES;

typedef struct {
    _VideoSourceModeList* VideoSourceModes;
} tr2_GetVideoSourceModes_RES;

// In a cleared record, 0 stands both for false and for a reply without Reboot.
typedef struct {
    uint8_t Reboot;
} tr2_SetVideoSourceMode_RES;

typedef struct {
    char OSDToken[100];
} tr2_CreateOSD_RES;

typedef struct {
    _OSDConfigurationList* OSDs;
} tr2_GetOSDs_RES;

typedef struct {
    onvif_OSDOptions OSDOptions;
} tr2_GetOSDOptions_RES;

typedef struct {
    _VideoAnalyticsConfigurationList* Configurations;
} tr2_GetAnalyticsConfigurations_RES;

typedef struct {
    _MaskList* Masks;
} tr2_GetMasks_RES;

typedef struct {
    char Token[100];
} tr2_CreateMask_RES;

// Stored by value: the types sit in a fixed array counted by sizeTypes.
typedef struct {
    onvif_MaskOptions Options;
} tr2_GetMaskOptions_RES;
