// The simulator's thermal and physical access control services: offered with
// --with, found by the client's service read, and every reply conforms to its
// schema.
#include "onvif/device_state/onvif_device_reads.h"
#include "tests/onvif/onvif_schema_check.h"
#include "tests/onvif/pacs_sim_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs a simulator with the access control and thermal services added and checks it from two
// sides. One test lets the real client read the service list and compares the address paths it
// stored per service. The other fills the simulator with records, posts a table of raw operations,
// and collects the reply bodies under labels. Those bodies go to the schema checker together at
// the end, so a wrong status on one operation does not keep the others from being validated.
TEST(CameraSimPacs, ServicesAreFoundByTheServiceRead)
{
    vxtest::CameraSim sim;
    ASSERT_TRUE(vxtest::start_pacs_sim(sim));
    ONVIF_DEVICE device;
    sim.init_device(&device);
    // The capability paths below are filled by this read, so a failure here ends the test before
    // they are compared.
    ASSERT_EQ(1, GetServices(&device)) << onvif_GetErrString(&device);
    const onvif_Capabilities& c = device.Capabilities;
    EXPECT_STREQ("/onvif/accesscontrol_service", c.AccessControl.XAddr.path);
    EXPECT_STREQ("/onvif/doorcontrol_service", c.DoorControl.XAddr.path);
    EXPECT_STREQ("/onvif/credential_service", c.Credential.XAddr.path);
    EXPECT_STREQ("/onvif/accessrules_service", c.AccessRules.XAddr.path);
    EXPECT_STREQ("/onvif/schedule_service", c.Schedule.XAddr.path);
    EXPECT_STREQ("/onvif/thermal_service", c.Thermal.XAddr.path);
}

TEST(CameraSimPacs, RepliesConformToTheSchema)
{
    vxtest::CameraSim sim;
    ASSERT_TRUE(vxtest::start_pacs_sim(sim));
    // The fill has to come before the table is posted, because the requests name tokens such as
    // Area_1, Door_1 and Credential_1. The limit of 1 goes with the last row, which asks for two
    // credentials at once.
    ASSERT_TRUE(sim.control("{\"pacs_fill\": {\"accesspoints\": 2, \"areas\": 2, \"doors\": 2, \"credentials\": 2, "
                            "\"accessprofiles\": 2, \"schedules\": 2, \"specialdaygroups\": 2}, \"pacs_max_limit\": 1}"));
    const std::string tac = "http://www.onvif.org/ver10/accesscontrol/wsdl";
    const std::string tdc = "http://www.onvif.org/ver10/doorcontrol/wsdl";
    const std::string tcr = "http://www.onvif.org/ver10/credential/wsdl";
    const std::string tar = "http://www.onvif.org/ver10/accessrules/wsdl";
    const std::string tsc = "http://www.onvif.org/ver10/schedule/wsdl";
    const std::string tth = "http://www.onvif.org/ver10/thermal/wsdl";
    struct Case {
        std::string ns, prefix, name, inner;
    } cases[] = {
        {tac, "tac", "GetServiceCapabilities", ""},
        {tac, "tac", "GetAccessPointInfoList", ""},
        {tac, "tac", "GetAccessPointList", "<tac:Limit>5</tac:Limit>"},
        {tac, "tac", "GetAreaList", ""},
        {tac, "tac", "GetAreaInfo", "<tac:Token>Area_1</tac:Token>"},
        {tac, "tac", "GetAccessPointState", "<tac:Token>AccessPoint_1</tac:Token>"},
        {tdc, "tdc", "GetServiceCapabilities", ""},
        {tdc, "tdc", "GetDoorInfoList", ""},
        {tdc, "tdc", "GetDoors", "<tdc:Token>Door_1</tdc:Token>"},
        {tdc, "tdc", "GetDoorState", "<tdc:Token>Door_1</tdc:Token>"},
        {tcr, "tcr", "GetServiceCapabilities", ""},
        {tcr, "tcr", "GetCredentialInfoList", "<tcr:Limit>1</tcr:Limit>"},
        {tcr, "tcr", "GetCredentials", "<tcr:Token>Credential_1</tcr:Token>"},
        {tcr, "tcr", "GetCredentialState", "<tcr:Token>Credential_1</tcr:Token>"},
        {tcr, "tcr", "GetSupportedFormatTypes",
            "<tcr:CredentialIdentifierTypeName>pt:Card</tcr:CredentialIdentifierTypeName>"},
        {tcr, "tcr", "GetCredentialIdentifiers", "<tcr:CredentialToken>Credential_1</tcr:CredentialToken>"},
        {tar, "tar", "GetServiceCapabilities", ""},
        {tar, "tar", "GetAccessProfileList", ""},
        {tar, "tar", "GetAccessProfileInfo", "<tar:Token>AccessProfile_1</tar:Token>"},
        {tsc, "tsc", "GetServiceCapabilities", ""},
        {tsc, "tsc", "GetScheduleList", ""},
        {tsc, "tsc", "GetScheduleInfo", "<tsc:Token>Schedule_1</tsc:Token>"},
        {tsc, "tsc", "GetSpecialDayGroupList", ""},
        {tsc, "tsc", "GetScheduleState", "<tsc:Token>Schedule_1</tsc:Token>"},
        {tth, "tth", "GetServiceCapabilities", ""},
        {tth, "tth", "GetConfigurations", ""},
        {tth, "tth", "GetConfigurationOptions", "<tth:VideoSourceToken>VideoSource_1</tth:VideoSourceToken>"},
        {tth, "tth", "GetRadiometryConfiguration", "<tth:VideoSourceToken>VideoSource_1</tth:VideoSourceToken>"},
        {tth, "tth", "GetRadiometryConfigurationOptions",
            "<tth:VideoSourceToken>VideoSource_1</tth:VideoSourceToken>"},
        // A refusal is a SOAP fault of its own.
        {tcr, "tcr", "GetCredentials",
            "<tcr:Token>a</tcr:Token><tcr:Token>b</tcr:Token>"},
    };
    std::vector<std::pair<std::string, std::string>> docs;
    int i = 0;
    for (const Case& c : cases) {
        std::string op = "<" + c.prefix + ":" + c.name + ">" + c.inner + "</" + c.prefix + ":" + c.name + ">";
        // The operations go to the device service path whatever their namespace, so the operation
        // is picked by namespace and name here and the per-service paths are not exercised.
        auto [status, body] = sim.soap("/onvif/device_service", c.ns, c.prefix, c.name, op);
        // The refused request is recognised by position: with 30 rows, i is 29 on the last one. A
        // new row must go above it, or the 400 would be expected of the wrong request.
        bool refusal = i == int(sizeof(cases) / sizeof(cases[0])) - 1;
        EXPECT_EQ(refusal ? 400 : 200, status) << c.name << ": " << body;
        // The running number keeps labels distinct when an operation appears twice: GetCredentials
        // gives tcr-GetCredentials-12 and tcr-GetCredentials-29. The increment sits here, after
        // the refusal check has used i.
        docs.push_back({c.prefix + "-" + c.name + "-" + std::to_string(i++), body});
    }
    // The refusal body is in this list too, so the fault has to conform just as the ordinary
    // replies do.
    EXPECT_EQ("valid", vxtest::onvif_schema_validate_all(docs));
}

} // namespace
