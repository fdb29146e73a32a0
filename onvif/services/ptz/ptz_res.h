// Reply records of the PTZ service operations (ptz_<Op>_RES) and the records
// only PTZ replies carry: status, configuration options and preset tour options.
#pragma once

#include "onvif/model/onvif_caps.h"
#include "onvif/model/onvif_list.h"
#include "onvif/model/onvif_media_types.h"
#include "onvif/model/onvif_ptz_types.h"
#include "onvif/model/onvif_types.h"

#include <cstdint>
#include <ctime>

// Holds what the PTZ reply parsers extract, from small shared records up to one record per
// operation. Optional members are paired with a Flag bit in a leading 32-bit word, and a value
// counts only when its bit is set; members without one read as zero when absent, provided the
// record was zeroed before parsing. Replies with several items hold just a list head, while single
// replies embed their record by value. The option records nest, so a duration range or coordinate
// space has the same form wherever it appears.
typedef struct {
    int32_t Min; // seconds
    int32_t Max; // seconds
} onvif_DurationRange;

// The two enum values mean something only under their flags, since a zeroed enum would otherwise
// pass for a reported state.
typedef struct {
    uint32_t PanTiltFlag : 1;
    uint32_t ZoomFlag : 1;
    uint32_t Reserved : 30;
    onvif_MoveStatus PanTilt;
    onvif_MoveStatus Zoom;
} onvif_PTZMoveStatus;

typedef struct {
    uint32_t PositionFlag : 1;
    uint32_t MoveStatusFlag : 1;
    uint32_t ErrorFlag : 1;
    uint32_t Reserved : 29;
    onvif_PTZVector Position;
    onvif_PTZMoveStatus MoveStatus;
    // Filled only from a non-empty message and cut to this size; ErrorFlag tells whether there is
    // one.
    char Error[100];
    // Carries no flag: 0 is what remains when the device sent no time.
    time_t UtcTime;
} onvif_PTZStatus;

// Supported control directions as one flags word.
typedef struct {
    uint32_t EFlip_OFF : 1;
    uint32_t EFlip_ON : 1;
    uint32_t EFlip_Extended : 1;
    uint32_t Reverse_OFF : 1;
    uint32_t Reverse_ON : 1;
    uint32_t Reverse_AUTO : 1;
    uint32_t Reverse_Extended : 1;
    // Seven choices plus 25 spare bits make up the 32-bit word.
    uint32_t Reserved : 25;
} onvif_PTControlDirectionOptions;

// Only the control directions are optional as a block; Spaces flags each of its members itself,
// and PTZTimeout is in seconds.
typedef struct {
    uint32_t PTControlDirectionFlag : 1;
    uint32_t Reserved : 31;
    onvif_PTZSpaces Spaces;
    onvif_DurationRange PTZTimeout;
    onvif_PTControlDirectionOptions PTControlDirection;
} onvif_PTZConfigurationOptions;

// The first two flags guard the ranges below, whereas the Direction bits are the data themselves:
// one bit for each direction the device accepts.
typedef struct {
    uint32_t RecurringTimeFlag : 1;
    uint32_t RecurringDurationFlag : 1;
    uint32_t Direction_Forward : 1;
    uint32_t Direction_Backward : 1;
    uint32_t Direction_Extended : 1;
    uint32_t Reserved : 27;
    onvif_IntRange RecurringTime;
    onvif_DurationRange RecurringDuration;
} onvif_PTZPresetTourStartingConditionOptions;

typedef struct {
    uint32_t HomeFlag : 1;
    uint32_t PanTiltPositionSpaceFlag : 1;
    uint32_t ZoomPositionSpaceFlag : 1;
    uint32_t Reserved : 29;
    // Number of rows in use below, 0 to 100; rows from this index on hold nothing from the reply.
    uint32_t sizePresetToken;
    // 100 tokens of 100 bytes are stored inline, 10,000 bytes in all. Every record that embeds
    // this one grows with it, up to ptz_GetPresetTourOptions_RES, which matters when one is placed
    // on the stack.
    char PresetToken[100][100];
    uint8_t Home;
    onvif_Space2DDescription PanTiltPositionSpace;
    onvif_Space1DDescription ZoomPositionSpace;
} onvif_PTZPresetTourPresetDetailOptions;

typedef struct {
    onvif_PTZPresetTourPresetDetailOptions PresetDetail;
    onvif_DurationRange StayTime;
} onvif_PTZPresetTourSpotOptions;

typedef struct {
    uint8_t AutoStart;
    onvif_PTZPresetTourStartingConditionOptions StartingCondition;
    onvif_PTZPresetTourSpotOptions TourSpot;
} onvif_PTZPresetTourOptions;

// An alias, so the capabilities parser fills the reply directly and its support member doubles as
// the operation's result.
typedef onvif_PTZCapabilities ptz_GetServiceCapabilities_RES;

typedef struct {
    // Head of the list the parser appends to; it must be null or a valid list before parsing.
    _PTZNodeList* PTZNode;
} ptz_GetNodes_RES;

typedef struct {
    onvif_PTZNode PTZNode;
} ptz_GetNode_RES;

// Appended to by the parser: a reused list keeps its old presets first.
typedef struct {
    _PTZPresetList* PTZPresets;
} ptz_GetPresets_RES;

typedef struct {
    char PresetToken[100];
} ptz_SetPreset_RES;

typedef struct {
    onvif_PTZStatus PTZStatus;
} ptz_GetStatus_RES;

typedef struct {
    _PTZConfigurationList* PTZConfiguration;
} ptz_GetConfigurations_RES;

typedef struct {
    onvif_PTZConfiguration PTZConfiguration;
} ptz_GetConfiguration_RES;

typedef struct {
    onvif_PTZConfigurationOptions PTZConfigurationOptions;
} ptz_GetConfigurationOptions_RES;

typedef struct {
    _PresetTourList* PresetTour;
} ptz_GetPresetTours_RES;

typedef struct {
    onvif_PresetTour PresetTour;
} ptz_GetPresetTour_RES;

typedef struct {
    onvif_PTZPresetTourOptions Options;
} ptz_GetPresetTourOptions_RES;

typedef struct {
    char PresetTourToken[100];
} ptz_CreatePresetTour_RES;

// A single text, cut to 1023 characters and the terminating zero.
typedef struct {
    char AuxiliaryResponse[1024];
} ptz_SendAuxiliaryCommand_RES;
