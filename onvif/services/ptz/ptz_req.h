// Request records of the PTZ service operations (ptz_<Op>_REQ).
#pragma once

#include "onvif/model/onvif_media_types.h"
#include "onvif/core/onvif_op_reqs.h" // ptz_ContinuousMove_REQ
#include "onvif/model/onvif_ptz_types.h"
#include "onvif/model/onvif_types.h"

#include <cstdint>

// Single-token requests: the record is the token itself.
typedef struct {
    // Room for 99 characters and the terminating zero; the other token fields here have the same
    // size.
    char NodeToken[100];
} ptz_GetNode_REQ;

typedef struct {
    char ProfileToken[100];
} ptz_GetPresets_REQ;
// These are aliases and not new types: a field added to ptz_GetPresets_REQ would appear in all of
// them, and functions cannot be overloaded on them.
typedef ptz_GetPresets_REQ ptz_SetHomePosition_REQ;
typedef ptz_GetPresets_REQ ptz_GetStatus_REQ;
typedef ptz_GetPresets_REQ ptz_GetPresetTours_REQ;
typedef ptz_GetPresets_REQ ptz_CreatePresetTour_REQ;

typedef struct {
    char PTZConfigurationToken[100];
} ptz_GetConfiguration_REQ;

typedef struct {
    char ConfigurationToken[100];
} ptz_GetConfigurationOptions_REQ;

// Token and name are both optional and flagged separately, so an empty string need not double as
// "not given". The token of the stored preset comes back in ptz_SetPreset_RES.
typedef struct {
    uint32_t PresetTokenFlag : 1;
    uint32_t PresetNameFlag : 1;
    // Pads the flags to a full 32-bit word (1 + 1 + 30); a new flag takes its bit from here.
    uint32_t Reserved : 30;
    char ProfileToken[100];
    char PresetToken[100];
    char PresetName[100];
} ptz_SetPreset_REQ;

typedef struct {
    char ProfileToken[100];
    char PresetToken[100];
} ptz_RemovePreset_REQ;

// SpeedFlag tells whether Speed holds a value, so that a speed of zero differs from no speed at
// all.
typedef struct {
    uint32_t SpeedFlag : 1;
    uint32_t Reserved : 31;
    char ProfileToken[100];
    char PresetToken[100];
    onvif_PTZSpeed Speed;
} ptz_GotoPreset_REQ;

typedef struct {
    uint32_t SpeedFlag : 1;
    uint32_t Reserved : 31;
    char ProfileToken[100];
    onvif_PTZSpeed Speed;
} ptz_GotoHomePosition_REQ;

// Laid out like ptz_AbsoluteMove_REQ, but the vector is an offset from the current position. The
// distinct types and member names keep one from being passed as the other.
typedef struct {
    uint32_t SpeedFlag : 1;
    uint32_t Reserved : 31;
    char ProfileToken[100];
    onvif_PTZVector Translation;
    onvif_PTZSpeed Speed;
} ptz_RelativeMove_REQ;

typedef struct {
    uint32_t SpeedFlag : 1;
    uint32_t Reserved : 31;
    char ProfileToken[100];
    onvif_PTZVector Position;
    onvif_PTZSpeed Speed;
} ptz_AbsoluteMove_REQ;

// Each axis has a flag and a value: the flag says that the axis is mentioned, the value whether it
// should stop. An axis left out is thus different from one set to 0.
typedef struct {
    uint32_t PanTiltFlag : 1;
    uint32_t ZoomFlag : 1;
    uint32_t Reserved : 30;
    char ProfileToken[100];
    uint8_t PanTilt;
    uint8_t Zoom;
} ptz_Stop_REQ;

// Holds the whole configuration, not a set of changes. ForcePersistence has no flag, so its 0
// cannot be told from "not set".
typedef struct {
    onvif_PTZConfiguration PTZConfiguration;
    uint8_t ForcePersistence;
} ptz_SetConfiguration_REQ;

// Also the request of GetPresetTourOptions and RemovePresetTour.
typedef struct {
    char ProfileToken[100];
    char PresetTourToken[100];
} ptz_GetPresetTour_REQ;
typedef ptz_GetPresetTour_REQ ptz_GetPresetTourOptions_REQ;
typedef ptz_GetPresetTour_REQ ptz_RemovePresetTour_REQ;

// The tour's TourSpot list stays the caller's; the builder only reads it.
typedef struct {
    char ProfileToken[100];
    onvif_PresetTour PresetTour;
} ptz_ModifyPresetTour_REQ;

typedef struct {
    char ProfileToken[100];
    char PresetTourToken[100];
    onvif_PTZPresetTourOperation Operation;
} ptz_OperatePresetTour_REQ;

typedef struct {
    char ProfileToken[100];
    // Much larger than a token because it holds a free command text; the reply text in
    // ptz_SendAuxiliaryCommand_RES has the same size.
    char AuxiliaryData[1024];
} ptz_SendAuxiliaryCommand_REQ;

// Height and width of the area are flagged one by one, so either can be given without the other.
// Target has no flag and must be filled.
typedef struct {
    uint32_t SpeedFlag : 1;
    uint32_t AreaHeightFlag : 1;
    uint32_t AreaWidthFlag : 1;
    uint32_t Reserved : 29;
    char ProfileToken[100];
    onvif_GeoLocation Target;
    onvif_PTZSpeed Speed;
    float AreaHeight;
    float AreaWidth;
} ptz_GeoMove_REQ;
