// Request bodies of the device IO service.
#include "onvif/services/deviceio/tmd_build.h"

#include "onvif/core/onvif_out_xml.h"

namespace {

// Writes the request bodies of the device IO service as XML text through an ONVIF_OUT. The w_
// functions append the members of one record, and the b_ functions lay out the body of an
// operation, calling the w_ functions where a record is nested. The macro rows at the end tie each
// body writer to its operation, while build_RelayOut_xml runs a record writer straight over a
// caller's buffer. Optional members go out only when their flag bit is set. Tokens and free text
// go through onvif_out_elem or onvif_out_attr, and formatted printing is kept for numbers, enum
// spellings and fixed markup.
void w_relay_properties(ONVIF_OUT* o, const onvif_RelayOutput* r)
{
    onvif_out_printf(o,
        "<tt:Properties><tt:Mode>%s</tt:Mode><tt:DelayTime>PT%dS</tt:DelayTime><tt:IdleState>%s</tt:IdleState>"
        "</tt:Properties>",
        onvif_RelayModeToString(r->Properties.Mode), r->Properties.DelayTime,
        onvif_RelayIdleStateToString(r->Properties.IdleState));
}

// Token and type are not written here, because b_set_serial_port puts them as attributes on the
// enclosing element. A StopBit of 1 is sent as 1.0 and 1.5 as 1.5.
void w_serial_port(ONVIF_OUT* o, const onvif_SerialPortConfiguration* c)
{
    onvif_out_printf(o,
        "<tmd:BaudRate>%d</tmd:BaudRate>\r\n<tmd:ParityBit>%s</tmd:ParityBit>\r\n"
        "<tmd:CharacterLength>%d</tmd:CharacterLength>\r\n<tmd:StopBit>%0.1f</tmd:StopBit>\r\n",
        c->BaudRate, onvif_ParityBitToString(c->ParityBit), c->CharacterLength, double(c->StopBit));
}

void w_serial_command(ONVIF_OUT* o, const onvif_SendReceiveSerialCommand* c)
{
    if (c->SerialDataFlag) {
        // The refusal returns at once, so none of the later members are appended after it.
        if (c->SerialData.Data == nullptr) {
            onvif_out_refuse(o, "SendReceiveSerialCommand", "serial data flagged but not given");
            return;
        }
        onvif_out_printf(o, "<tmd:SerialData>");
        // A non-zero DataType selects tmd:String and zero tmd:Binary. Data is handed over as text
        // in both cases and nothing here encodes it, so binary data must already be in its text
        // form.
        onvif_out_elem(o, c->SerialData.DataType ? "tmd:String" : "tmd:Binary", c->SerialData.Data);
        onvif_out_printf(o, "</tmd:SerialData>");
    }
    if (c->TimeOutFlag)
        onvif_out_printf(o, "<tmd:TimeOut>PT%uS</tmd:TimeOut>", c->TimeOut);
    if (c->DataLengthFlag)
        onvif_out_elem_int(o, "tmd:DataLength", c->DataLength);
    if (c->DelimiterFlag)
        onvif_out_elem(o, "tmd:Delimiter", c->Delimiter);
}

void b_relay_options(ONVIF_OUT* o, const tmd_GetRelayOutputOptions_REQ* r)
{
    if (r->RelayOutputTokenFlag)
        onvif_out_elem(o, "tmd:RelayOutputToken", r->RelayOutputToken);
}

void b_relay_settings(ONVIF_OUT* o, const tmd_SetRelayOutputSettings_REQ* r)
{
    // The start tag is left open so that the token attribute can be added; the ">" must come after
    // it.
    onvif_out_printf(o, "<tmd:RelayOutput");
    onvif_out_attr(o, "token", r->token);
    onvif_out_printf(o, ">");
    // The request type is an alias of onvif_RelayOutput, so the record goes unchanged to the
    // writer that build_RelayOut_xml uses.
    w_relay_properties(o, r);
    onvif_out_printf(o, "</tmd:RelayOutput>");
}

void b_relay_state(ONVIF_OUT* o, const tmd_SetRelayOutputState_REQ* r)
{
    onvif_out_elem(o, "tmd:RelayOutputToken", r->RelayOutputToken);
    onvif_out_printf(o, "<tmd:LogicalState>%s</tmd:LogicalState>", onvif_RelayLogicalStateToString(r->LogicalState));
}

void b_input_options(ONVIF_OUT* o, const tmd_GetDigitalInputConfigurationOptions_REQ* r)
{
    if (r->TokenFlag)
        onvif_out_elem(o, "tmd:Token", r->Token);
}

void b_inputs(ONVIF_OUT* o, const tmd_SetDigitalInputConfigurations_REQ* r)
{
    // One self-closing element is written per list node, and a null head gives an empty body.
    for (const _DigitalInputList* n = r->DigitalInputs; n; n = n->next) {
        onvif_out_printf(o, "<tmd:DigitalInputs");
        onvif_out_attr(o, "token", n->DigitalInput.token);
        if (n->DigitalInput.IdleStateFlag)
            onvif_out_printf(o, " IdleState=\"%s\"", onvif_DigitalIdleStateToString(n->DigitalInput.IdleState));
        onvif_out_printf(o, " />");
    }
}

// Serves both GetSerialPortConfiguration and GetSerialPortConfigurationOptions, whose request
// types are the same record.
void b_serial_token(ONVIF_OUT* o, const tmd_GetSerialPortConfiguration_REQ* r)
{
    onvif_out_elem(o, "tmd:SerialPortToken", r->SerialPortToken);
}

void b_set_serial_port(ONVIF_OUT* o, const tmd_SetSerialPortConfiguration_REQ* r)
{
    const onvif_SerialPortConfiguration* c = &r->SerialPortConfiguration;
    onvif_out_printf(o, "<tmd:SerialPortConfiguration");
    onvif_out_attr(o, "token", c->token);
    // The leading space parts type from the token attribute, and the ">" ends the start tag, so
    // this must stay between the token and the child elements.
    onvif_out_printf(o, " type=\"%s\">", onvif_SerialPortTypeToString(c->type));
    w_serial_port(o, c);
    onvif_out_printf(o, "</tmd:SerialPortConfiguration>");
    // This member has no flag, so it is sent in every request, false included.
    onvif_out_elem_bool(o, "tmd:ForcePersistance", r->ForcePersistance);
}

void b_serial_command(ONVIF_OUT* o, const tmd_SendReceiveSerialCommand_REQ* r)
{
    onvif_out_elem(o, "tmd:Token", r->Token);
    w_serial_command(o, &r->SerialCommand);
}

} // namespace

int build_RelayOut_xml(char* buf, int size, const onvif_RelayOutput* relay)
{
    return onvif_out_run(buf, size, relay, w_relay_properties);
}
ONVIF_WRITER_ROW(SerialPortConfiguration, onvif_out_run, w_serial_port)
ONVIF_WRITER_ROW(SendReceiveSerialCommand, onvif_out_run, w_serial_command)
ONVIF_BODY_ROW(tmd, GetRelayOutputOptions, b_relay_options)
ONVIF_BODY_ROW(tmd, SetRelayOutputSettings, b_relay_settings)
ONVIF_BODY_ROW(tmd, SetRelayOutputState, b_relay_state)
ONVIF_BODY_ROW(tmd, GetDigitalInputConfigurationOptions, b_input_options)
ONVIF_BODY_ROW(tmd, SetDigitalInputConfigurations, b_inputs)
ONVIF_BODY_ROW(tmd, GetSerialPortConfiguration, b_serial_token)
ONVIF_BODY_ROW(tmd, SetSerialPortConfiguration, b_set_serial_port)
ONVIF_BODY_ROW(tmd, GetSerialPortConfigurationOptions, b_serial_token)
ONVIF_BODY_ROW(tmd, SendReceiveSerialCommand, b_serial_command)
