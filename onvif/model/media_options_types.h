// Option and address records of the media services: encoder, source, audio
// output and decoder, OSD, metadata and mask options, media URIs and encoder
// instance counts. Filled by the media reply parsers.
#pragma once

#include "onvif/model/onvif_enums.h"
#include "onvif/model/onvif_media_types.h"
#include "onvif/model/onvif_osd_types.h"
#include "onvif/model/onvif_types.h"

#include <cstdint>

// Video encoder options (media 1.0).

typedef struct {
    // There is no count beside the array, so the end of the list shows only as a zero entry. This
    // needs a record that was zeroed before parsing; the parser stores at most the first 32
    // resolutions.
    onvif_VideoResolution ResolutionsAvailable[32]; // unused entries stay zero
    onvif_IntRange FrameRateRange;
    onvif_IntRange EncodingIntervalRange;
} onvif_JPEGOptions;

// The profile bits form a set: the parser turns one on for each profile name it recognises and
// does not clear any, so the record must start zeroed.
typedef struct {
    uint32_t Mpeg4Profile_SP : 1;
    uint32_t Mpeg4Profile_ASP : 1;
    uint32_t Reserved : 30;
    onvif_VideoResolution ResolutionsAvailable[32];
    onvif_IntRange GovLengthRange;
    onvif_IntRange FrameRateRange;
    onvif_IntRange EncodingIntervalRange;
} onvif_Mpeg4Options;

// Several profile bits may be on at once; a device listing Main and High gives H264Profile_Main
// and H264Profile_High both 1. A name the parser does not know leaves no trace here.
typedef struct {
    uint32_t H264Profile_Baseline : 1;
    uint32_t H264Profile_Main : 1;
    uint32_t H264Profile_Extended : 1;
    uint32_t H264Profile_High : 1;
    uint32_t Reserved : 28;
    onvif_VideoResolution ResolutionsAvailable[32];
    onvif_IntRange GovLengthRange;
    onvif_IntRange FrameRateRange;
    onvif_IntRange EncodingIntervalRange;
} onvif_H264Options;

// Adds a bitrate range to the plain options. Both parts are filled from the same JPEG element, the
// range being one more child of it; the MPEG4 and H264 records below work the same way.
typedef struct {
    onvif_JPEGOptions JPEG;
    onvif_IntRange BitrateRange;
} onvif_JpegOptions2;

typedef struct {
    onvif_Mpeg4Options MPEG4;
    onvif_IntRange BitrateRange;
} onvif_Mpeg4Options2;

typedef struct {
    onvif_H264Options H264;
    onvif_IntRange BitrateRange;
} onvif_H264Options2;

// The same three codecs as in the main options record, read from its Extension element and
// carrying bitrates. These flags are separate from the outer ones, so a codec may be present at
// one level and absent at the other.
typedef struct {
    uint32_t JPEGFlag : 1;
    uint32_t MPEG4Flag : 1;
    uint32_t H264Flag : 1;
    uint32_t Reserved : 29;
    onvif_JpegOptions2 JPEG;
    onvif_Mpeg4Options2 MPEG4;
    onvif_H264Options2 H264;
} onvif_VideoEncoderOptionsExtension;

// Each flag tells whether the element of that name was found; with the bit clear, the matching
// part holds nothing from the reply. QualityRange has no flag, so its absence shows only as
// unchanged values.
typedef struct {
    uint32_t JPEGFlag : 1;
    uint32_t MPEG4Flag : 1;
    uint32_t H264Flag : 1;
    uint32_t ExtensionFlag : 1;
    uint32_t Reserved : 28;
    onvif_IntRange QualityRange;
    onvif_JPEGOptions JPEG;
    onvif_Mpeg4Options MPEG4;
    onvif_H264Options H264;
    onvif_VideoEncoderOptionsExtension Extension;
} onvif_VideoEncoderConfigurationOptions;

// Video source options.

typedef struct {
    onvif_IntRange XRange;
    onvif_IntRange YRange;
    onvif_IntRange WidthRange;
    onvif_IntRange HeightRange;
} onvif_IntRectangleRange;

typedef struct {
    // The three mode bits are a set of the modes offered, not the current mode.
    uint32_t RotateMode_OFF : 1;
    uint32_t RotateMode_ON : 1;
    uint32_t RotateMode_AUTO : 1;
    uint32_t Reboot : 1; // boolean value
    uint32_t Reserved : 28;
    // At most 10 angles are kept by the parser, with sizeItems as their count.
    onvif_IntList DegreeList;
} onvif_RotateOptions;

typedef struct {
    uint32_t RotateFlag : 1;
    uint32_t Reserved : 31;
    onvif_RotateOptions Rotate;
} onvif_VideoSourceConfigurationOptionsExtension;

typedef struct {
    // Set by the Extension element alone, even when it has no Rotate in it; test RotateFlag as
    // well before using Rotate.
    uint32_t ExtensionFlag : 1;
    uint32_t MaximumNumberOfProfilesFlag : 1;
    uint32_t Reserved : 30;
    onvif_IntRectangleRange BoundsRange;
    // Counts the filled rows of the array below, 0 to 10. Each row has 100 bytes including the
    // terminator.
    uint32_t sizeVideoSourceTokensAvailable;
    char VideoSourceTokensAvailable[10][100];
    onvif_VideoSourceConfigurationOptionsExtension Extension;
    // Meaningful only with its flag set, which tells a limit of 0 from one not sent.
    int32_t MaximumNumberOfProfiles;
} onvif_VideoSourceConfigurationOptions;

// Audio encoder options (media 1.0).

typedef struct {
    onvif_AudioEncoding Encoding;
    onvif_IntList BitrateList;
    onvif_IntList SampleRateList;
} onvif_AudioEncoderConfigurationOption;

typedef struct {
    // Number of valid leading entries; it must not exceed the 3 that Options can hold.
    uint32_t sizeOptions;
    onvif_AudioEncoderConfigurationOption Options[3];
} onvif_AudioEncoderConfigurationOptions;

// Audio output and decoder options.

typedef struct {
    uint32_t sizeOutputTokensAvailable;
    char OutputTokensAvailable[5][100];
    uint32_t sizeSendPrimacyOptions;
    char SendPrimacyOptions[5][100];
    onvif_IntRange OutputLevelRange;
} onvif_AudioOutputConfigurationOptions;

typedef struct {
    onvif_IntList Bitrate;
    // A list of single rates, not a minimum and maximum: it is read with parse_IntList.
    onvif_IntList SampleRateRange;
} onvif_AACDecOptions;
// An alias, not a type of its own, so a change to the AAC record changes the G711 and G726 ones
// too.
typedef onvif_AACDecOptions onvif_G711DecOptions;
typedef onvif_AACDecOptions onvif_G726DecOptions;

typedef struct {
    uint32_t AACDecOptionsFlag : 1;
    uint32_t G711DecOptionsFlag : 1;
    uint32_t G726DecOptionsFlag : 1;
    uint32_t Reserved : 29;
    onvif_AACDecOptions AACDecOptions;
    onvif_G711DecOptions G711DecOptions;
    onvif_G726DecOptions G726DecOptions;
} onvif_AudioDecoderConfigurationOptions;

// Colour and OSD options.

typedef struct {
    onvif_FloatRange X;
    onvif_FloatRange Y;
    onvif_FloatRange Z;
    char Colorspace[128];
} onvif_ColorspaceRange;

// Two independent lists, each with its own count of 0 to 10. The parser appends at the current
// counts, so both must be zero beforehand.
typedef struct {
    uint32_t sizeColorList;
    onvif_Color ColorList[10];
    uint32_t sizeColorspaceRange;
    onvif_ColorspaceRange ColorspaceRange[10];
} onvif_ColorOptions;

typedef struct {
    uint32_t ColorFlag : 1;
    uint32_t TransparentFlag : 1;
    uint32_t Reserved : 30;
    onvif_ColorOptions Color;
    onvif_IntRange Transparent;
} onvif_OSDColorOptions;

typedef struct {
    // The type bits are a set of the text kinds offered, while the three Flag bits below tell
    // which optional parts were present.
    uint32_t OSDTextType_Plain : 1;
    uint32_t OSDTextType_Date : 1;
    uint32_t OSDTextType_Time : 1;
    uint32_t OSDTextType_DateAndTime : 1;
    uint32_t FontSizeRangeFlag : 1;
    uint32_t FontColorFlag : 1;
    uint32_t BackgroundColorFlag : 1;
    uint32_t Reserved : 25;
    onvif_IntRange FontSizeRange;
    uint32_t sizeDateFormat;
    char DateFormat[10][64];
    uint32_t sizeTimeFormat;
    char TimeFormat[10][64];
    onvif_OSDColorOptions FontColor;
    onvif_OSDColorOptions BackgroundColor;
} onvif_OSDTextOptions;

typedef struct {
    uint32_t sizeImagePath;
    char ImagePath[10][256];
} onvif_OSDImgOptions;

typedef struct {
    // Total has no flag. The other limits have one each, so a limit of 0 can be told from one the
    // device left out.
    uint32_t ImageFlag : 1;
    uint32_t PlainTextFlag : 1;
    uint32_t DateFlag : 1;
    uint32_t TimeFlag : 1;
    uint32_t DateAndTimeFlag : 1;
    uint32_t Reserved : 27;
    int32_t Total;
    int32_t Image;
    int32_t PlainText;
    int32_t Date;
    int32_t Time;
    int32_t DateAndTime;
} onvif_MaximumNumberOfOSDs;

typedef struct {
    // Two groups of set bits, kinds of OSD and positions offered, followed by the presence flags
    // of the two option parts. MaximumNumberOfOSDs has no flag here; its own flags tell what was
    // sent.
    uint32_t OSDType_Text : 1;
    uint32_t OSDType_Image : 1;
    uint32_t OSDType_Extended : 1;
    uint32_t OSDPosType_UpperLeft : 1;
    uint32_t OSDPosType_UpperRight : 1;
    uint32_t OSDPosType_LowerLeft : 1;
    uint32_t OSDPosType_LowerRight : 1;
    uint32_t OSDPosType_Custom : 1;
    uint32_t TextOptionFlag : 1;
    uint32_t ImageOptionFlag : 1;
    uint32_t Reserved : 22;
    onvif_MaximumNumberOfOSDs MaximumNumberOfOSDs;
    onvif_OSDTextOptions TextOption;
    onvif_OSDImgOptions ImageOption;
} onvif_OSDOptions;

// Metadata options.

typedef struct {
    // These bits hold the values themselves, so 0 stands both for a false and for an absent
    // element.
    uint32_t PanTiltStatusSupported : 1;
    uint32_t ZoomStatusSupported : 1;
    uint32_t PanTiltPositionSupported : 1;
    uint32_t ZoomPositionSupported : 1;
    uint32_t Reserved : 28;
} onvif_PTZStatusFilterOptions;

typedef struct {
    uint32_t sizeCompressionType;
    char CompressionType[4][32];
} onvif_MetadataConfigurationOptionsExtension;

typedef struct {
    uint32_t GeoLocation : 1; // boolean value
    uint32_t ExtensionFlag : 1;
    uint32_t Reserved : 30;
    onvif_PTZStatusFilterOptions PTZStatusFilterOptions;
    onvif_MetadataConfigurationOptionsExtension Extension;
} onvif_MetadataConfigurationOptions;

// Stream and snapshot addresses (media 1.0).
typedef struct {
    char Uri[300];
    int32_t Timeout; // seconds
    uint8_t InvalidAfterConnect;
    uint8_t InvalidAfterReboot;
} onvif_MediaUri;

// Masks and encoder instances (media 2.0).

typedef struct {
    int32_t MaxMasks;
    int32_t MaxPoints;
    uint32_t sizeTypes;
    char Types[10][64];
    onvif_ColorOptions Color;
    uint8_t RectangleOnly;
    uint8_t SingleColorOnly;
} onvif_MaskOptions;

typedef struct {
    char Encoding[32];
    int32_t Number;
} onvif_EncoderInstance;

typedef struct {
    uint32_t sizeCodec;
    onvif_EncoderInstance Codec[10];
    int32_t Total;
} onvif_EncoderInstanceInfo;
