// Device IO and thermal records: relay outputs, digital inputs, colour palettes
// and NUC tables.
#pragma once

#include "onvif/model/onvif_types.h"

#include <cstdint>

typedef struct {
    onvif_RelayMode Mode;
    int32_t DelayTime; // seconds
    onvif_RelayIdleState IdleState;
} onvif_RelayOutputSettings;

typedef struct {
    char token[100];
    onvif_RelayOutputSettings Properties;
} onvif_RelayOutput;

typedef struct {
    uint32_t Mode_Bistable : 1;
    uint32_t Mode_Monostable : 1;
    uint32_t DelayTimesFlag : 1;
    uint32_t DiscreteFlag : 1;
    uint32_t Reserved : 28;
    char DelayTimes[100];
    uint8_t Discrete;
    char token[100];
} onvif_RelayOutputOptions;

typedef struct {
    uint32_t IdleStateFlag : 1;
    uint32_t Reserved : 31;
    char token[100];
    onvif_DigitalIdleState IdleState;
} onvif_DigitalInput;

typedef struct {
    char Name[100];
    char token[100];
    char Type[32];
} onvif_ColorPalette;

typedef struct {
    uint32_t LowTemperatureFlag : 1;
    uint32_t HighTemperatureFlag : 1;
    uint32_t Reserved : 30;
    char Name[100];
    char token[100];
    float LowTemperature;
    float HighTemperature;
} onvif_NUCTable;

typedef struct {
    uint32_t RunTimeFlag : 1;
    uint32_t Reserved : 31;
    uint8_t Enabled;
    float RunTime;
} onvif_Cooler;

typedef struct {
    uint32_t NUCTableFlag : 1;
    uint32_t CoolerFlag : 1;
    uint32_t Reserved : 30;
    onvif_ColorPalette ColorPalette;
    onvif_Polarity Polarity;
    onvif_NUCTable NUCTable;
    onvif_Cooler Cooler;
} onvif_ThermalConfiguration;

// A serial port as GetSerialPorts lists it (its token only).
typedef struct {
    char token[100];
} onvif_SerialPort;

// Serial data of a send/receive command; owns its buffer (onvif_malloc_SerialData).
typedef struct {
    int32_t DataType; // 0 raw bytes (tmd:Binary), 1 text (tmd:String)
    char* Data;
} onvif_SerialData;
