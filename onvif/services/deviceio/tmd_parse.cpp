// Reply parsers of the device IO service.
#include "onvif/services/deviceio/tmd_parse.h"

#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_rows.h"
#include "onvif/model/onvif_parse_walk.h"
#include "onvif/model/tds_parse_svc.h"
#include "onvif/services/device/tds_parse_elem.h"

#include <cstring>

namespace {

// Turns device IO replies from XML nodes into the reply records. The element parsers each read one
// record from its node, and the macro rows and the two handwritten parse_tmd_ functions find those
// elements in a reply and store the results. Optional members get a flag that is set when they are
// present and not cleared when they are absent, so a stale flag would survive in a record that was
// not zeroed first. Serial data is the one value copied to the heap here, through
// take_serial_data.
const char* const kModes[] = {"Bistable", "Monostable"};
// The position of a spelling decides its bit: closed is bit value 1 and open is 2. Reordering the
// array would swap the two options in parse_DigitalInputConfigurationOptions.
const char* const kIdleStates[] = {"closed", "open"};

// A heap copy of text as the serial data of the reply, replacing what it held.
void take_serial_data(tmd_SendReceiveSerialCommand_RES* res, const char* text, int string)
{
    // Releases the earlier copy first, so a reply with both Binary and String does not leak the
    // first one. SerialData must therefore be zeroed or hold a valid copy on entry.
    onvif_free_SerialData(&res->SerialData);
    size_t len = strlen(text);
    // The extra byte is for the terminating zero: "abc" asks for 4 bytes, and the copy below takes
    // the zero along.
    char* data = onvif_malloc_SerialData(&res->SerialData, string, int(len + 1));
    if (data)
        memcpy(data, text, len + 1);
}

} // namespace

int parse_RelayOutput(XMLN* node, onvif_RelayOutput* relay)
{
    VX_ATTR_TEXT(node, "token", relay->token);
    onvif_child_into(node, "Properties", parse_RelayOutputSettings, &relay->Properties);
    return 1;
}

int parse_RelayOutputOptions(XMLN* node, onvif_RelayOutputOptions* options)
{
    // Each spelling in kModes has its own bit, so a device that offers both modes yields 3 and
    // sets both members.
    uint32_t modes = onvif_spelling_bits(node, "Mode", kModes, 2, 0, 0);
    options->Mode_Bistable = (modes & 1) ? 1 : 0;
    options->Mode_Monostable = (modes & 2) ? 1 : 0;
    VX_CHILD_TEXT_FLAG(node, "DelayTimes", options->DelayTimes, options->DelayTimesFlag);
    VX_CHILD_BOOL_FLAG(node, "Discrete", options->Discrete, options->DiscreteFlag);
    VX_ATTR_TEXT(node, "token", options->token);
    return 1;
}

int parse_DigitalInput(XMLN* node, onvif_DigitalInput* input)
{
    VX_ATTR_TEXT(node, "token", input->token);
    const char* idle = xml_attr_get(node, "IdleState");
    // The attribute is optional, and the flag lets the caller tell a missing idle state from a
    // reported one.
    if (idle) {
        input->IdleState = onvif_StringToDigitalIdleState(idle);
        input->IdleStateFlag = 1;
    }
    return 1;
}

int parse_DigitalInputConfigurationOptions(XMLN* node, onvif_DigitalInputConfigurationOptions* options)
{
    uint32_t bits = onvif_spelling_bits(node, "IdleState", kIdleStates, 2, 0, 0);
    options->IdleState_closed = (bits & 1) ? 1 : 0;
    options->IdleState_open = (bits & 2) ? 1 : 0;
    return 1;
}

int parse_SerialPortConfiguration(XMLN* node, onvif_SerialPortConfiguration* cfg)
{
    VX_CHILD_INT(node, "BaudRate", cfg->BaudRate);
    VX_CHILD_INT(node, "CharacterLength", cfg->CharacterLength);
    VX_CHILD_FLOAT(node, "StopBit", cfg->StopBit);
    VX_ATTR_TEXT(node, "token", cfg->token);
    VX_CHILD_ENUM(node, "ParityBit", cfg->ParityBit, ParityBit);
    const char* type = xml_attr_get(node, "type");
    // Without the attribute the type keeps what the record held before, which matters for
    // GetSerialPortConfiguration because its record is not cleared before the call.
    if (type)
        cfg->type = onvif_StringToSerialPortType(type);
    return 1;
}

int parse_ParityBitList(XMLN* node, onvif_ParityBitList* list)
{
    // Starting from zero makes a second parse into the same list replace the old items instead of
    // adding to them.
    list->sizeItems = 0;
    VX_FOR_RUN(item, node, "Items")
    {
        // Items has room for 10, so of 12 received entries the first ten are kept. An empty entry
        // also ends the loop, and the entries after it are not read.
        if (item->data == nullptr || item->data[0] == '\0' || list->sizeItems >= 10)
            break;
        list->Items[list->sizeItems++] = onvif_StringToParityBit(item->data);
    }
    return 1;
}

int parse_SerialPortOptions(XMLN* node, onvif_SerialPortConfigurationOptions* options)
{
    // Each list is looked up on its own, so a device may leave out any of them and that list stays
    // as the caller's zeroed record had it.
    XMLN* n = xml_node_soap_get(node, "BaudRateList");
    if (n)
        parse_IntList(n, &options->BaudRateList);
    n = xml_node_soap_get(node, "ParityBitList");
    if (n)
        parse_ParityBitList(n, &options->ParityBitList);
    n = xml_node_soap_get(node, "CharacterLengthList");
    if (n)
        parse_IntList(n, &options->CharacterLengthList);
    n = xml_node_soap_get(node, "StopBitList");
    if (n)
        parse_FloatList(n, &options->StopBitList);
    VX_ATTR_TEXT(node, "token", options->token);
    return 1;
}

ONVIF_CHILD_PARSER(tmd, GetServiceCapabilities, "Capabilities", ONVIF_INTO_CAPS(parse_DeviceIOServiceCapabilities))
ONVIF_RUN_PARSER(tmd, GetRelayOutputs, "RelayOutputs", RelayOutputs, RelayOutput, parse_RelayOutput)
ONVIF_RUN_PARSER(tmd, GetRelayOutputOptions,
    "RelayOutputOptions", RelayOutputOptions, RelayOutputOptions, parse_RelayOutputOptions)
ONVIF_RUN_PARSER(tmd, GetDigitalInputs, "DigitalInputs", DigitalInputs, DigitalInput, parse_DigitalInput)
ONVIF_CHILD_PARSER(tmd, GetDigitalInputConfigurationOptions,
    "DigitalInputOptions", ONVIF_INTO_RECORD(parse_DigitalInputConfigurationOptions))

int parse_tmd_GetSerialPorts(XMLN* p_node, tmd_GetSerialPorts_RES* p_res)
{
    VX_FOR_RUN(s, p_node, "SerialPort")
    {
        // Each SerialPort element adds one list item holding just its token. If no item can be
        // added, that port is skipped and the loop goes on.
        _SerialPortList* item = onvif_add_SerialPort(&p_res->SerialPorts);
        if (item)
            VX_ATTR_TEXT(s, "token", item->SerialPort.token);
    }
    return 1;
}

ONVIF_CHILD_PARSER(tmd, GetSerialPortConfiguration,
    "SerialPortConfiguration", ONVIF_INTO_RECORD(parse_SerialPortConfiguration))
ONVIF_CHILD_PARSER(tmd, GetSerialPortConfigurationOptions,
    "SerialPortOptions", ONVIF_INTO_RECORD(parse_SerialPortOptions))

int parse_tmd_SendReceiveSerialCommand(XMLN* p_node, tmd_SendReceiveSerialCommand_RES* p_res)
{
    XMLN* data = xml_node_soap_get(p_node, "SerialData");
    // A reply without SerialData still counts as success; the caller sees the clear
    // SerialDataFlag.
    if (data == nullptr)
        return 1;
    const char* binary = onvif_child_text(data, "Binary");
    if (binary)
        take_serial_data(p_res, binary, 0);
    // String is read after Binary, and this order is what lets it win when both are present.
    const char* text = onvif_child_text(data, "String");
    if (text)
        take_serial_data(p_res, text, 1);
    // The flag records that the SerialData element was there, even if neither child had text, so
    // it alone does not prove that there is data.
    p_res->SerialDataFlag = 1;
    return 1;
}
