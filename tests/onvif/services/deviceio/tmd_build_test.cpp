// Device IO request bodies: golden texts per conditional branch, bounds, and
// validation against the ONVIF device IO schema.
#include "onvif/services/deviceio/tmd_build.h"

#include "tests/onvif/svc_body_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vxtest::BodyFn;
using Row = vxtest::BodyRow;


// Builds the table of device IO request cases shared by the golden text test and the schema test.
// Each row holds a case name, a builder bound to a filled request, the root element, the exact
// expected body and, in two rows, part of a schema error that is expected. A row keeps the request
// as it stood when bound, so the blocks go on changing q or its flags to make the next case.
// Expected texts are compared whole, so a change in attribute order, spacing or line ends in a
// builder needs a matching change here.
std::vector<Row> rows()
{
    std::vector<Row> r;
    {
        tmd_GetRelayOutputOptions_REQ q = {};
        r.push_back({"GetRelayOutputOptions_all", vxtest::bind_body(build_tmd_GetRelayOutputOptions_xml, q),
            "tmd:GetRelayOutputOptions", "<tmd:GetRelayOutputOptions></tmd:GetRelayOutputOptions>"});
        // The optional token is governed by its flag: the row above, with the flag clear, gives an
        // empty element, and this one gives the token inside it.
        q.RelayOutputTokenFlag = 1;
        strcpy(q.RelayOutputToken, "Relay_1");
        r.push_back({"GetRelayOutputOptions_one", vxtest::bind_body(build_tmd_GetRelayOutputOptions_xml, q),
            "tmd:GetRelayOutputOptions",
            "<tmd:GetRelayOutputOptions><tmd:RelayOutputToken>Relay_1</tmd:RelayOutputToken>"
            "</tmd:GetRelayOutputOptions>"});
    }
    {
        // The token is left zeroed on purpose: the attribute is still written, with nothing
        // between the quotes, instead of being dropped or refused. The delay of 5 becomes the
        // duration PT5S.
        tmd_SetRelayOutputSettings_REQ q = {};
        q.Properties.Mode = RelayMode_Monostable;
        q.Properties.DelayTime = 5;
        q.Properties.IdleState = RelayIdleState_open;
        r.push_back({"SetRelayOutputSettings_empty_token", vxtest::bind_body(build_tmd_SetRelayOutputSettings_xml, q),
            "tmd:SetRelayOutputSettings",
            "<tmd:SetRelayOutputSettings><tmd:RelayOutput token=\"\"><tt:Properties><tt:Mode>Monostable</tt:Mode>"
            "<tt:DelayTime>PT5S</tt:DelayTime><tt:IdleState>open</tt:IdleState></tt:Properties></tmd:RelayOutput>"
            "</tmd:SetRelayOutputSettings>"});
        tmd_SetRelayOutputState_REQ s = {};
        strcpy(s.RelayOutputToken, "Relay_1");
        s.LogicalState = RelayLogicalState_active;
        r.push_back({"SetRelayOutputState", vxtest::bind_body(build_tmd_SetRelayOutputState_xml, s), "tmd:SetRelayOutputState",
            "<tmd:SetRelayOutputState><tmd:RelayOutputToken>Relay_1</tmd:RelayOutputToken><tmd:LogicalState>active"
            "</tmd:LogicalState></tmd:SetRelayOutputState>",
            // The device IO description reuses the device service's element here.
            "SetRelayOutputState': No matching global declaration"});
    }
    {
        tmd_GetDigitalInputConfigurationOptions_REQ q = {};
        q.TokenFlag = 1;
        strcpy(q.Token, "DI_1");
        r.push_back({"GetDigitalInputConfigurationOptions", vxtest::bind_body(build_tmd_GetDigitalInputConfigurationOptions_xml, q),
            "tmd:GetDigitalInputConfigurationOptions",
            "<tmd:GetDigitalInputConfigurationOptions><tmd:Token>DI_1</tmd:Token>"
            "</tmd:GetDigitalInputConfigurationOptions>"});
    }
    {
        // A zeroed request has no input list, which the builder accepts and turns into an empty
        // wrapper. The last column names the element the schema then reports, so this row expects
        // a validation error.
        tmd_SetDigitalInputConfigurations_REQ q = {};
        r.push_back({"SetDigitalInputConfigurations_empty", vxtest::bind_body(build_tmd_SetDigitalInputConfigurations_xml, q),
            "tmd:SetDigitalInputConfigurations",
            "<tmd:SetDigitalInputConfigurations></tmd:SetDigitalInputConfigurations>",
            "DigitalInputs"}); // the schema wants at least one input
    }
    {
        tmd_GetSerialPortConfiguration_REQ q = {};
        strcpy(q.SerialPortToken, "SP_1");
        r.push_back({"GetSerialPortConfiguration", vxtest::bind_body(build_tmd_GetSerialPortConfiguration_xml, q),
            "tmd:GetSerialPortConfiguration",
            "<tmd:GetSerialPortConfiguration><tmd:SerialPortToken>SP_1</tmd:SerialPortToken>"
            "</tmd:GetSerialPortConfiguration>"});
        // The options query takes the same request type, so q is bound again unchanged and only
        // the element name differs.
        r.push_back({"GetSerialPortConfigurationOptions", vxtest::bind_body(build_tmd_GetSerialPortConfigurationOptions_xml, q),
            "tmd:GetSerialPortConfigurationOptions",
            "<tmd:GetSerialPortConfigurationOptions><tmd:SerialPortToken>SP_1</tmd:SerialPortToken>"
            "</tmd:GetSerialPortConfigurationOptions>"});
    }
    {
        // In the expected text the fields inside the configuration each end in \r\n, while
        // ForcePersistance after it does not. A stop bit of 2 is written with one decimal, as 2.0.
        tmd_SetSerialPortConfiguration_REQ q = {};
        strcpy(q.SerialPortConfiguration.token, "SP_1");
        q.SerialPortConfiguration.type = SerialPortType_RS485HalfDuplex;
        q.SerialPortConfiguration.BaudRate = 0; // no range check
        q.SerialPortConfiguration.ParityBit = ParityBit_Even;
        q.SerialPortConfiguration.CharacterLength = 8;
        q.SerialPortConfiguration.StopBit = 2;
        q.ForcePersistance = 1;
        r.push_back({"SetSerialPortConfiguration", vxtest::bind_body(build_tmd_SetSerialPortConfiguration_xml, q),
            "tmd:SetSerialPortConfiguration",
            "<tmd:SetSerialPortConfiguration><tmd:SerialPortConfiguration token=\"SP_1\" type=\"RS485HalfDuplex\">"
            "<tmd:BaudRate>0</tmd:BaudRate>\r\n<tmd:ParityBit>Even</tmd:ParityBit>\r\n<tmd:CharacterLength>8"
            "</tmd:CharacterLength>\r\n<tmd:StopBit>2.0</tmd:StopBit>\r\n</tmd:SerialPortConfiguration>"
            "<tmd:ForcePersistance>true</tmd:ForcePersistance></tmd:SetSerialPortConfiguration>"});
    }
    {
        // With no flags set, just the port token is written and the whole command part is left
        // out.
        tmd_SendReceiveSerialCommand_REQ q = {};
        strcpy(q.Token, "SP_1");
        r.push_back({"SendReceiveSerialCommand_bare", vxtest::bind_body(build_tmd_SendReceiveSerialCommand_xml, q),
            "tmd:SendReceiveSerialCommand",
            "<tmd:SendReceiveSerialCommand><tmd:Token>SP_1</tmd:Token></tmd:SendReceiveSerialCommand>"});
        // The request stores a pointer to this text, not the characters, and the rows are used
        // after rows() has returned. Static storage keeps the pointer valid; an ordinary local
        // array would be gone by then.
        static char at[] = "AT&1";
        q.SerialCommand.SerialDataFlag = q.SerialCommand.TimeOutFlag = 1;
        q.SerialCommand.DataLengthFlag = q.SerialCommand.DelimiterFlag = 1;
        q.SerialCommand.SerialData.DataType = 1;
        q.SerialCommand.SerialData.Data = at;
        // Above 2147483647, the largest signed 32-bit value, so formatting it as signed would give
        // a negative duration. The expected text is PT3000000000S.
        q.SerialCommand.TimeOut = 3000000000u;
        q.SerialCommand.DataLength = 16;
        strcpy(q.SerialCommand.Delimiter, ";");
        r.push_back({"SendReceiveSerialCommand_all", vxtest::bind_body(build_tmd_SendReceiveSerialCommand_xml, q),
            "tmd:SendReceiveSerialCommand",
            "<tmd:SendReceiveSerialCommand><tmd:Token>SP_1</tmd:Token><tmd:SerialData><tmd:String>AT&amp;1"
            "</tmd:String></tmd:SerialData><tmd:TimeOut>PT3000000000S</tmd:TimeOut><tmd:DataLength>16"
            "</tmd:DataLength><tmd:Delimiter>;</tmd:Delimiter></tmd:SendReceiveSerialCommand>"});
        static char b64[] = "QVQ=";
        // Type 0 selects the Binary element, and the text goes out as given: the caller supplies
        // it already encoded and the builder adds no encoding of its own.
        q.SerialCommand.SerialData.DataType = 0;
        q.SerialCommand.SerialData.Data = b64;
        // TimeOut, DataLength and Delimiter keep their values from the previous row. Their absence
        // from the expected body shows that the flags decide, not the contents.
        q.SerialCommand.TimeOutFlag = q.SerialCommand.DataLengthFlag = q.SerialCommand.DelimiterFlag = 0;
        r.push_back({"SendReceiveSerialCommand_binary", vxtest::bind_body(build_tmd_SendReceiveSerialCommand_xml, q),
            "tmd:SendReceiveSerialCommand",
            "<tmd:SendReceiveSerialCommand><tmd:Token>SP_1</tmd:Token><tmd:SerialData><tmd:Binary>QVQ=</tmd:Binary>"
            "</tmd:SerialData></tmd:SendReceiveSerialCommand>"});
    }
    return r;
}

// Needs no schema files, so these checks run on every machine, even where the schema test is
// skipped.
TEST(TmdBuild, GoldenBodiesWellFormedAndBounded)
{
    vxtest::expect_golden_rows(rows());
}

TEST(TmdBuild, BodiesValidateAgainstSchema)
{
    // A missing kit is reported as a skip, not a failure, because the schema files are an optional
    // install.
    if (!vxtest::schema_kit_present())
        GTEST_SKIP() << "ONVIF schema kit not installed";
    vxtest::expect_schema_rows(rows());
}

TEST(TmdBuild, InputsStopBitsAndRefusals)
{
    // Covers what the table leaves out: a list with real nodes, a fractional stop bit and requests
    // that must be refused.
    _DigitalInputList* inputs = nullptr;
    _DigitalInputList* a = onvif_add_DigitalInput(&inputs);
    strcpy(a->DigitalInput.token, "DI_1");
    _DigitalInputList* b = onvif_add_DigitalInput(&inputs);
    strcpy(b->DigitalInput.token, "DI_2");
    // Only the second input has the flag, so one body shows both forms: DI_1 with just its token
    // and DI_2 with IdleState="open" as well. Nodes are written in the order they were added.
    b->DigitalInput.IdleStateFlag = 1;
    b->DigitalInput.IdleState = DigitalIdleState_open;
    tmd_SetDigitalInputConfigurations_REQ req = {inputs};
    // build_body supplies the buffer and its size. The lambda captures req by reference, and req
    // points at the inputs list, so the body has to be built before that list is freed.
    std::string body = vxtest::build_body(
        [&](char* buf, int n) { return build_tmd_SetDigitalInputConfigurations_xml(buf, n, nullptr, &req); });
    EXPECT_EQ("<tmd:SetDigitalInputConfigurations><tmd:DigitalInputs token=\"DI_1\" /><tmd:DigitalInputs "
              "token=\"DI_2\" IdleState=\"open\" /></tmd:SetDigitalInputConfigurations>",
        body);
    EXPECT_EQ("", vxtest::schema_errors({{"inputs", body}})["inputs"]);
    onvif_free_DigitalInputs(&inputs);

    onvif_SerialPortConfiguration port = {};
    // Complements the whole number in the table: 2 is written as 2.0, and here the half must
    // survive as 1.5. The builder for the inner element is called directly, so no request wrapper
    // is needed.
    port.StopBit = 1.5f;
    EXPECT_NE(vxtest::build_body([&](char* buf, int n) { return build_SerialPortConfiguration_xml(buf, n, &port); })
                  .find("<tmd:StopBit>1.5</tmd:StopBit>"),
        std::string::npos);

    // Serial data flagged but not given is refused, not read through a null pointer.
    tmd_SendReceiveSerialCommand_REQ cmd = {};
    // Data is still null from the initialiser, so flag and pointer disagree. The builder reports
    // -1 instead of leaving the element out.
    cmd.SerialCommand.SerialDataFlag = 1;
    char buf[256];
    EXPECT_EQ(-1, build_tmd_SendReceiveSerialCommand_xml(buf, sizeof(buf), nullptr, &cmd));
    EXPECT_EQ(-1, build_tmd_SetSerialPortConfiguration_xml(buf, sizeof(buf), nullptr, nullptr));
    // A null request is an error, unlike a request whose list is empty, which the table expects to
    // build an empty wrapper.
    EXPECT_EQ(-1, build_tmd_SetDigitalInputConfigurations_xml(buf, sizeof(buf), nullptr, nullptr));
}

} // namespace
