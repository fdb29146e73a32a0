// Door control operations against the camera simulator: door modes set by the
// commands, LockDown that holds until released, AccessDoor that reverts once
// its time is over (the simulator's clock moved on through its control), and
// doors made, changed and removed.
#include "onvif/services/doorcontrol/tdc_build.h"
#include "onvif/services/doorcontrol/tdc_parse.h"

#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "tests/onvif/pacs_sim_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Gives each test its own simulator, a device pointing at it and one door to work on. The
// operations send a request to the simulator and return 1 on success or 0 on failure, leaving the
// error details in device_. Tests check the effect of a command by asking for the door state
// again, not by trusting the return value alone.
class TdcSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running. The simulator must be up
        // before the device is set up from it.
        ASSERT_TRUE(vxtest::start_pacs_sim(sim_));
        vxtest::init_pacs_device(sim_, &device_);
        // Creates one door. The token on the next line has to match the name the simulator gives
        // it.
        ASSERT_TRUE(sim_.control("{\"pacs_fill\": {\"doors\": 1}}"));
        strcpy(door_.Token, "Door_1");
    }
    // Makes a full GetDoorState round trip on each call, so the result is current. EXPECT is used
    // because ASSERT may only appear in functions returning void; if the request fails, the
    // failure is recorded and the struct is still returned.
    onvif_DoorState state()
    {
        tdc_GetDoorState_RES s = {};
        EXPECT_EQ(1, onvif_tdc_GetDoorState(&device_, &door_, &s)) << onvif_GetErrString(&device_);
        return s;
    }
    vxtest::CameraSim sim_;
    ONVIF_DEVICE device_;
    // One request object serves the state query and the door commands alike, since they all take
    // just this token.
    tdc_GetDoorState_REQ door_ = {};
};

// Walks one door through its modes in sequence, so each step depends on the mode left by the step
// before.
TEST_F(TdcSim, LockDownBlocksOtherCommandsUntilReleased)
{
    ASSERT_EQ(1, onvif_tdc_UnlockDoor(&device_, &door_, nullptr));
    EXPECT_EQ(DoorMode_Unlocked, state().DoorMode);
    EXPECT_EQ(LockPhysicalState_Unlocked, state().LockPhysicalState);
    ASSERT_EQ(1, onvif_tdc_LockDownDoor(&device_, &door_, nullptr));
    EXPECT_EQ(DoorMode_LockedDown, state().DoorMode);
    // A refused command returns 0, and the reason is then found in errCode and in the fault
    // subcode.
    EXPECT_EQ(0, onvif_tdc_UnlockDoor(&device_, &door_, nullptr));
    EXPECT_EQ(-8, device_.errCode);
    EXPECT_STREQ("ter:Failure", device_.fault.Subcode);
    EXPECT_EQ(0, onvif_tdc_LockOpenReleaseDoor(&device_, &door_, nullptr)); // not its release
    EXPECT_EQ(DoorMode_LockedDown, state().DoorMode);
    ASSERT_EQ(1, onvif_tdc_LockDownReleaseDoor(&device_, &door_, nullptr));
    // The release leads to Locked, not back to the Unlocked mode the door had before the lockdown.
    EXPECT_EQ(DoorMode_Locked, state().DoorMode);
    ASSERT_EQ(1, onvif_tdc_UnlockDoor(&device_, &door_, nullptr));
    EXPECT_EQ(DoorMode_Unlocked, state().DoorMode);

    ASSERT_EQ(1, onvif_tdc_LockOpenDoor(&device_, &door_, nullptr));
    // LockOpen holds the door in the same way: Block is refused until LockOpenRelease has
    // succeeded.
    EXPECT_EQ(0, onvif_tdc_BlockDoor(&device_, &door_, nullptr));
    ASSERT_EQ(1, onvif_tdc_LockOpenReleaseDoor(&device_, &door_, nullptr));
    ASSERT_EQ(1, onvif_tdc_DoubleLockDoor(&device_, &door_, nullptr));
    // A single snapshot is kept so that both fields come from the same reply.
    onvif_DoorState s = state();
    EXPECT_EQ(DoorMode_DoubleLocked, s.DoorMode);
    EXPECT_EQ(LockPhysicalState_Locked, s.DoubleLockPhysicalState);
    ASSERT_EQ(1, onvif_tdc_BlockDoor(&device_, &door_, nullptr));
    EXPECT_EQ(DoorMode_Blocked, state().DoorMode);
}

TEST_F(TdcSim, AccessDoorRevertsAfterItsTime)
{
    // Locking first fixes the mode the door must return to, which makes the last check definite.
    ASSERT_EQ(1, onvif_tdc_LockDoor(&device_, &door_, nullptr));
    tdc_AccessDoor_REQ access = {};
    strcpy(access.Token, "Door_1");
    access.AccessTimeFlag = 1;
    access.AccessTime = 30;
    ASSERT_EQ(1, onvif_tdc_AccessDoor(&device_, &access, nullptr)) << onvif_GetErrString(&device_);
    // Looks at the request as the simulator received it, so a wrong time on the wire is not blamed
    // on the door logic.
    EXPECT_NE(std::string::npos, sim_.requests().back().body.find("<tdc:AccessTime>PT30S</tdc:AccessTime>"));
    EXPECT_EQ(DoorMode_Accessed, state().DoorMode);
    // The advances add up: at 29 of 30 seconds access still holds, and at 31 it is over.
    ASSERT_TRUE(sim_.control("{\"door_advance\": 29}"));
    EXPECT_EQ(DoorMode_Accessed, state().DoorMode);
    ASSERT_TRUE(sim_.control("{\"door_advance\": 2}"));
    EXPECT_EQ(DoorMode_Locked, state().DoorMode);
}

// Takes one door through create, read, modify and delete, using the token returned by the create
// call.
TEST_F(TdcSim, DoorsMadeChangedAndRemoved)
{
    onvif_Door door = {};
    strcpy(door.DoorInfo.Name, "Back door");
    door.DoorInfo.Capabilities.Access = 1;
    door.DoorInfo.Capabilities.Lock = 1;
    strcpy(door.DoorType, "pt:Door");
    door.Timings.ReleaseTime = 7;
    door.Timings.OpenTime = 20;
    door.Timings.PreAlarmTimeFlag = 1;
    door.Timings.PreAlarmTime = 5;
    tdc_CreateDoor_RES created = {};
    ASSERT_EQ(1, onvif_tdc_CreateDoor(&device_, &door, &created)) << onvif_GetErrString(&device_);
    onvif_TokenSlots slots = {};
    // Slot 1 is used and slot 0 left empty, so the request only works if empty slots are skipped.
    strcpy(slots.Token[1], created.Token);
    tdc_GetDoors_RES doors = {};
    ASSERT_EQ(1, onvif_tdc_GetDoors(&device_, &slots, &doors));
    ASSERT_NE(nullptr, doors.Door);
    // The door is copied out of its node because the list is freed on the next line, while the
    // copy is still checked and later sent back.
    onvif_Door read = doors.Door->Door;
    onvif_free_Doors(&doors.Door);
    EXPECT_EQ(7u, read.Timings.ReleaseTime);
    EXPECT_EQ(1u, read.Timings.PreAlarmTimeFlag);
    EXPECT_EQ(1, read.DoorInfo.Capabilities.Lock);
    EXPECT_EQ(0, read.DoorInfo.Capabilities.Unlock);

    // Only the name changes in the copy, and the whole door is sent back, so the other settings go
    // along as they were read.
    strcpy(read.DoorInfo.Name, "Back door, yard");
    ASSERT_EQ(1, onvif_tdc_ModifyDoor(&device_, &read, nullptr));
    tdc_GetDoorInfo_RES infos = {};
    ASSERT_EQ(1, onvif_tdc_GetDoorInfo(&device_, &slots, &infos));
    ASSERT_NE(nullptr, infos.DoorInfo);
    EXPECT_STREQ("Back door, yard", infos.DoorInfo->DoorInfo.Name);
    onvif_free_DoorInfos(&infos.DoorInfo);
    tdc_DeleteDoor_REQ del = {};
    strcpy(del.Token, created.Token);
    ASSERT_EQ(1, onvif_tdc_DeleteDoor(&device_, &del, nullptr));

    tdc_GetServiceCapabilities_RES caps = {};
    ASSERT_EQ(1, onvif_tdc_GetServiceCapabilities(&device_, nullptr, &caps));
    EXPECT_EQ(10, caps.MaxLimit);
    EXPECT_EQ(1u, caps.DoorManagementSupported);
}

} // namespace
