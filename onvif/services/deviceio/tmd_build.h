// Request body builders of the device IO service and its element writers: the
// length written, or -1 when the text does not fit or the request record is
// missing. Text is escaped for XML.
#pragma once

#include "onvif/model/onvif_device.h"
#include "onvif/services/deviceio/tmd_req.h"

// "<tt:Properties>" mode, delay time, idle state "</tt:Properties>".
int build_RelayOut_xml(char* buf, int size, const onvif_RelayOutput* relay);
// BaudRate, ParityBit, CharacterLength, StopBit (one decimal), each followed by CRLF.
int build_SerialPortConfiguration_xml(char* buf, int size, const onvif_SerialPortConfiguration* cfg);
// SerialData, TimeOut, DataLength, Delimiter, each with its bit; a set
// SerialDataFlag without data is refused.
int build_SendReceiveSerialCommand_xml(char* buf, int size, const onvif_SendReceiveSerialCommand* cmd);

int build_tmd_GetRelayOutputOptions_xml(char* buf, int size, ONVIF_DEVICE*, tmd_GetRelayOutputOptions_REQ* req);
int build_tmd_SetRelayOutputSettings_xml(char* buf, int size, ONVIF_DEVICE*, tmd_SetRelayOutputSettings_REQ* req);
int build_tmd_SetRelayOutputState_xml(char* buf, int size, ONVIF_DEVICE*, tmd_SetRelayOutputState_REQ* req);
int build_tmd_GetDigitalInputConfigurationOptions_xml(char* buf, int size, ONVIF_DEVICE*,
                                                      tmd_GetDigitalInputConfigurationOptions_REQ* req);
int build_tmd_SetDigitalInputConfigurations_xml(char* buf, int size, ONVIF_DEVICE*,
                                                tmd_SetDigitalInputConfigurations_REQ* req);
int build_tmd_GetSerialPortConfiguration_xml(char* buf, int size, ONVIF_DEVICE*, tmd_GetSerialPortConfiguration_REQ* req);
// The configuration goes inside tmd:SerialPortConfiguration with its token and
// type, as the schema has it, so the device can tell the port.
int build_tmd_SetSerialPortConfiguration_xml(char* buf, int size, ONVIF_DEVICE*, tmd_SetSerialPortConfiguration_REQ* req);
int build_tmd_GetSerialPortConfigurationOptions_xml(char* buf, int size, ONVIF_DEVICE*,
                                                    tmd_GetSerialPortConfigurationOptions_REQ* req);
int build_tmd_SendReceiveSerialCommand_xml(char* buf, int size, ONVIF_DEVICE*, tmd_SendReceiveSerialCommand_REQ* req);
