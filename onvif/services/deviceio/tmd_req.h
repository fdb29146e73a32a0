// Request records of the device IO service operations (tmd_<Op>_REQ) and the
// serial port records they send.
#pragma once

#include "onvif/model/onvif_io_types.h"
#include "onvif/model/onvif_list.h"

#include <cstdint>

typedef struct {
    int32_t BaudRate;
    int32_t CharacterLength;
    float StopBit;
    char token[100];
    onvif_ParityBit ParityBit;
    onvif_SerialPortType type;
} onvif_SerialPortConfiguration;

typedef struct {
    uint32_t SerialDataFlag : 1;
    uint32_t TimeOutFlag : 1;
    uint32_t DataLengthFlag : 1;
    uint32_t DelimiterFlag : 1;
    uint32_t Reserved : 28;
    onvif_SerialData SerialData; // Data must point to text when SerialDataFlag is set
    uint32_t TimeOut;            // seconds
    int32_t DataLength;
    char Delimiter[32];
} onvif_SendReceiveSerialCommand;

typedef struct {
    uint32_t RelayOutputTokenFlag : 1;
    uint32_t Reserved : 31;
    char RelayOutputToken[100];
} tmd_GetRelayOutputOptions_REQ;

typedef onvif_RelayOutput tmd_SetRelayOutputSettings_REQ;

typedef struct {
    char RelayOutputToken[100];
    onvif_RelayLogicalState LogicalState;
} tmd_SetRelayOutputState_REQ;

typedef struct {
    uint32_t TokenFlag : 1;
    uint32_t Reserved : 31;
    char Token[100];
} tmd_GetDigitalInputConfigurationOptions_REQ;

// The inputs to configure (null head: none).
typedef struct {
    _DigitalInputList* DigitalInputs;
} tmd_SetDigitalInputConfigurations_REQ;

typedef struct {
    char SerialPortToken[100];
} tmd_GetSerialPortConfiguration_REQ;
typedef tmd_GetSerialPortConfiguration_REQ tmd_GetSerialPortConfigurationOptions_REQ;

typedef struct {
    onvif_SerialPortConfiguration SerialPortConfiguration;
    uint8_t ForcePersistance;
} tmd_SetSerialPortConfiguration_REQ;

typedef struct {
    char Token[100]; // the serial port
    onvif_SendReceiveSerialCommand SerialCommand;
} tmd_SendReceiveSerialCommand_REQ;
