// Reply records of the imaging service operations (img_<Op>_RES) and the
// imaging options, focus move options and focus status records.
#pragma once

#include "onvif/model/onvif_caps.h"
#include "onvif/model/onvif_list.h"
#include "onvif/model/onvif_media_types.h"
#include "onvif/model/onvif_ptz_types.h"
#include "onvif/model/onvif_types.h"

#include <cstdint>

// Holds what the imaging reply parsers extract, as plain structs with a word of bit flags in front
// of the values. A Flag bit tells whether the matching range or nested record was in the reply,
// and a mode bit tells that the camera offers that mode. A value whose bit is clear has no meaning
// and must not be read. Reserved fills the flag word up to 32 bits, so a new bit has to be taken
// from it.
typedef struct {
    uint32_t Mode_ON : 1;
    uint32_t Mode_OFF : 1;
    uint32_t LevelFlag : 1;
    uint32_t Reserved : 29;
    onvif_FloatRange Level;
} onvif_BacklightCompensationOptions;

// Thirteen flags and 19 reserved bits make up the 32-bit word. The limits on what may be set
// automatically, such as MinGain, are ranges of their own, separate from the range of the fixed
// Gain.
typedef struct {
    uint32_t Mode_AUTO : 1;
    uint32_t Mode_MANUAL : 1;
    uint32_t Priority_LowNoise : 1;
    uint32_t Priority_FrameRate : 1;
    uint32_t MinExposureTimeFlag : 1;
    uint32_t MaxExposureTimeFlag : 1;
    uint32_t MinGainFlag : 1;
    uint32_t MaxGainFlag : 1;
    uint32_t MinIrisFlag : 1;
    uint32_t MaxIrisFlag : 1;
    uint32_t ExposureTimeFlag : 1;
    uint32_t GainFlag : 1;
    uint32_t IrisFlag : 1;
    uint32_t Reserved : 19;
    onvif_FloatRange MinExposureTime;
    onvif_FloatRange MaxExposureTime;
    onvif_FloatRange MinGain;
    onvif_FloatRange MaxGain;
    onvif_FloatRange MinIris;
    onvif_FloatRange MaxIris;
    onvif_FloatRange ExposureTime;
    onvif_FloatRange Gain;
    onvif_FloatRange Iris;
} onvif_ExposureOptions;

// Five flags and 27 reserved bits fill the word. Both mode bits may be set at once, since they
// list choices and not the current mode.
typedef struct {
    uint32_t AutoFocusModes_AUTO : 1;
    uint32_t AutoFocusModes_MANUAL : 1;
    uint32_t DefaultSpeedFlag : 1;
    uint32_t NearLimitFlag : 1;
    uint32_t FarLimitFlag : 1;
    uint32_t Reserved : 27;
    onvif_FloatRange DefaultSpeed;
    onvif_FloatRange NearLimit;
    onvif_FloatRange FarLimit;
} onvif_FocusOptions;

typedef struct {
    uint32_t Mode_ON : 1;
    uint32_t Mode_OFF : 1;
    uint32_t LevelFlag : 1;
    uint32_t Reserved : 29;
    onvif_FloatRange Level;
} onvif_WideDynamicRangeOptions;

typedef struct {
    uint32_t Mode_AUTO : 1;
    uint32_t Mode_MANUAL : 1;
    uint32_t YrGainFlag : 1;
    uint32_t YbGainFlag : 1;
    uint32_t Reserved : 28;
    onvif_FloatRange YrGain;
    onvif_FloatRange YbGain;
} onvif_WhiteBalanceOptions;

// Twelve flags and 20 reserved bits fill the word. For the nested option records the flag here
// covers the element as a whole, and their own flags cover its parts.
typedef struct {
    uint32_t IrCutFilterMode_ON : 1;
    uint32_t IrCutFilterMode_OFF : 1;
    uint32_t IrCutFilterMode_AUTO : 1;
    uint32_t BacklightCompensationFlag : 1;
    uint32_t BrightnessFlag : 1;
    uint32_t ColorSaturationFlag : 1;
    uint32_t ContrastFlag : 1;
    uint32_t ExposureFlag : 1;
    uint32_t FocusFlag : 1;
    uint32_t SharpnessFlag : 1;
    uint32_t WideDynamicRangeFlag : 1;
    uint32_t WhiteBalanceFlag : 1;
    uint32_t Reserved : 20;
    onvif_BacklightCompensationOptions BacklightCompensation;
    onvif_FloatRange Brightness;
    onvif_FloatRange ColorSaturation;
    onvif_FloatRange Contrast;
    onvif_ExposureOptions Exposure;
    onvif_FocusOptions Focus;
    onvif_FloatRange Sharpness;
    onvif_WideDynamicRangeOptions WideDynamicRange;
    onvif_WhiteBalanceOptions WhiteBalance;
} onvif_ImagingOptions;

// Only Error has a presence bit. Position and MoveStatus have none, so a zero there may be a real
// value or a missing element.
typedef struct {
    uint32_t ErrorFlag : 1;
    uint32_t Reserved : 31;
    float Position;
    onvif_MoveStatus MoveStatus;
    char Error[100];
} onvif_FocusStatus;

typedef struct {
    uint32_t FocusStatus20Flag : 1;
    uint32_t Reserved : 31;
    onvif_FocusStatus FocusStatus20;
} onvif_ImagingStatus;

// Speed is optional and flagged, whereas Position has no bit.
typedef struct {
    uint32_t SpeedFlag : 1;
    uint32_t Reserved : 31;
    onvif_FloatRange Position;
    onvif_FloatRange Speed;
} onvif_AbsoluteFocusOptions;

typedef struct {
    uint32_t SpeedFlag : 1;
    uint32_t Reserved : 31;
    onvif_FloatRange Distance;
    onvif_FloatRange Speed;
} onvif_RelativeFocusOptions20;

// Speed is the only content of a continuous move, so it has no flag here. ContinuousFlag in
// onvif_MoveOptions20 covers the whole record.
typedef struct {
    onvif_FloatRange Speed;
} onvif_ContinuousFocusOptions;

typedef struct {
    uint32_t AbsoluteFlag : 1;
    uint32_t RelativeFlag : 1;
    uint32_t ContinuousFlag : 1;
    uint32_t Reserved : 29;
    onvif_AbsoluteFocusOptions Absolute;
    onvif_RelativeFocusOptions20 Relative;
    onvif_ContinuousFocusOptions Continuous;
} onvif_MoveOptions20;

typedef onvif_ImagingCapabilities img_GetServiceCapabilities_RES;

// Not cleared by the handler: fields the reply lacks keep the caller's values.
typedef struct {
    onvif_ImagingSettings ImagingSettings;
} img_GetImagingSettings_RES;

typedef struct {
    onvif_ImagingOptions ImagingOptions;
} img_GetOptions_RES;

// An alias and not a wrapper, so the parser can write into the reply record directly.
typedef onvif_ImagingStatus img_GetStatus_RES;

typedef struct {
    onvif_MoveOptions20 MoveOptions;
} img_GetMoveOptions_RES;

typedef struct {
    // Head of a linked list, in contrast to the single preset held by value in
    // img_GetCurrentPreset_RES.
    _ImagingPresetList* Preset;
} img_GetPresets_RES;

typedef struct {
    uint32_t PresetFlag : 1;
    uint32_t Reserved : 31;
    onvif_ImagingPreset Preset;
} img_GetCurrentPreset_RES;
