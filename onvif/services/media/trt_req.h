// Request records of the media (ver10) service operations, filled by the caller
// and read by the body builders of trt_build.h.
#pragma once

#include "onvif/model/onvif_list.h"
#include "onvif/model/onvif_media2_types.h"
#include "onvif/model/onvif_media_types.h"
#include "onvif/model/onvif_osd_types.h"
#include "onvif/model/onvif_types.h"

#include <cstdint>

// Holds the input of the media operations as plain structs: names and tokens in 100-byte char
// arrays, configurations embedded by value, and some members paired with a one-bit flag.
// Operations that send the same data share one struct through typedefs, so a change to a shared
// struct reaches every operation aliased to it. Nothing here sets defaults, so the caller has to
// zero a record or assign its flags and strings before a builder reads it. A 100-byte array leaves
// room for 99 characters and the terminator.
typedef struct {
    // Being one bit wide, the flag keeps only the lowest bit of what is stored: 1 stays 1, but 2
    // becomes 0. Assign 0 or 1, and turn the result of a mask test into a bool first.
    uint32_t TokenFlag : 1;
    uint32_t Reserved : 31;
    char Name[100];
    char Token[100]; // the token wanted for the new profile
} trt_CreateProfile_REQ;

// Requests that are one profile token.
typedef struct {
    char ProfileToken[100];
} trt_ProfileToken_REQ;
// The names below are aliases, not distinct types: the compiler accepts a trt_DeleteProfile_REQ
// where a trt_GetProfile_REQ is meant, and functions cannot be overloaded on them. An operation
// that needs a further field must get its own struct, or the field appears in the others too.
typedef trt_ProfileToken_REQ trt_GetProfile_REQ;
typedef trt_ProfileToken_REQ trt_RemoveVideoEncoderConfiguration_REQ;
typedef trt_ProfileToken_REQ trt_RemoveVideoSourceConfiguration_REQ;
typedef trt_ProfileToken_REQ trt_RemoveAudioEncoderConfiguration_REQ;
typedef trt_ProfileToken_REQ trt_RemoveAudioSourceConfiguration_REQ;
typedef trt_ProfileToken_REQ trt_RemovePTZConfiguration_REQ;
typedef trt_ProfileToken_REQ trt_DeleteProfile_REQ;
typedef trt_ProfileToken_REQ trt_SetSynchronizationPoint_REQ;
typedef trt_ProfileToken_REQ trt_GetSnapshotUri_REQ;
typedef trt_ProfileToken_REQ trt_GetCompatibleVideoEncoderConfigurations_REQ;
typedef trt_ProfileToken_REQ trt_GetCompatibleAudioEncoderConfigurations_REQ;
typedef trt_ProfileToken_REQ trt_RemoveAudioOutputConfiguration_REQ;
typedef trt_ProfileToken_REQ trt_RemoveAudioDecoderConfiguration_REQ;
typedef trt_ProfileToken_REQ trt_RemoveVideoAnalyticsConfiguration_REQ;
typedef trt_ProfileToken_REQ trt_RemoveMetadataConfiguration_REQ;
typedef trt_ProfileToken_REQ trt_GetCompatibleVideoAnalyticsConfigurations_REQ;
typedef trt_ProfileToken_REQ trt_GetCompatibleMetadataConfigurations_REQ;

// Requests that add one configuration to a profile.
typedef struct {
    // Both tokens are char arrays of the same size, so filling them the wrong way round still
    // compiles.
    char ProfileToken[100];
    char ConfigurationToken[100];
} trt_AddConfiguration_REQ;
typedef trt_AddConfiguration_REQ trt_AddVideoEncoderConfiguration_REQ;
typedef trt_AddConfiguration_REQ trt_AddVideoSourceConfiguration_REQ;
typedef trt_AddConfiguration_REQ trt_AddAudioEncoderConfiguration_REQ;
typedef trt_AddConfiguration_REQ trt_AddAudioSourceConfiguration_REQ;
typedef trt_AddConfiguration_REQ trt_AddPTZConfiguration_REQ;
typedef trt_AddConfiguration_REQ trt_AddAudioOutputConfiguration_REQ;
typedef trt_AddConfiguration_REQ trt_AddAudioDecoderConfiguration_REQ;
typedef trt_AddConfiguration_REQ trt_AddVideoAnalyticsConfiguration_REQ;
typedef trt_AddConfiguration_REQ trt_AddMetadataConfiguration_REQ;

// Requests that are one configuration token.
typedef struct {
    char ConfigurationToken[100];
} trt_ConfigurationToken_REQ;
typedef trt_ConfigurationToken_REQ trt_GetVideoSourceConfiguration_REQ;
typedef trt_ConfigurationToken_REQ trt_GetVideoEncoderConfiguration_REQ;
typedef trt_ConfigurationToken_REQ trt_GetAudioSourceConfiguration_REQ;
typedef trt_ConfigurationToken_REQ trt_GetAudioEncoderConfiguration_REQ;
typedef trt_ConfigurationToken_REQ trt_GetGuaranteedNumberOfVideoEncoderInstances_REQ;
typedef trt_ConfigurationToken_REQ trt_GetAudioOutputConfiguration_REQ;
typedef trt_ConfigurationToken_REQ trt_GetAudioDecoderConfiguration_REQ;
typedef trt_ConfigurationToken_REQ trt_GetOSDOptions_REQ;
typedef trt_ConfigurationToken_REQ trt_GetVideoAnalyticsConfiguration_REQ;
typedef trt_ConfigurationToken_REQ trt_GetMetadataConfiguration_REQ;

// Options of the video and audio source and encoder configurations.
typedef struct {
    uint32_t ProfileTokenFlag : 1;
    uint32_t ConfigurationTokenFlag : 1;
    uint32_t Reserved : 30;
    char ProfileToken[100];
    char ConfigurationToken[100];
} trt_GetConfigurationOptions_REQ;
typedef trt_GetConfigurationOptions_REQ trt_GetVideoSourceConfigurationOptions_REQ;
typedef trt_GetConfigurationOptions_REQ trt_GetVideoEncoderConfigurationOptions_REQ;
typedef trt_GetConfigurationOptions_REQ trt_GetAudioSourceConfigurationOptions_REQ;
typedef trt_GetConfigurationOptions_REQ trt_GetAudioEncoderConfigurationOptions_REQ;

// Options of the audio output, audio decoder and metadata configurations (the
// bits are in the other order).
typedef struct {
    uint32_t ConfigurationTokenFlag : 1;
    uint32_t ProfileTokenFlag : 1;
    uint32_t Reserved : 30;
    // The arrays swap places along with the bits: ConfigurationToken sits at the offset where
    // trt_GetConfigurationOptions_REQ has ProfileToken. A cast or memcpy between the two records
    // would therefore exchange the tokens, so copy them member by member.
    char ConfigurationToken[100];
    char ProfileToken[100];
} trt_GetOtherConfigurationOptions_REQ;
typedef trt_GetOtherConfigurationOptions_REQ trt_GetAudioOutputConfigurationOptions_REQ;
typedef trt_GetOtherConfigurationOptions_REQ trt_GetAudioDecoderConfigurationOptions_REQ;
typedef trt_GetOtherConfigurationOptions_REQ trt_GetMetadataConfigurationOptions_REQ;

typedef struct {
    // Has the same type as Configuration in trt_GetVideoSourceConfiguration_RES, so a fetched
    // configuration can be assigned here, edited and sent back. The other Set records below pair
    // with their Get replies in the same way.
    onvif_VideoSourceConfiguration Configuration;
    uint8_t ForcePersistence;
} trt_SetVideoSourceConfiguration_REQ;

typedef struct {
    onvif_VideoEncoderConfiguration Configuration;
    uint8_t ForcePersistence;
} trt_SetVideoEncoderConfiguration_REQ;

typedef struct {
    onvif_AudioSourceConfiguration Configuration;
    uint8_t ForcePersistence;
} trt_SetAudioSourceConfiguration_REQ;

typedef struct {
    onvif_AudioEncoderConfiguration Configuration;
    uint8_t ForcePersistence;
} trt_SetAudioEncoderConfiguration_REQ;

typedef struct {
    onvif_AudioOutputConfiguration Configuration;
    uint8_t ForcePersistence;
} trt_SetAudioOutputConfiguration_REQ;

typedef struct {
    onvif_AudioDecoderConfiguration Configuration;
    uint8_t ForcePersistence;
} trt_SetAudioDecoderConfiguration_REQ;

typedef struct {
    // Assigning this member copies list pointers, not nodes: source and copy then share the module
    // and rule lists, which may be freed through only one of them.
    onvif_VideoAnalyticsConfiguration Configuration;
    uint8_t ForcePersistence;
} trt_SetVideoAnalyticsConfiguration_REQ;

typedef struct {
    onvif_MetadataConfiguration Configuration;
    uint8_t ForcePersistence;
} trt_SetMetadataConfiguration_REQ;

typedef struct {
    char ProfileToken[100];
    onvif_StreamSetup StreamSetup;
} trt_GetStreamUri_REQ;

typedef struct {
    char VideoSourceToken[100];
} trt_GetVideoSourceModes_REQ;

typedef struct {
    char VideoSourceToken[100];
    char VideoSourceModeToken[100];
} trt_SetVideoSourceMode_REQ;

typedef struct {
    uint32_t ConfigurationTokenFlag : 1;
    uint32_t Reserved : 31;
    char ConfigurationToken[100];
} trt_GetOSDs_REQ;

typedef struct {
    char OSDToken[100];
} trt_OSDToken_REQ;
typedef trt_OSDToken_REQ trt_GetOSD_REQ;
typedef trt_OSDToken_REQ trt_DeleteOSD_REQ;

// For CreateOSD the caller also chooses the token sent in the OSD element.
typedef struct {
    // Matches the OSD member of trt_GetOSD_RES, so a fetched OSD can be changed and passed to
    // SetOSD by plain assignment.
    onvif_OSDConfiguration OSD;
} trt_OSD_REQ;
typedef trt_OSD_REQ trt_SetOSD_REQ;
typedef trt_OSD_REQ trt_CreateOSD_REQ;
