// Reply records of the device IO service operations (tmd_<Op>_RES).
#pragma once

#include "onvif/model/onvif_caps.h"
#include "onvif/model/onvif_list.h"
#include "onvif/services/deviceio/tmd_req.h"

// Defines the records that the device IO reply parsers fill. Replies with repeated elements hold a
// list head, which stays null when nothing was added, and the others hold their values directly.
// Several are aliases of request or model records, so reading and sending share one layout.
typedef onvif_DeviceIOCapabilities tmd_GetServiceCapabilities_RES;

typedef struct {
    _RelayOutputList* RelayOutputs;
} tmd_GetRelayOutputs_RES;

typedef struct {
    _RelayOutputOptionsList* RelayOutputOptions;
} tmd_GetRelayOutputOptions_RES;

typedef struct {
    _DigitalInputList* DigitalInputs;
} tmd_GetDigitalInputs_RES;

// Bit 0: the idle state "closed" is allowed, bit 1: "open".
typedef struct {
    uint32_t IdleState_closed : 1;
    uint32_t IdleState_open : 1;
    uint32_t Reserved : 30;
} onvif_DigitalInputConfigurationOptions;
typedef onvif_DigitalInputConfigurationOptions tmd_GetDigitalInputConfigurationOptions_RES;

typedef struct {
    _SerialPortList* SerialPorts;
} tmd_GetSerialPorts_RES;

// The same record that SetSerialPortConfiguration sends, so a configuration that was read can be
// changed and sent back.
typedef onvif_SerialPortConfiguration tmd_GetSerialPortConfiguration_RES;

typedef struct {
    // Only the first sizeItems entries of Items are filled.
    uint32_t sizeItems; // 0 to 10
    onvif_ParityBit Items[10];
} onvif_ParityBitList;

typedef struct {
    onvif_IntList BaudRateList;
    onvif_ParityBitList ParityBitList;
    onvif_IntList CharacterLengthList;
    onvif_FloatList StopBitList;
    char token[100];
} onvif_SerialPortConfigurationOptions;
typedef onvif_SerialPortConfigurationOptions tmd_GetSerialPortConfigurationOptions_RES;

// The caller frees SerialData with onvif_free_SerialData.
typedef struct {
    // Set when the reply had a SerialData element, even one without text.
    uint32_t SerialDataFlag : 1;
    uint32_t Reserved : 31;
    onvif_SerialData SerialData;
} tmd_SendReceiveSerialCommand_RES;
