// Device IO reply parsers over replies written from the ONVIF device IO schema.
#include "onvif/services/deviceio/tmd_parse.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vxtest::ParsedXml;

// Adjacent string literals are joined by the compiler, so NS is pasted into each root element as
// its attributes; the leading space keeps it apart from the element name. The replies here are
// bare body elements with no envelope around them, so the root itself has to bind the tmd and tt
// prefixes.
#define NS " xmlns:tmd=\"http://www.onvif.org/ver10/deviceIO/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\""

// Each block feeds one reply root straight to its parser with a zeroed result struct, since the
// optional fields are judged by flags that must start at 0. The lists a parser returns belong to
// the caller and are released with the matching onvif_free call, which takes the address of the
// list head.
TEST(TmdParse, RelaysOptionsAndInputs)
{
    // The reply mixes prefixes: the RelayOutputs element is tmd, while the Properties inside it
    // and their children are tt. The token comes from an attribute, not a child element.
    ParsedXml relays("<tmd:GetRelayOutputsResponse" NS "><tmd:RelayOutputs token=\"Relay_1\"><tt:Properties><tt:Mode>"
                     "Monostable</tt:Mode><tt:DelayTime>PT5S</tt:DelayTime><tt:IdleState>open</tt:IdleState>"
                     "</tt:Properties></tmd:RelayOutputs></tmd:GetRelayOutputsResponse>");
    tmd_GetRelayOutputs_RES r = {};
    ASSERT_EQ(1, parse_tmd_GetRelayOutputs(relays.root(), &r));
    ASSERT_NE(nullptr, r.RelayOutputs);
    EXPECT_STREQ("Relay_1", r.RelayOutputs->RelayOutput.token);
    EXPECT_EQ(RelayMode_Monostable, r.RelayOutputs->RelayOutput.Properties.Mode);
    // The duration text is converted to whole seconds, so PT5S gives 5.
    EXPECT_EQ(5, r.RelayOutputs->RelayOutput.Properties.DelayTime);
    onvif_free_RelayOutputs(&r.RelayOutputs);

    ParsedXml options("<tmd:GetRelayOutputOptionsResponse" NS "><tmd:RelayOutputOptions token=\"Relay_1\"><tmd:Mode>"
                      "Bistable</tmd:Mode><tmd:Mode>Monostable</tmd:Mode><tmd:DelayTimes>1 120</tmd:DelayTimes>"
                      "</tmd:RelayOutputOptions></tmd:GetRelayOutputOptionsResponse>");
    tmd_GetRelayOutputOptions_RES o = {};
    ASSERT_EQ(1, parse_tmd_GetRelayOutputOptions(options.root(), &o));
    ASSERT_NE(nullptr, o.RelayOutputOptions);
    // Mode repeats in the reply, and each occurrence sets the flag for its own value. Bistable
    // followed by Monostable must leave both flags at 1, not just the last one.
    EXPECT_EQ(1u, o.RelayOutputOptions->RelayOutputOptions.Mode_Bistable);
    EXPECT_EQ(1u, o.RelayOutputOptions->RelayOutputOptions.Mode_Monostable);
    EXPECT_EQ(1u, o.RelayOutputOptions->RelayOutputOptions.DelayTimesFlag);
    // No Discrete element was sent, so its flag keeps the 0 from the initialiser while DelayTimes
    // sets its own flag.
    EXPECT_EQ(0u, o.RelayOutputOptions->RelayOutputOptions.DiscreteFlag);
    onvif_free_RelayOutputOptions(&o.RelayOutputOptions);

    // The first input has no IdleState attribute and the second has one, so the flag is what tells
    // an absent state from a real value.
    ParsedXml inputs("<tmd:GetDigitalInputsResponse" NS "><tmd:DigitalInputs token=\"DI_1\"/><tmd:DigitalInputs "
                     "token=\"DI_2\" IdleState=\"open\"/></tmd:GetDigitalInputsResponse>");
    tmd_GetDigitalInputs_RES d = {};
    ASSERT_EQ(1, parse_tmd_GetDigitalInputs(inputs.root(), &d));
    ASSERT_NE(nullptr, d.DigitalInputs);
    EXPECT_EQ(0u, d.DigitalInputs->DigitalInput.IdleStateFlag);
    // Nodes follow document order: DI_1 is the head and DI_2 is next.
    ASSERT_NE(nullptr, d.DigitalInputs->next);
    EXPECT_EQ(1u, d.DigitalInputs->next->DigitalInput.IdleStateFlag);
    EXPECT_EQ(DigitalIdleState_open, d.DigitalInputs->next->DigitalInput.IdleState);
    onvif_free_DigitalInputs(&d.DigitalInputs);

    ParsedXml idle("<tmd:GetDigitalInputConfigurationOptionsResponse" NS "><tmd:DigitalInputOptions><tmd:IdleState>"
                   "open</tmd:IdleState></tmd:DigitalInputOptions></tmd:GetDigitalInputConfigurationOptionsResponse>");
    // This result holds plain flags and no list, so there is nothing to free afterwards. Only
    // "open" was offered, which leaves the closed flag at 0.
    tmd_GetDigitalInputConfigurationOptions_RES io = {};
    ASSERT_EQ(1, parse_tmd_GetDigitalInputConfigurationOptions(idle.root(), &io));
    EXPECT_EQ(0u, io.IdleState_closed);
    EXPECT_EQ(1u, io.IdleState_open);
}

// Covers both result shapes of the serial replies: a linked list of ports, and structs whose
// values and item arrays lie inside the caller's own variable.
TEST(TmdParse, SerialPortsOptionsAndData)
{
    ParsedXml ports("<tmd:GetSerialPortsResponse" NS "><tmd:SerialPort token=\"SP_1\"/><tmd:SerialPort token=\"SP_2\"/>"
                    "</tmd:GetSerialPortsResponse>");
    tmd_GetSerialPorts_RES p = {};
    ASSERT_EQ(1, parse_tmd_GetSerialPorts(ports.root(), &p));
    ASSERT_NE(nullptr, p.SerialPorts);
    ASSERT_NE(nullptr, p.SerialPorts->next);
    // Checking the second token shows that a repeated SerialPort element adds a node instead of
    // overwriting the first.
    EXPECT_STREQ("SP_2", p.SerialPorts->next->SerialPort.token);
    onvif_free_SerialPorts(&p.SerialPorts);

    ParsedXml cfg("<tmd:GetSerialPortConfigurationResponse" NS "><tmd:SerialPortConfiguration token=\"SP_1\" "
                  "type=\"RS485FullDuplex\"><tmd:BaudRate>19200</tmd:BaudRate><tmd:ParityBit>Odd</tmd:ParityBit>"
                  "<tmd:CharacterLength>7</tmd:CharacterLength><tmd:StopBit>1.5</tmd:StopBit>"
                  "</tmd:SerialPortConfiguration></tmd:GetSerialPortConfigurationResponse>");
    tmd_GetSerialPortConfiguration_RES c = {};
    // The port type is read from an attribute, and the other settings from child elements. StopBit
    // is a float because 1.5 is a legal value.
    ASSERT_EQ(1, parse_tmd_GetSerialPortConfiguration(cfg.root(), &c));
    EXPECT_EQ(19200, c.BaudRate);
    EXPECT_EQ(ParityBit_Odd, c.ParityBit);
    EXPECT_FLOAT_EQ(1.5f, c.StopBit);
    EXPECT_EQ(SerialPortType_RS485FullDuplex, c.type);

    // The Items under StopBitList use the tt prefix and those under ParityBitList use tmd, and
    // both lists must be filled.
    ParsedXml options("<tmd:GetSerialPortConfigurationOptionsResponse" NS "><tmd:SerialPortOptions token=\"SP_1\">"
                      "<tmd:StopBitList><tt:Items>1</tt:Items><tt:Items>2</tt:Items></tmd:StopBitList><tmd:ParityBitList>"
                      "<tmd:Items>Even</tmd:Items><tmd:Items>Mark</tmd:Items></tmd:ParityBitList></tmd:SerialPortOptions>"
                      "</tmd:GetSerialPortConfigurationOptionsResponse>");
    tmd_GetSerialPortConfigurationOptions_RES so = {};
    // Starting from 3 instead of 0 makes an untouched list distinguishable from one that was
    // reset. It also shows why callers should zero the struct first, since a stale count survives
    // parsing.
    so.BaudRateList.sizeItems = 3; // an absent list keeps its count
    ASSERT_EQ(1, parse_tmd_GetSerialPortConfigurationOptions(options.root(), &so));
    ASSERT_EQ(2u, so.StopBitList.sizeItems);
    EXPECT_FLOAT_EQ(1.0f, so.StopBitList.Items[0]);
    EXPECT_FLOAT_EQ(2.0f, so.StopBitList.Items[1]);
    ASSERT_EQ(2u, so.ParityBitList.sizeItems);
    EXPECT_EQ(ParityBit_Mark, so.ParityBitList.Items[1]);
    EXPECT_EQ(3u, so.BaudRateList.sizeItems);
    EXPECT_STREQ("SP_1", so.token);

    // The reply carries a Binary and a String child together. The expected result is the String
    // text with DataType 1.
    ParsedXml data("<tmd:SendReceiveSerialCommandResponse" NS "><tmd:SerialData><tmd:Binary>QVQ=</tmd:Binary>"
                   "<tmd:String>OK</tmd:String></tmd:SerialData></tmd:SendReceiveSerialCommandResponse>");
    tmd_SendReceiveSerialCommand_RES d = {};
    ASSERT_EQ(1, parse_tmd_SendReceiveSerialCommand(data.root(), &d));
    EXPECT_EQ(1u, d.SerialDataFlag);
    EXPECT_EQ(1, d.SerialData.DataType);
    EXPECT_STREQ("OK", d.SerialData.Data);
    onvif_free_SerialData(&d.SerialData);
    ParsedXml none("<tmd:SendReceiveSerialCommandResponse" NS "/>");
    tmd_SendReceiveSerialCommand_RES e = {};
    // An empty response still counts as parsed and returns 1. Callers must look at SerialDataFlag
    // before using Data, which stays null here.
    ASSERT_EQ(1, parse_tmd_SendReceiveSerialCommand(none.root(), &e));
    EXPECT_EQ(0u, e.SerialDataFlag);
    EXPECT_EQ(nullptr, e.SerialData.Data);
}

} // namespace
