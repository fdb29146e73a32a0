// Media 2.0 records: encoder configurations, audio output and decoder
// configurations, the configuration set and the media 2.0 profile.
#pragma once

#include "onvif/model/onvif_media_types.h"

#include <cstdint>

// Unlike onvif_VideoRateControl, the frame rate is a float, so 12.5 fits, and there is no encoding
// interval. ConstantBitRateFlag separates a ConstantBitRate of 0 that was given from one that was
// not.
typedef struct {
    uint32_t ConstantBitRateFlag : 1;
    uint32_t Reserved : 31;
    float FrameRateLimit;
    int32_t BitrateLimit;
    uint8_t ConstantBitRate;
} onvif_VideoRateControl2;

// Each bit ending in Flag covers the member of the same name. A node from
// onvif_add_VideoEncoder2Configuration starts zero-filled, so code that fills a covered member
// must set its bit too.
typedef struct {
    uint32_t RateControlFlag : 1;
    uint32_t MulticastFlag : 1;
    uint32_t GovLengthFlag : 1;
    uint32_t ProfileFlag : 1;
    uint32_t AnchorFrameDistanceFlag : 1;
    // This bit and Signed are values without a companion flag, so a clear bit means false and not
    // given alike.
    uint32_t GuaranteedFrameRate : 1; // boolean value
    uint32_t Signed : 1;              // boolean value
    uint32_t Reserved : 25;
    char Name[100];
    int32_t UseCount;
    char token[100];
    char Encoding[64]; // encoding name text, written back unchanged
    onvif_VideoResolution Resolution;
    onvif_VideoRateControl2 RateControl;
    onvif_MulticastConfiguration Multicast;
    float Quality;
    int32_t GovLength;
    char Profile[64];
    int32_t AnchorFrameDistance;
} onvif_VideoEncoder2Configuration;

// Encoding has the same 32 bytes as in onvif_AudioEncoder2ConfigurationOptions. That list is
// searched by this text byte for byte, so a difference in letter case finds nothing.
typedef struct {
    uint32_t MulticastFlag : 1;
    uint32_t Reserved : 31;
    char Name[100];
    int32_t UseCount;
    char token[100];
    char Encoding[32];
    onvif_MulticastConfiguration Multicast;
    int32_t Bitrate;
    int32_t SampleRate;
} onvif_AudioEncoder2Configuration;

// token identifies this configuration, while OutputToken refers to an onvif_AudioOutput; the two
// must not be swapped in a lookup.
typedef struct {
    uint32_t SendPrimacyFlag : 1;
    uint32_t Reserved : 31;
    char Name[100];
    int32_t UseCount;
    char token[100];
    char OutputToken[100];
    char SendPrimacy[100];
    int32_t OutputLevel;
} onvif_AudioOutputConfiguration;

typedef struct {
    char Name[100];
    int32_t UseCount;
    char token[100];
} onvif_AudioDecoderConfiguration;

// The configurations of a media 2.0 profile, each embedded by value.
typedef struct {
    // The configurations are embedded by value, so no null pointer can show that one is absent;
    // test its bit before reading it. A new configuration takes its bit from Reserved, keeping 9 +
    // 23 = 32.
    uint32_t VideoSourceFlag : 1;
    uint32_t AudioSourceFlag : 1;
    uint32_t VideoEncoderFlag : 1;
    uint32_t AudioEncoderFlag : 1;
    uint32_t AnalyticsFlag : 1;
    uint32_t PTZFlag : 1;
    uint32_t MetadataFlag : 1;
    uint32_t AudioOutputFlag : 1;
    uint32_t AudioDecoderFlag : 1;
    uint32_t Reserved : 23;
    // Assigning a whole set copies the list pointers in Analytics and Metadata but not their
    // nodes, so only one of the copies may release them.
    onvif_VideoSourceConfiguration VideoSource;
    onvif_AudioSourceConfiguration AudioSource;
    onvif_VideoEncoder2Configuration VideoEncoder;
    onvif_AudioEncoder2Configuration AudioEncoder;
    onvif_VideoAnalyticsConfiguration Analytics; // its module and rule lists belong to the profile
    onvif_PTZConfiguration PTZ;
    onvif_MetadataConfiguration Metadata; // its module list belongs to the profile
    onvif_AudioOutputConfiguration AudioOutput;
    onvif_AudioDecoderConfiguration AudioDecoder;
} onvif_ConfigurationSet;

// onvif_find_MediaProfile searches by token, not by Name.
typedef struct {
    char Name[100];
    onvif_ConfigurationSet Configurations;
    char token[100];
    char StreamUri[300]; // filled by the device-state read of stream addresses
    uint8_t fixed;
} onvif_MediaProfile;

// Enabled and Reboot hold the values themselves, whereas DescriptionFlag only tells whether
// Description was given.
typedef struct {
    uint32_t DescriptionFlag : 1;
    uint32_t Enabled : 1; // boolean value
    uint32_t Reboot : 1;  // boolean value
    uint32_t Reserved : 29;
    float MaxFramerate;
    char Encodings[32];
    char Description[128];
    char token[100];
    onvif_VideoResolution MaxResolution;
} onvif_VideoSourceMode;

// One record describes one encoding. The bitrate range is held as numbers, but the GOV length
// range, frame rates and profiles stay as text that a user must parse.
typedef struct {
    uint32_t GovLengthRangeFlag : 1;
    uint32_t FrameRatesSupportedFlag : 1;
    uint32_t ProfilesSupportedFlag : 1;
    uint32_t MaxAnchorFrameDistanceFlag : 1;
    uint32_t ConstantBitRateSupported : 1;     // boolean value
    uint32_t GuaranteedFrameRateSupported : 1; // boolean value
    uint32_t Reserved : 26;
    char Encoding[64];
    onvif_FloatRange QualityRange;
    // No count is stored, so a reader stops at the first zero entry or after 32; a full array has
    // no zero entry to end it.
    onvif_VideoResolution ResolutionsAvailable[32]; // unused entries stay zero
    onvif_IntRange BitrateRange;
    char GovLengthRange[100];
    int32_t MaxAnchorFrameDistance;
    char FrameRatesSupported[100];
    char ProfilesSupported[256];
} onvif_VideoEncoder2ConfigurationOptions;

typedef struct {
    char Encoding[32];
    onvif_IntList BitrateList;
    onvif_IntList SampleRateList;
} onvif_AudioEncoder2ConfigurationOptions;

typedef struct {
    char token[100];
} onvif_AudioOutput;
