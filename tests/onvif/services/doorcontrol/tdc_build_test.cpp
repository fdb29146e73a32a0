// Door control request bodies: golden texts per branch, bounds and validation
// against the door control schema.
#include "onvif/services/doorcontrol/tdc_build.h"

#include "tests/onvif/svc_body_check.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using vxtest::bind_body;
using vxtest::BodyRow;

// Builds the table that both tests below run. A row holds a name, a callable that writes the body
// into a buffer of a given size, the element name of the operation and the exact text expected.
// The request structs are locals that change from one row to the next, so the rows depend on
// bind_body keeping the value a struct had when its row was added.
std::vector<BodyRow> rows()
{
    std::vector<BodyRow> r;
    // A lambda is used because there is no request object to bind. A null request is allowed here
    // and gives the bare operation element.
    r.push_back({"GetDoorInfoList_no_request",
        [](char* b, int n) { return build_tdc_GetDoorInfoList_xml(b, n, nullptr, nullptr); }, "tdc:GetDoorInfoList",
        "<tdc:GetDoorInfoList></tdc:GetDoorInfoList>"});
    onvif_PageRequest page = {};
    page.LimitFlag = 1;
    page.Limit = 3;
    r.push_back({"GetDoorList", bind_body(build_tdc_GetDoorList_xml, page), "tdc:GetDoorList",
        "<tdc:GetDoorList><tdc:Limit>3</tdc:Limit></tdc:GetDoorList>"});
    // Slots 0 and 3 are filled and 1 and 2 stay empty. Both tokens must appear, so an empty slot
    // is skipped and does not end the list.
    onvif_TokenSlots slots = {};
    strcpy(slots.Token[0], "D1");
    strcpy(slots.Token[3], "D4");
    r.push_back({"GetDoors_slots_0_3", bind_body(build_tdc_GetDoors_xml, slots), "tdc:GetDoors",
        "<tdc:GetDoors><tdc:Token>D1</tdc:Token><tdc:Token>D4</tdc:Token></tdc:GetDoors>"});

    // With all flags clear only the token is written, as optional fields appear only when their
    // flag is set.
    tdc_AccessDoor_REQ a = {};
    strcpy(a.Token, "D1");
    r.push_back({"AccessDoor_flags0", bind_body(build_tdc_AccessDoor_xml, a), "tdc:AccessDoor",
        "<tdc:AccessDoor><tdc:Token>D1</tdc:Token></tdc:AccessDoor>"});
    // The flag decides whether the element is written, and the value decides between true and
    // false.
    a.UseExtendedTimeFlag = 1;
    a.UseExtendedTime = 1;
    r.push_back({"AccessDoor_extended", bind_body(build_tdc_AccessDoor_xml, a), "tdc:AccessDoor",
        "<tdc:AccessDoor><tdc:Token>D1</tdc:Token><tdc:UseExtendedTime>true</tdc:UseExtendedTime></tdc:AccessDoor>"});
    // The same struct is carried on, so UseExtendedTime is still set and stays in the expected
    // text. Seconds are written as durations, for example 30 as PT30S.
    a.AccessTimeFlag = a.OpenTooLongTimeFlag = a.PreAlarmTimeFlag = 1;
    a.AccessTime = 5;
    a.OpenTooLongTime = 30;
    a.PreAlarmTime = 25;
    r.push_back({"AccessDoor_times", bind_body(build_tdc_AccessDoor_xml, a), "tdc:AccessDoor",
        "<tdc:AccessDoor><tdc:Token>D1</tdc:Token><tdc:UseExtendedTime>true</tdc:UseExtendedTime><tdc:AccessTime>"
        "PT5S</tdc:AccessTime><tdc:OpenTooLongTime>PT30S</tdc:OpenTooLongTime><tdc:PreAlarmTime>PT25S"
        "</tdc:PreAlarmTime></tdc:AccessDoor>"});
    // LockDownReleaseDoor takes the LockDoor request type, since a token is all it sends.
    tdc_LockDoor_REQ t = {};
    strcpy(t.Token, "D1");
    r.push_back({"LockDownReleaseDoor", bind_body(build_tdc_LockDownReleaseDoor_xml, t), "tdc:LockDownReleaseDoor",
        "<tdc:LockDownReleaseDoor><tdc:Token>D1</tdc:Token></tdc:LockDownReleaseDoor>"});

    onvif_Door d = {};
    strcpy(d.DoorInfo.Name, "Front");
    strcpy(d.DoorType, "pt:Door");
    // The capability attributes are written even when they are false, so a door with nothing set
    // still gets this full element.
    const std::string caps_false =
        "<tdc:Capabilities Access=\"false\" AccessTimingOverride=\"false\" Lock=\"false\" Unlock=\"false\" "
        "Block=\"false\" DoubleLock=\"false\" LockDown=\"false\" LockOpen=\"false\" DoorMonitor=\"false\" "
        "LockMonitor=\"false\" DoubleLockMonitor=\"false\" Alarm=\"false\" Tamper=\"false\" Fault=\"false\" />";
    // An empty token is still written as an empty attribute. ReleaseTime and OpenTime carry no
    // flag and appear as PT0S, while the flagged timings are left out.
    r.push_back({"CreateDoor_plain", bind_body(build_tdc_CreateDoor_xml, d), "tdc:CreateDoor",
        "<tdc:CreateDoor><tdc:Door token=\"\"><tdc:Name>Front</tdc:Name>" + caps_false +
            "<tdc:DoorType>pt:Door</tdc:DoorType><tdc:Timings><tdc:ReleaseTime>PT0S</tdc:ReleaseTime><tdc:OpenTime>"
            "PT0S</tdc:OpenTime></tdc:Timings></tdc:Door></tdc:CreateDoor>"});
    strcpy(d.DoorInfo.token, "D1");
    d.DoorInfo.Capabilities.Access = d.DoorInfo.Capabilities.Fault = 1;
    // 4000000000 is above 2147483647, the largest signed 32-bit value, so formatting it as a
    // signed int would not give this text.
    d.Timings.ReleaseTime = 4000000000u;
    d.Timings.ExtendedReleaseTimeFlag = d.Timings.DelayTimeBeforeRelockFlag = 1;
    d.Timings.ExtendedOpenTimeFlag = d.Timings.PreAlarmTimeFlag = 1;
    // The values 1 to 4 are all different, so two timings swapped in the builder would show up in
    // the text.
    d.Timings.ExtendedReleaseTime = 1;
    d.Timings.DelayTimeBeforeRelock = 2;
    d.Timings.ExtendedOpenTime = 3;
    d.Timings.PreAlarmTime = 4;
    r.push_back({"SetDoor_timings", bind_body(build_tdc_SetDoor_xml, d), "tdc:SetDoor",
        "<tdc:SetDoor><tdc:Door token=\"D1\"><tdc:Name>Front</tdc:Name><tdc:Capabilities Access=\"true\" "
        "AccessTimingOverride=\"false\" Lock=\"false\" Unlock=\"false\" Block=\"false\" DoubleLock=\"false\" "
        "LockDown=\"false\" LockOpen=\"false\" DoorMonitor=\"false\" LockMonitor=\"false\" "
        "DoubleLockMonitor=\"false\" Alarm=\"false\" Tamper=\"false\" Fault=\"true\" /><tdc:DoorType>pt:Door"
        "</tdc:DoorType><tdc:Timings><tdc:ReleaseTime>PT4000000000S</tdc:ReleaseTime><tdc:OpenTime>PT0S"
        "</tdc:OpenTime><tdc:ExtendedReleaseTime>PT1S</tdc:ExtendedReleaseTime><tdc:DelayTimeBeforeRelock>PT2S"
        "</tdc:DelayTimeBeforeRelock><tdc:ExtendedOpenTime>PT3S</tdc:ExtendedOpenTime><tdc:PreAlarmTime>PT4S"
        "</tdc:PreAlarmTime></tdc:Timings></tdc:Door></tdc:SetDoor>"});
    return r;
}

TEST(TdcBuild, GoldenBodiesWellFormedAndBounded)
{
    vxtest::expect_golden_rows(rows());
}

// Runs the same rows against the schema, which catches a mistake made in both a builder and its
// golden text.
TEST(TdcBuild, BodiesValidateAgainstSchema)
{
    vxtest::expect_schema_rows(rows());
}

} // namespace
