// On-screen display, colour and privacy mask records of the media services.
#pragma once

#include "onvif/model/onvif_types.h"

#include <cstdint>

typedef struct {
    uint32_t ColorspaceFlag : 1;
    uint32_t TransparentFlag : 1;
    uint32_t Reserved : 30;
    float X;
    float Y;
    float Z;
    int32_t Transparent;
    char Colorspace[256];
} onvif_OSDColor;

typedef struct {
    uint32_t DateFormatFlag : 1;
    uint32_t TimeFormatFlag : 1;
    uint32_t FontSizeFlag : 1;
    uint32_t FontColorFlag : 1;
    uint32_t BackgroundColorFlag : 1;
    uint32_t PlainTextFlag : 1;
    uint32_t Reserved : 26;
    onvif_OSDTextType Type;
    char DateFormat[64];
    char TimeFormat[64];
    int32_t FontSize;
    onvif_OSDColor FontColor;
    onvif_OSDColor BackgroundColor;
    char PlainText[256];
} onvif_OSDTextConfiguration;

// The custom position of an OSD.
typedef struct {
    uint32_t Reserved;
    float x;
    float y;
} onvif_OSDPos;

typedef struct {
    uint32_t PosFlag : 1;
    uint32_t Reserved : 31;
    onvif_OSDPosType Type;
    onvif_OSDPos Pos;
} onvif_OSDPosConfiguration;

typedef struct {
    char ImgPath[256];
} onvif_OSDImgConfiguration;

typedef struct {
    uint32_t TextStringFlag : 1;
    uint32_t ImageFlag : 1;
    uint32_t Reserved : 30;
    char token[100];
    char VideoSourceConfigurationToken[100];
    onvif_OSDType Type;
    onvif_OSDPosConfiguration Position;
    onvif_OSDTextConfiguration TextString;
    onvif_OSDImgConfiguration Image;
} onvif_OSDConfiguration;

// A colour in a colour space.
typedef struct {
    uint32_t ColorspaceFlag : 1;
    uint32_t LikelihoodFlag : 1;
    uint32_t Reserved : 30;
    float X;
    float Y;
    float Z;
    char Colorspace[128];
    float Likelihood;
} onvif_Color;

// A closed outline of at most 100 points (only x and y are used).
typedef struct {
    uint32_t PointCount;
    onvif_Vector Point[100];
} onvif_Polygon;

// A privacy mask of a video source configuration.
typedef struct {
    uint32_t ColorFlag : 1;
    uint32_t Reserved : 31;
    char ConfigurationToken[100];
    onvif_Polygon Polygon;
    char Type[64];
    onvif_Color Color;
    uint8_t Enabled;
    char token[100];
} onvif_Mask;
