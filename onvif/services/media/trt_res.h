// Reply records of the media (ver10) service operations, filled by the reply
// parsers of trt_parse.h. List members are owned by the caller, who releases
// them with the free functions of onvif_list.h.
#pragma once

#include "onvif/model/media_options_types.h"
#include "onvif/model/onvif_caps.h"
#include "onvif/model/onvif_list.h"

#include <cstdint>

// Holds the parsed content of media replies: a head pointer where the reply is a list, an embedded
// record where it is a single item, and plain numbers or a token for the rest. A head must be null
// before parsing, because the parsers append to whatever it points at, and a null head afterwards
// means an empty list. Copying a record with a head copies only the pointer, so the nodes may be
// freed through one copy only. Replies of the same shape share a struct through typedefs.
typedef onvif_MediaCapabilities trt_GetServiceCapabilities_RES;

typedef struct {
    _VideoSourceList* VideoSources;
} trt_GetVideoSources_RES;

typedef struct {
    _AudioSourceList* AudioSources;
} trt_GetAudioSources_RES;

// CreateProfile and GetProfile fill one profile node the caller provides; its
// configuration lists belong to the caller (onvif_free_profile).
typedef struct {
    ONVIF_PROFILE Profile;
} trt_CreateProfile_RES;
typedef trt_CreateProfile_RES trt_GetProfile_RES;

typedef struct {
    // ONVIF_PROFILE is both the node type of this list and the record embedded in
    // trt_CreateProfile_RES. The embedded one is part of its struct, so its own address must never
    // be given to free().
    ONVIF_PROFILE* Profiles;
} trt_GetProfiles_RES;

typedef struct {
    _VideoSourceModeList* VideoSourceModes;
} trt_GetVideoSourceModes_RES;

typedef struct {
    uint8_t Reboot;
} trt_SetVideoSourceMode_RES;

typedef struct {
    _VideoSourceConfigurationList* Configurations;
} trt_GetVideoSourceConfigurations_RES;

typedef struct {
    _VideoEncoderConfigurationList* Configurations;
} trt_GetVideoEncoderConfigurations_RES;
typedef trt_GetVideoEncoderConfigurations_RES trt_GetCompatibleVideoEncoderConfigurations_RES;

typedef struct {
    _AudioSourceConfigurationList* Configurations;
} trt_GetAudioSourceConfigurations_RES;

typedef struct {
    _AudioEncoderConfigurationList* Configurations;
} trt_GetAudioEncoderConfigurations_RES;
typedef trt_GetAudioEncoderConfigurations_RES trt_GetCompatibleAudioEncoderConfigurations_RES;

typedef struct {
    onvif_VideoSourceConfiguration Configuration;
} trt_GetVideoSourceConfiguration_RES;

typedef struct {
    onvif_VideoEncoderConfiguration Configuration;
} trt_GetVideoEncoderConfiguration_RES;

typedef struct {
    onvif_AudioSourceConfiguration Configuration;
} trt_GetAudioSourceConfiguration_RES;

typedef struct {
    onvif_AudioEncoderConfiguration Configuration;
} trt_GetAudioEncoderConfiguration_RES;

typedef struct {
    onvif_VideoSourceConfigurationOptions Options;
} trt_GetVideoSourceConfigurationOptions_RES;

typedef struct {
    onvif_VideoEncoderConfigurationOptions Options;
} trt_GetVideoEncoderConfigurationOptions_RES;

typedef struct {
    onvif_AudioEncoderConfigurationOptions Options;
} trt_GetAudioEncoderConfigurationOptions_RES;

typedef struct {
    // Check Uri for an empty string as well as the parser's return value: an address of unsuitable
    // length is dropped while the call still returns 1.
    onvif_MediaUri MediaUri;
} trt_GetStreamUri_RES;
typedef trt_GetStreamUri_RES trt_GetSnapshotUri_RES;

typedef struct {
    // The per-codec counts are optional in the ONVIF reply, while TotalNumber is required. In a
    // zeroed record a count of 0 alone does not tell "none" from "not reported", which is what the
    // flags are for.
    uint32_t JPEGFlag : 1;
    uint32_t H264Flag : 1;
    uint32_t MPEG4Flag : 1;
    uint32_t Reserved : 29;
    int32_t TotalNumber;
    int32_t JPEG;
    int32_t H264;
    int32_t MPEG4;
} trt_GetGuaranteedNumberOfVideoEncoderInstances_RES;

typedef struct {
    _AudioOutputList* AudioOutputs;
} trt_GetAudioOutputs_RES;

typedef struct {
    _AudioOutputConfigurationList* Configurations;
} trt_GetAudioOutputConfigurations_RES;

typedef struct {
    onvif_AudioOutputConfiguration Configuration;
} trt_GetAudioOutputConfiguration_RES;

typedef struct {
    onvif_AudioOutputConfigurationOptions Options;
} trt_GetAudioOutputConfigurationOptions_RES;

typedef struct {
    _AudioDecoderConfigurationList* Configurations;
} trt_GetAudioDecoderConfigurations_RES;

typedef struct {
    onvif_AudioDecoderConfiguration Configuration;
} trt_GetAudioDecoderConfiguration_RES;

typedef struct {
    onvif_AudioDecoderConfigurationOptions Options;
} trt_GetAudioDecoderConfigurationOptions_RES;

typedef struct {
    _OSDConfigurationList* OSDs;
} trt_GetOSDs_RES;

typedef struct {
    onvif_OSDConfiguration OSD;
} trt_GetOSD_RES;

typedef struct {
    onvif_OSDOptions OSDOptions;
} trt_GetOSDOptions_RES;

typedef struct {
    // The same size as OSDToken in trt_OSDToken_REQ, so the token of a new OSD can be copied into
    // a later GetOSD or DeleteOSD request without being cut.
    char OSDToken[100];
} trt_CreateOSD_RES;

typedef struct {
    _VideoAnalyticsConfigurationList* Configurations;
} trt_GetVideoAnalyticsConfigurations_RES;
typedef trt_GetVideoAnalyticsConfigurations_RES trt_GetCompatibleVideoAnalyticsConfigurations_RES;

// The module and rule lists of the configuration belong to the caller.
typedef struct {
    // Moving this into trt_SetVideoAnalyticsConfiguration_REQ by assignment hands over the same
    // list nodes, so they must stay alive until the request has been built.
    onvif_VideoAnalyticsConfiguration Configuration;
} trt_GetVideoAnalyticsConfiguration_RES;

typedef struct {
    _MetadataConfigurationList* Configurations;
} trt_GetMetadataConfigurations_RES;
typedef trt_GetMetadataConfigurations_RES trt_GetCompatibleMetadataConfigurations_RES;

// The module list of the configuration belongs to the caller.
typedef struct {
    onvif_MetadataConfiguration Configuration;
} trt_GetMetadataConfiguration_RES;

typedef struct {
    onvif_MetadataConfigurationOptions Options;
} trt_GetMetadataConfigurationOptions_RES;
