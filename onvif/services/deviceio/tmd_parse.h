// Reply parsers of the device IO service: relay outputs and their options,
// digital inputs, serial ports, their configurations and options, and the
// answer of a serial command. Each fills a record the caller zeroed and returns
// 1 (GetServiceCapabilities: 0 without Capabilities).
#pragma once

#include "base/xml_node.h"
#include "onvif/services/deviceio/tmd_res.h"

int parse_RelayOutput(XMLN* node, onvif_RelayOutput* relay);
int parse_RelayOutputOptions(XMLN* node, onvif_RelayOutputOptions* options);
int parse_DigitalInput(XMLN* node, onvif_DigitalInput* input);
int parse_DigitalInputConfigurationOptions(XMLN* node, onvif_DigitalInputConfigurationOptions* options);
int parse_SerialPortConfiguration(XMLN* node, onvif_SerialPortConfiguration* cfg);
int parse_ParityBitList(XMLN* node, onvif_ParityBitList* list);
int parse_SerialPortOptions(XMLN* node, onvif_SerialPortConfigurationOptions* options);

int parse_tmd_GetServiceCapabilities(XMLN* p_node, tmd_GetServiceCapabilities_RES* p_res);
int parse_tmd_GetRelayOutputs(XMLN* p_node, tmd_GetRelayOutputs_RES* p_res);
int parse_tmd_GetRelayOutputOptions(XMLN* p_node, tmd_GetRelayOutputOptions_RES* p_res);
int parse_tmd_GetDigitalInputs(XMLN* p_node, tmd_GetDigitalInputs_RES* p_res);
int parse_tmd_GetDigitalInputConfigurationOptions(XMLN* p_node, tmd_GetDigitalInputConfigurationOptions_RES* p_res);
int parse_tmd_GetSerialPorts(XMLN* p_node, tmd_GetSerialPorts_RES* p_res);
int parse_tmd_GetSerialPortConfiguration(XMLN* p_node, tmd_GetSerialPortConfiguration_RES* p_res);
int parse_tmd_GetSerialPortConfigurationOptions(XMLN* p_node, tmd_GetSerialPortConfigurationOptions_RES* p_res);
// The data is kept as sent (a Binary text is not decoded); a String replaces a
// Binary. The caller frees it with onvif_free_SerialData.
int parse_tmd_SendReceiveSerialCommand(XMLN* p_node, tmd_SendReceiveSerialCommand_RES* p_res);
