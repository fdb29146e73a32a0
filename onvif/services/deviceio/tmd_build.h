// Request body builders of the device IO service and its element writers: the
// length written, or -1 when the text does not fit or the request record is
// missing. Text is escaped for XML.
#pragma once

#include "onvif/core/onvif_out.h"
#include "onvif/model/onvif_device.h"
#include "onvif/services/deviceio/tmd_req.h"

// "<tt:Properties>" mode, delay time, idle state "</tt:Properties>".
int build_RelayOut_xml(char* buf, int size, const onvif_RelayOutput* relay);
// BaudRate, ParityBit, CharacterLength, StopBit (one decimal), each followed by CRLF.
int build_SerialPortConfiguration_xml(char* buf, int size, const onvif_SerialPortConfiguration* cfg);
// SerialData, TimeOut, DataLength, Delimiter, each with its bit; a set
// SerialDataFlag without data is refused.
int build_SendReceiveSerialCommand_xml(char* buf, int size, const onvif_SendReceiveSerialCommand* cmd);

// The operation builders of every row whose body is built, declared from
// the table: build_tmd_<Op>_xml(buf, size, device, tmd_<Op>_REQ* req).
#define ONVIF_OP ONVIF_BUILDER_OF_ROW
#include "onvif/core/ops/onvif_ops_tmd.def"
#undef ONVIF_OP
// SetSerialPortConfiguration: the configuration goes inside tmd:SerialPortConfiguration with its token and
// type, as the schema has it, so the device can tell the port.
