// Media configuration records: sources, source and encoder configurations,
// multicast, imaging settings, PTZ configuration, metadata configuration and the
// analytics item records they embed.
#pragma once

#include "onvif/model/onvif_types.h"

#include <cstdint>

// onvif_list.h includes this header and builds its nodes around these records, so including it
// here would be circular. Pointers need only the struct tags, which must stay equal to those its
// VX_LIST_NODE macro forms: SimpleItem gives _SimpleItemList.
struct _SimpleItemList;
struct _ElementItemList;
struct _ConfigList;

// Holds an origin and a size, unlike onvif_Rectangle, which holds four edges: x 10 with width 100
// ends at 110.
typedef struct {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
} onvif_IntRectangle;

// The edges are stored as bottom, top, right, left, so an initialiser without member names must
// follow that order.
typedef struct {
    float bottom;
    float top;
    float right;
    float left;
} onvif_Rectangle;

// Inside ResolutionsAvailable a zero width and height marks an unused entry.
typedef struct {
    int32_t Width;
    int32_t Height;
} onvif_VideoResolution;

typedef struct {
    uint32_t DegreeFlag : 1;
    uint32_t Reserved : 31;
    onvif_RotateMode Mode;
    int32_t Degree;
} onvif_Rotate;

// A rotation angle is reached through three flags: ExtensionFlag in the source configuration,
// RotateFlag here, then DegreeFlag in Rotate. Setting Degree alone leaves it marked as not given.
typedef struct {
    uint32_t RotateFlag : 1;
    uint32_t Reserved : 31;
    onvif_Rotate Rotate;
} onvif_VideoSourceConfigurationExtension;

// The address is text; a dotted IPv4 address needs at most 15 characters and the terminator. The
// media 2.0 encoder records cover this struct with MulticastFlag, but the media 1.0 encoder and
// metadata records have no such bit, so there an empty address is the sign that nothing was filled
// in.
typedef struct {
    char IPv4Address[32];
    int32_t Port;
    int32_t TTL;
    uint8_t AutoStart;
} onvif_MulticastConfiguration;

typedef struct {
    onvif_FloatRange XRange;
    onvif_FloatRange YRange;
} onvif_PanTiltLimits;

// Zoom has a single axis, so its range is kept in XRange and there is no YRange.
typedef struct {
    onvif_FloatRange XRange;
} onvif_ZoomLimits;

// The frame rate is a whole number here, so moving a media 2.0 limit of 12.5 into it loses the
// fraction.
typedef struct {
    uint32_t ConstantBitRateFlag : 1;
    uint32_t Reserved : 31;
    int32_t FrameRateLimit;
    int32_t EncodingInterval;
    int32_t BitrateLimit;
    uint8_t ConstantBitRate;
} onvif_VideoRateControl;

// GovLength sits in each codec's own struct in media 1.0; onvif_VideoEncoder2Configuration has one
// for all encodings.
typedef struct {
    int32_t GovLength;
    onvif_H264Profile H264Profile;
} onvif_H264Configuration;

typedef struct {
    int32_t GovLength;
    onvif_Mpeg4Profile Mpeg4Profile;
} onvif_Mpeg4Configuration;

// The metadata events filter.
typedef struct {
    char Dialect[1024];
    char TopicExpression[256];
} onvif_EventSubscription;

// The metadata PTZ status filter; both bits hold boolean values.
typedef struct {
    // Whether a filter was given at all is told by PTZStatusFlag in onvif_MetadataConfiguration.
    // With that flag set and both bits clear, the filter is present and asks for neither.
    uint32_t Status : 1;
    uint32_t Position : 1;
    uint32_t Reserved : 30;
} onvif_PTZFilter;

// Imaging

typedef struct {
    uint32_t LevelFlag : 1;
    uint32_t Reserved : 31;
    onvif_BacklightCompensationMode Mode;
    float Level;
} onvif_BacklightCompensation;

// Each limit and each fixed value has its own flag, so a minimum can be given without its maximum,
// and 0 stays usable as a real value. Mode has no flag and counts as given whenever the whole
// struct does.
typedef struct {
    uint32_t PriorityFlag : 1;
    uint32_t WindowFlag : 1;
    uint32_t MinExposureTimeFlag : 1;
    uint32_t MaxExposureTimeFlag : 1;
    uint32_t MinGainFlag : 1;
    uint32_t MaxGainFlag : 1;
    uint32_t MinIrisFlag : 1;
    uint32_t MaxIrisFlag : 1;
    uint32_t ExposureTimeFlag : 1;
    uint32_t GainFlag : 1;
    uint32_t IrisFlag : 1;
    uint32_t Reserved : 21;
    onvif_ExposureMode Mode;
    onvif_ExposurePriority Priority;
    onvif_Rectangle Window;
    float MinExposureTime;
    float MaxExposureTime;
    float MinGain;
    float MaxGain;
    float MinIris;
    float MaxIris;
    float ExposureTime;
    float Gain;
    float Iris;
} onvif_Exposure;

typedef struct {
    uint32_t DefaultSpeedFlag : 1;
    uint32_t NearLimitFlag : 1;
    uint32_t FarLimitFlag : 1;
    uint32_t Reserved : 29;
    onvif_AutoFocusMode AutoFocusMode;
    float DefaultSpeed;
    float NearLimit;
    float FarLimit;
} onvif_FocusConfiguration;

typedef struct {
    uint32_t LevelFlag : 1;
    uint32_t Reserved : 31;
    onvif_WideDynamicMode Mode;
    float Level;
} onvif_WideDynamicRange;

// The two gains are flagged separately, so one can be sent without the other.
typedef struct {
    uint32_t CrGainFlag : 1;
    uint32_t CbGainFlag : 1;
    uint32_t Reserved : 30;
    onvif_WhiteBalanceMode Mode;
    float CrGain;
    float CbGain;
} onvif_WhiteBalance;

// Flags work on two levels: Exposure.Gain counts only when ExposureFlag is set here and GainFlag
// is set inside Exposure. A new optional setting takes its bit from Reserved, keeping 10 + 22 =
// 32.
typedef struct {
    uint32_t BacklightCompensationFlag : 1;
    uint32_t BrightnessFlag : 1;
    uint32_t ColorSaturationFlag : 1;
    uint32_t ContrastFlag : 1;
    uint32_t ExposureFlag : 1;
    uint32_t FocusFlag : 1;
    uint32_t IrCutFilterFlag : 1;
    uint32_t SharpnessFlag : 1;
    uint32_t WideDynamicRangeFlag : 1;
    uint32_t WhiteBalanceFlag : 1;
    uint32_t Reserved : 22;
    onvif_BacklightCompensation BacklightCompensation;
    float Brightness;
    float ColorSaturation;
    float Contrast;
    onvif_Exposure Exposure;
    onvif_FocusConfiguration Focus;
    onvif_IrCutFilterMode IrCutFilter;
    float Sharpness;
    onvif_WideDynamicRange WideDynamicRange;
    onvif_WhiteBalance WhiteBalance;
} onvif_ImagingSettings;

// Sources

typedef struct {
    // Covers the whole Imaging struct; when it is clear, the flags inside Imaging should not be
    // consulted.
    uint32_t ImagingFlag : 1;
    uint32_t Reserved : 31;
    char token[100];
    float Framerate;
    onvif_VideoResolution Resolution;
    onvif_ImagingSettings Imaging;
} onvif_VideoSource;

typedef struct {
    char token[100];
    int32_t Channels;
} onvif_AudioSource;

// Configurations

typedef struct {
    // token is this configuration's own key, and SourceToken is the key to pass to
    // onvif_find_VideoSource to reach its source.
    uint32_t ExtensionFlag : 1;
    uint32_t Reserved : 31;
    char Name[100];
    int32_t UseCount;
    char token[100];
    char SourceToken[100];
    onvif_IntRectangle Bounds;
    onvif_VideoSourceConfigurationExtension Extension;
} onvif_VideoSourceConfiguration;

typedef struct {
    char Name[100];
    int32_t UseCount;
    char token[100];
    char SourceToken[100];
} onvif_AudioSourceConfiguration;

// MPEG4Flag and H264Flag tell which codec struct is filled; JPEG has none. Encoding may be -1, so
// check it before using it as a table index. Quality is a whole number here but a float in the
// media 2.0 record.
typedef struct {
    uint32_t RateControlFlag : 1;
    uint32_t MPEG4Flag : 1;
    uint32_t H264Flag : 1;
    uint32_t Reserved : 29;
    char Name[100];
    int32_t UseCount;
    char token[100];
    onvif_VideoEncoding Encoding; // -1 for an encoding outside JPEG, MPEG4, H264
    // The encoding text as the camera sent it (e.g. "H265"), so that a write-back
    // can send an encoding that Encoding cannot hold; empty when none was read.
    char EncodingText[32];
    onvif_VideoResolution Resolution;
    int32_t Quality;
    onvif_VideoRateControl RateControl;
    onvif_Mpeg4Configuration MPEG4;
    onvif_H264Configuration H264;
    onvif_MulticastConfiguration Multicast;
    int32_t SessionTimeout; // seconds
} onvif_VideoEncoderConfiguration;

// Unlike the video record, this one keeps no encoding text, so an encoding can be written back
// only as a value of the enumeration.
typedef struct {
    char Name[100];
    int32_t UseCount;
    char token[100];
    onvif_AudioEncoding Encoding;
    int32_t Bitrate;
    int32_t SampleRate;
    onvif_MulticastConfiguration Multicast;
    int32_t SessionTimeout; // seconds
} onvif_AudioEncoderConfiguration;

// The modes have separate flags, and both also depend on PTControlDirectionFlag and ExtensionFlag
// in the structs around this one.
typedef struct {
    uint32_t EFlipFlag : 1;
    uint32_t ReverseFlag : 1;
    uint32_t Reserved : 30;
    onvif_EFlipMode EFlip;
    onvif_ReverseMode Reverse;
} onvif_PTControlDirection;

// PTZ configuration extension; no reply parser fills it, only the PTZ writer reads it.
typedef struct {
    uint32_t PTControlDirectionFlag : 1;
    uint32_t Reserved : 31;
    onvif_PTControlDirection PTControlDirection;
} onvif_PTZConfigurationExtension;

// NodeToken is the key for onvif_find_PTZNode. The ramps and the timeout have flags because 0
// could not otherwise be told from a value that was not given.
typedef struct {
    uint32_t DefaultPTZSpeedFlag : 1;
    uint32_t DefaultPTZTimeoutFlag : 1;
    uint32_t PanTiltLimitsFlag : 1;
    uint32_t ZoomLimitsFlag : 1;
    uint32_t ExtensionFlag : 1;
    uint32_t MoveRampFlag : 1;
    uint32_t PresetRampFlag : 1;
    uint32_t PresetTourRampFlag : 1;
    uint32_t Reserved : 24;
    char Name[100];
    int32_t UseCount;
    char token[100];
    char NodeToken[100];
    onvif_PTZSpeed DefaultPTZSpeed;
    int32_t DefaultPTZTimeout; // seconds
    onvif_PanTiltLimits PanTiltLimits;
    onvif_ZoomLimits ZoomLimits;
    onvif_PTZConfigurationExtension Extension;
    int32_t MoveRamp;
    int32_t PresetRamp;
    int32_t PresetTourRamp;
} onvif_PTZConfiguration;

// Analytics items

typedef struct {
    // onvif_format_SimpleItem prints these as Name:Value and a line end. Two full 99-character
    // texts take 99 + 1 + 99 + 2 = 201 characters, so five such items (1005) fit its 1023 and a
    // sixth is cut.
    char Name[100];
    char Value[100];
} onvif_SimpleItem;

// Assigning the record copies the Any pointer, not the text, so two copies must not both be freed.
typedef struct {
    uint32_t AnyFlag : 1;
    uint32_t Reserved : 31;
    char Name[100];
    char* Any; // heap text: the first child element serialised; owned, freed with the record
} onvif_ElementItem;

// Both members are list heads, null when empty. onvif_free_ItemList releases both lists and clears
// the heads, so the struct can be filled again afterwards.
typedef struct {
    struct _SimpleItemList* SimpleItem;
    struct _ElementItemList* ElementItem;
} onvif_ItemList;

// One analytics module or rule.
typedef struct {
    // AnyAttribute goes out as ready XML, so special characters in its value must already be
    // escaped, and the name, equals sign and quotes all count towards its 255 characters.
    // Parameters is owned and is released by onvif_free_Config.
    uint32_t AnyAttributeFlag : 1;
    uint32_t Reserved : 31;
    onvif_ItemList Parameters;
    char Name[100];
    char Type[100];
    char AnyAttribute[256]; // one extra attribute as ready XML: name="value"
} onvif_Config;

// A _VideoAnalyticsConfigurationList node has two further list heads beside this record. One chain
// of nodes must hang from only one head, because every node has a single owner that releases it.
typedef struct {
    char Name[100];
    int32_t UseCount;
    char token[100];
    struct _ConfigList* AnalyticsEngineConfiguration; // analytics modules
    struct _ConfigList* RuleEngineConfiguration;      // rules
} onvif_VideoAnalyticsConfiguration;

// AnalyticsFlag says that Analytics was given, and Analytics holds the value, so a set flag with 0
// is an explicit no. GeoLocation and ShapePolygon have no such pair and cannot tell false from not
// given.
typedef struct {
    uint32_t AnalyticsFlag : 1;
    uint32_t PTZStatusFlag : 1;
    uint32_t EventsFlag : 1;
    uint32_t CompressionTypeFlag : 1;
    uint32_t AnalyticsEngineConfigurationFlag : 1;
    uint32_t GeoLocation : 1;  // boolean value
    uint32_t ShapePolygon : 1; // boolean value
    uint32_t Reserved : 25;
    char Name[100];
    int32_t UseCount;
    char token[100];
    uint8_t Analytics;
    int32_t SessionTimeout; // seconds
    char CompressionType[100];
    onvif_PTZFilter PTZStatus;
    onvif_EventSubscription Events;
    onvif_MulticastConfiguration Multicast;
    // The record owns this chain, and onvif_free_MetadataConfigurations releases it with the node;
    // detach it first if the modules must outlive the configuration.
    struct _ConfigList* AnalyticsEngineConfiguration; // analytics modules
} onvif_MetadataConfiguration;
