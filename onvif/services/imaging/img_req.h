// Request records of the imaging service operations (img_<Op>_REQ) and the
// focus move record.
#pragma once

#include "onvif/model/onvif_media_types.h"

#include <cstdint>

// Holds the arguments of the imaging operations as plain structs that a caller fills before the
// body builders read them. In the focus move record the top three bits say which of the nested
// moves are present, and each SpeedFlag says whether that move's optional speed is.
typedef struct {
    uint32_t AbsoluteFlag : 1;
    uint32_t RelativeFlag : 1;
    uint32_t ContinuousFlag : 1;
    uint32_t Reserved : 29;
    struct {
        uint32_t SpeedFlag : 1;
        uint32_t Reserved : 31;
        float Position;
        float Speed;
    } Absolute;
    struct {
        uint32_t SpeedFlag : 1;
        uint32_t Reserved : 31;
        float Distance;
        float Speed;
    } Relative;
    struct {
        float Speed;
    } Continuous;
} onvif_FocusMove;

typedef struct {
    char VideoSourceToken[100];
} img_GetImagingSettings_REQ;
// These six names are one struct, so a field added for one operation appears in the requests of
// the others too.
typedef img_GetImagingSettings_REQ img_GetOptions_REQ;
typedef img_GetImagingSettings_REQ img_Stop_REQ;
typedef img_GetImagingSettings_REQ img_GetStatus_REQ;
typedef img_GetImagingSettings_REQ img_GetMoveOptions_REQ;
typedef img_GetImagingSettings_REQ img_GetPresets_REQ;
typedef img_GetImagingSettings_REQ img_GetCurrentPreset_REQ;

typedef struct {
    // Separate from the value below, so that a ForcePersistence of 0 can be told from one that was
    // not given.
    uint32_t ForcePersistenceFlag : 1;
    uint32_t Reserved : 31;
    char VideoSourceToken[100];
    uint8_t ForcePersistence;
    onvif_ImagingSettings ImagingSettings;
} img_SetImagingSettings_REQ;

typedef struct {
    char VideoSourceToken[100];
    onvif_FocusMove Focus;
} img_Move_REQ;

typedef struct {
    char VideoSourceToken[100];
    char PresetToken[100];
} img_SetCurrentPreset_REQ;
