// PTZ node records: coordinate spaces, preset tour support and the node itself.
#pragma once

#include "onvif/model/onvif_types.h"

#include <cstdint>

// Holds the PTZ data as plain records that contain one another by value: coordinate spaces inside
// a node, and spots, status and starting condition inside a preset tour. Readers should test a
// member's presence bit before using it, because the storage is there either way. The one link to
// outside memory is the TourSpot list of a preset tour; the other records can be copied whole.
typedef struct {
    onvif_FloatRange XRange;
    onvif_FloatRange YRange;
} onvif_Space2DDescription;

typedef struct {
    onvif_FloatRange XRange;
} onvif_Space1DDescription;

// Eight presence bits, one per space below and in the same order; Reserved fills the word to 32
// bits. Pan/tilt position, translation and velocity spaces have two axes, while zoom and both
// speed spaces have one range.
typedef struct {
    uint32_t AbsolutePanTiltPositionSpaceFlag : 1;
    uint32_t AbsoluteZoomPositionSpaceFlag : 1;
    uint32_t RelativePanTiltTranslationSpaceFlag : 1;
    uint32_t RelativeZoomTranslationSpaceFlag : 1;
    uint32_t ContinuousPanTiltVelocitySpaceFlag : 1;
    uint32_t ContinuousZoomVelocitySpaceFlag : 1;
    uint32_t PanTiltSpeedSpaceFlag : 1;
    uint32_t ZoomSpeedSpaceFlag : 1;
    uint32_t Reserved : 24;
    onvif_Space2DDescription AbsolutePanTiltPositionSpace;
    onvif_Space1DDescription AbsoluteZoomPositionSpace;
    onvif_Space2DDescription RelativePanTiltTranslationSpace;
    onvif_Space1DDescription RelativeZoomTranslationSpace;
    onvif_Space2DDescription ContinuousPanTiltVelocitySpace;
    onvif_Space1DDescription ContinuousZoomVelocitySpace;
    onvif_Space1DDescription PanTiltSpeedSpace;
    onvif_Space1DDescription ZoomSpeedSpace;
} onvif_PTZSpaces;

// These four operation bits are the data themselves; no member stands behind them as with a
// presence bit.
typedef struct {
    uint32_t PTZPresetTourOperation_Start : 1;
    uint32_t PTZPresetTourOperation_Stop : 1;
    uint32_t PTZPresetTourOperation_Pause : 1;
    uint32_t PTZPresetTourOperation_Extended : 1;
    uint32_t Reserved : 28;
    int32_t MaximumNumberOfPresetTours;
} onvif_PTZPresetTourSupported;

typedef struct {
    // The nested record counts only when this bit is set, and the whole extension only when
    // ExtensionFlag is set in the node.
    uint32_t SupportedPresetTourFlag : 1;
    uint32_t Reserved : 31;
    onvif_PTZPresetTourSupported SupportedPresetTour;
} onvif_PTZNodeExtension;

typedef struct {
    uint32_t NameFlag : 1;
    uint32_t ExtensionFlag : 1;
    uint32_t Reserved : 30;
    char token[100];
    char Name[100];
    onvif_PTZSpaces SupportedPTZSpaces;
    int32_t MaximumNumberOfPresets;
    // This byte, FixedHomePosition and GeoMove have no presence bit, so a 0 does not tell "false"
    // from "not given".
    uint8_t HomeSupported;
    onvif_PTZNodeExtension Extension;
    uint8_t FixedHomePosition;
    uint8_t GeoMove;
    // Number of rows in use below; it must not exceed 10, and each row holds 63 characters and a
    // terminator.
    uint32_t sizeAuxiliaryCommands;
    char AuxiliaryCommands[10][64];
} onvif_PTZNode;

// An incomplete type is enough here, since onvif_PresetTour holds only a pointer to it.
struct _PTZPresetTourSpotList;

typedef struct {
    uint32_t PTZPositionFlag : 1;
    uint32_t Reserved : 31;
    char Name[100];
    char token[100];
    onvif_PTZVector PTZPosition;
} onvif_PTZPreset;

// The preset a tour spot goes to.
typedef struct {
    // Each way of naming the target has its own bit and storage; this is no union, so the type
    // itself does not stop two from being set.
    uint32_t PresetTokenFlag : 1;
    // Tells whether Home was given at all; its value is in the Home byte, so a given false differs
    // from an absent one.
    uint32_t HomeFlag : 1;
    uint32_t PTZPositionFlag : 1;
    uint32_t Reserved : 29;
    char PresetToken[100];
    uint8_t Home;
    onvif_PTZVector PTZPosition;
} onvif_PTZPresetTourPresetDetail;

// One stop of a preset tour.
typedef struct {
    uint32_t SpeedFlag : 1;
    uint32_t StayTimeFlag : 1;
    uint32_t Reserved : 30;
    onvif_PTZPresetTourPresetDetail PresetDetail;
    onvif_PTZSpeed Speed;
    int32_t StayTime; // seconds
} onvif_PTZPresetTourSpot;

typedef struct {
    uint32_t CurrentTourSpotFlag : 1;
    uint32_t Reserved : 31;
    onvif_PTZPresetTourState State;
    // A full copy of the spot, not a pointer into the tour's list, so it stays valid when that
    // list changes or is freed.
    onvif_PTZPresetTourSpot CurrentTourSpot;
} onvif_PTZPresetTourStatus;

// Each of the four conditions is optional on its own, so a 0 in a member means something only when
// its bit is set.
typedef struct {
    uint32_t RecurringTimeFlag : 1;
    uint32_t RecurringDurationFlag : 1;
    uint32_t DirectionFlag : 1;
    uint32_t RandomPresetOrderFlag : 1;
    uint32_t Reserved : 28;
    int32_t RecurringTime;
    int32_t RecurringDuration; // seconds
    onvif_PTZPresetTourDirection Direction;
    uint8_t RandomPresetOrder;
} onvif_PTZPresetTourStartingCondition;

// A preset tour; it owns its TourSpot list (in tour order).
typedef struct {
    char Name[100];
    char token[100];
    uint8_t AutoStart;
    onvif_PTZPresetTourStatus Status;
    onvif_PTZPresetTourStartingCondition StartingCondition;
    // A plain struct copy shares this pointer, so only one of the copies may release the list.
    struct _PTZPresetTourSpotList* TourSpot;
} onvif_PresetTour;

// An imaging preset.
typedef struct {
    char Name[100];
    char token[100];
    char type[64];
} onvif_ImagingPreset;
