// Door control reply parsers over replies written from the door control WSDL.
#include "onvif/services/doorcontrol/tdc_parse.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vxtest::ParsedXml;

// Wraps the inner XML in a response element named after the operation, so "GetDoors" gives
// tdc:GetDoorsResponse. Only the tdc prefix is declared here, so child elements must use it; the
// "pt:" in a door type is plain text and needs no declaration.
std::string response(const std::string& op, const std::string& inner)
{
    return "<tdc:" + op + "Response xmlns:tdc=\"http://www.onvif.org/ver10/doorcontrol/wsdl\">" + inner +
           "</tdc:" + op + "Response>";
}

// Follows one door from XML to struct, covering attribute booleans, durations, and an optional
// timing that is present beside one that is absent.
TEST(TdcParse, DoorsWithCapabilitiesAndTimings)
{
    ParsedXml x(response("GetDoors", "<tdc:Door token=\"D1\"><tdc:Name>Front</tdc:Name>"
                                     "<tdc:Capabilities Access=\"true\" Lock=\"1\" Fault=\"TRUE\"/>"
                                     "<tdc:DoorType>pt:Door</tdc:DoorType><tdc:Timings>"
                                     "<tdc:ReleaseTime>PT0S</tdc:ReleaseTime><tdc:OpenTime>PT1M</tdc:OpenTime>"
                                     "<tdc:PreAlarmTime>PT5S</tdc:PreAlarmTime></tdc:Timings></tdc:Door>"));
    tdc_GetDoors_RES r = {};
    ASSERT_EQ(1, parse_tdc_GetDoors(x.root(), &r));
    ASSERT_NE(nullptr, r.Door);
    // This reference points into the list node, so the list may be freed only after the last check
    // on d.
    const onvif_Door& d = r.Door->Door;
    EXPECT_STREQ("D1", d.DoorInfo.token);
    EXPECT_EQ(1, d.DoorInfo.Capabilities.Access);
    EXPECT_EQ(0, d.DoorInfo.Capabilities.Lock); // "1" is not "true"
    // "TRUE" is accepted while "1" is not, so the word is compared without regard to case.
    EXPECT_EQ(1, d.DoorInfo.Capabilities.Fault);
    EXPECT_STREQ("pt:Door", d.DoorType);
    EXPECT_EQ(0u, d.Timings.ReleaseTime);
    // Minutes are converted to seconds: PT1M gives 60.
    EXPECT_EQ(60u, d.Timings.OpenTime);
    // The flag tells a missing ExtendedReleaseTime from one that was sent as zero. ReleaseTime has
    // no flag, so its 0 could mean either.
    EXPECT_EQ(0u, d.Timings.ExtendedReleaseTimeFlag);
    EXPECT_EQ(1u, d.Timings.PreAlarmTimeFlag);
    EXPECT_EQ(5u, d.Timings.PreAlarmTime);
    onvif_free_Doors(&r.Door);
}

// Checks that a flag reports the presence of an element, whether or not it has content.
TEST(TdcParse, DoorStateWithAnEmptyTamper)
{
    ParsedXml x(response("GetDoorState", "<tdc:DoorState><tdc:LockPhysicalState>Locked</tdc:LockPhysicalState>"
                                         "<tdc:Alarm>DoorForcedOpen</tdc:Alarm><tdc:Tamper/>"
                                         "<tdc:Fault><tdc:Reason>jammed</tdc:Reason><tdc:State>FaultDetected"
                                         "</tdc:State></tdc:Fault><tdc:DoorMode>LockedDown</tdc:DoorMode>"
                                         "</tdc:DoorState>"));
    tdc_GetDoorState_RES s = {};
    ASSERT_EQ(1, parse_tdc_GetDoorState(x.root(), &s));
    // DoorPhysicalState is missing from the reply, so its flag stays 0 even though other states
    // were parsed.
    EXPECT_EQ(0u, s.DoorPhysicalStateFlag);
    EXPECT_EQ(1u, s.LockPhysicalStateFlag);
    EXPECT_EQ(LockPhysicalState_Locked, s.LockPhysicalState);
    EXPECT_EQ(DoorAlarmState_DoorForcedOpen, s.Alarm);
    // The empty Tamper element sets TamperFlag, but with no Reason child ReasonFlag stays 0 and
    // the text stays empty. Code that shows a reason has to check the inner flag as well.
    EXPECT_EQ(1u, s.TamperFlag);
    EXPECT_EQ(0u, s.Tamper.ReasonFlag);
    EXPECT_STREQ("", s.Tamper.Reason);
    EXPECT_EQ(1u, s.FaultFlag);
    EXPECT_STREQ("jammed", s.Fault.Reason);
    // Fault gives its Reason before its State, and both must be picked up.
    EXPECT_EQ(DoorFaultState_FaultDetected, s.Fault.State);
    EXPECT_EQ(DoorMode_LockedDown, s.DoorMode);
}

// Runs through the smaller reply shapes: a paged list, a single token and an attribute-only
// capabilities element.
TEST(TdcParse, InfoListTokenAndCapabilities)
{
    ParsedXml x(response("GetDoorInfoList", "<tdc:NextStartReference>n</tdc:NextStartReference>"
                                            "<tdc:DoorInfo token=\"D1\"><tdc:Name>a</tdc:Name>"
                                            "<tdc:Description>b</tdc:Description></tdc:DoorInfo>"));
    tdc_GetDoorInfoList_RES r = {};
    ASSERT_EQ(1, parse_tdc_GetDoorInfoList(x.root(), &r));
    // The reference for the next page sits beside the DoorInfo entries and is stored in the
    // result, not in a list node.
    EXPECT_STREQ("n", r.NextStartReference);
    ASSERT_NE(nullptr, r.DoorInfo);
    EXPECT_EQ(1u, r.DoorInfo->DoorInfo.DescriptionFlag);
    onvif_free_DoorInfos(&r.DoorInfo);
    ParsedXml token(response("CreateDoor", "<tdc:Token>D9</tdc:Token>"));
    tdc_CreateDoor_RES t = {};
    ASSERT_EQ(1, parse_tdc_CreateDoor(token.root(), &t));
    EXPECT_STREQ("D9", t.Token);
    ParsedXml caps(response("GetServiceCapabilities", "<tdc:Capabilities MaxLimit=\"6\" MaxDoors=\"2\"/>"));
    tdc_GetServiceCapabilities_RES c = {};
    ASSERT_EQ(1, parse_tdc_GetServiceCapabilities(caps.root(), &c));
    EXPECT_EQ(6, c.MaxLimit);
    ParsedXml none(response("GetServiceCapabilities", ""));
    tdc_GetServiceCapabilities_RES n = {};
    // A capabilities reply without its Capabilities element is a parse failure and returns 0. This
    // differs from optional parts, whose absence is only recorded in a flag.
    EXPECT_EQ(0, parse_tdc_GetServiceCapabilities(none.root(), &n));
}

} // namespace
