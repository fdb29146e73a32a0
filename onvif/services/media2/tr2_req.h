// Request records of the media 2.0 service operations, read by the body
// builders of tr2_build.h. Single-token requests are the token itself, a
// NUL-terminated char[100].
#pragma once

#include "onvif/model/onvif_media2_types.h"
#include "onvif/model/onvif_osd_types.h"

#include <cstdint>

// The request of every configuration and options read.
typedef struct {
    uint32_t ConfigurationTokenFlag : 1;
    uint32_t ProfileTokenFlag : 1;
    uint32_t Reserved : 30;
    char ConfigurationToken[100];
    char ProfileToken[100];
} tr2_GetConfiguration;

// One configuration reference of a profile; Type as the schema spells it
// ("VideoSource", "VideoEncoder", "Metadata" ...).
typedef struct {
    uint32_t TokenFlag : 1;
    uint32_t Reserved : 31;
    char Type[32];
    char Token[100];
} onvif_ConfigurationRef;

typedef struct {
    uint32_t TokenFlag : 1;
    uint32_t Reserved : 31;
    char Token[100];
    int32_t TypeCount; // 0 to 10
    char Type[10][32];
} tr2_GetProfiles_REQ;

typedef struct {
    char Name[100];
    int32_t ConfigurationCount; // 0 to 10
    onvif_ConfigurationRef Configuration[10];
} tr2_CreateProfile_REQ;

typedef struct {
    uint32_t NameFlag : 1;
    uint32_t Reserved : 31;
    char ProfileToken[100];
    char Name[100];
    int32_t ConfigurationCount; // 0 to 10
    onvif_ConfigurationRef Configuration[10];
} tr2_AddConfiguration_REQ;

typedef struct {
    char ProfileToken[100];
    int32_t ConfigurationCount; // 0 to 10
    onvif_ConfigurationRef Configuration[10];
} tr2_RemoveConfiguration_REQ;

typedef struct {
    char Protocol[32]; // "RtspUnicast", "RtspsUnicast" ...
    char ProfileToken[100];
} tr2_GetStreamUri_REQ;

typedef struct {
    uint32_t OSDTokenFlag : 1;
    uint32_t ConfigurationTokenFlag : 1;
    uint32_t Reserved : 30;
    char OSDToken[100];
    char ConfigurationToken[100];
} tr2_GetOSDs_REQ;

typedef struct {
    uint32_t TokenFlag : 1;
    uint32_t ConfigurationTokenFlag : 1;
    uint32_t Reserved : 30;
    char Token[100];
    char ConfigurationToken[100];
} tr2_GetMasks_REQ;

typedef struct {
    char VideoSourceToken[100];
    char VideoSourceModeToken[100];
} tr2_SetVideoSourceMode_REQ;
