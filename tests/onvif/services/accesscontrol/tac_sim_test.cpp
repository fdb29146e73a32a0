// Access control operations against the camera simulator: an access point read
// and sent back unchanged keeps its authentication profile; enabling and
// disabling; areas.
#include "onvif/services/accesscontrol/tac_build.h"
#include "onvif/services/accesscontrol/tac_parse.h"

#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "tests/onvif/pacs_sim_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs access control operations against a simulator started for each test, checking both what the
// device stores and what was sent. SetUp starts the simulator before it fills the device record
// from it. The tests then create an object, use the token from the reply in later calls and read
// the object back. An operation returns 1 on success and 0 on failure, with the device's answer
// left in the fault of device_.
class TacSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no operation runs
        // without a simulator.
        ASSERT_TRUE(vxtest::start_pacs_sim(sim_));
        vxtest::init_pacs_device(sim_, &device_);
    }
    // The access point token as read back, with its record.
    onvif_AccessPoint read_point(const char* token)
    {
        onvif_TokenSlots slots = {};
        strcpy(slots.Token[0], token);
        tac_GetAccessPoints_RES res = {};
        // EXPECT is used since ASSERT cannot return from a function that yields a value. After a
        // failed call or an empty list the caller gets a zeroed record, which its own checks then
        // reject.
        EXPECT_EQ(1, onvif_tac_GetAccessPoints(&device_, &slots, &res)) << onvif_GetErrString(&device_);
        onvif_AccessPoint point = {};
        // Copied out first, because the next call frees the list node that holds it.
        if (res.AccessPoint != nullptr)
            point = res.AccessPoint->AccessPoint;
        onvif_free_AccessPoints(&res.AccessPoint);
        return point;
    }
    vxtest::CameraSim sim_;
    ONVIF_DEVICE device_;
};

TEST_F(TacSim, AnAccessPointSentBackUnchangedKeepsItsAuthenticationProfile)
{
    onvif_AccessPoint point = {};
    strcpy(point.AccessPointInfo.Name, "Main entrance");
    point.AccessPointInfo.EntityTypeFlag = 1;
    strcpy(point.AccessPointInfo.EntityType, "tdc:Door");
    strcpy(point.AccessPointInfo.Entity, "Door_1");
    point.AccessPointInfo.Capabilities.DisableAccessPoint = 1;
    point.AuthenticationProfileTokenFlag = 1;
    strcpy(point.AuthenticationProfileToken, "AuthProfile_1");
    tac_CreateAccessPoint_RES created = {};
    ASSERT_EQ(1, onvif_tac_CreateAccessPoint(&device_, &point, &created)) << onvif_GetErrString(&device_);

    onvif_AccessPoint read = read_point(created.Token);
    ASSERT_STREQ("AuthProfile_1", read.AuthenticationProfileToken);
    strcpy(read.AccessPointInfo.Name, "Main entrance, east");
    // The test changes only the name. The flag that makes the builder send the profile token was
    // set by the parser, and that is the link being tested.
    ASSERT_EQ(1, onvif_tac_SetAccessPoint(&device_, &read, nullptr)) << onvif_GetErrString(&device_);
    // The last request is the SetAccessPoint just made. This check must come before the next
    // read_point, which would add a request of its own.
    EXPECT_NE(std::string::npos, sim_.requests().back().body.find(
        "<tac:AuthenticationProfileToken>AuthProfile_1</tac:AuthenticationProfileToken>"));

    onvif_AccessPoint again = read_point(created.Token);
    EXPECT_STREQ("Main entrance, east", again.AccessPointInfo.Name);
    EXPECT_STREQ("AuthProfile_1", again.AuthenticationProfileToken);
    EXPECT_EQ(1u, again.AuthenticationProfileTokenFlag);
}

TEST_F(TacSim, EnableDisableAndAreas)
{
    ASSERT_TRUE(sim_.control("{\"pacs_fill\": {\"accesspoints\": 1}}"));
    tac_DisableAccessPoint_REQ q = {};
    strcpy(q.Token, "AccessPoint_1");
    ASSERT_EQ(1, onvif_tac_DisableAccessPoint(&device_, &q, nullptr));
    // Starts at 1, so the 0 expected below has to come from the reply and cannot be a leftover
    // initial value.
    tac_GetAccessPointState_RES state = {1};
    ASSERT_EQ(1, onvif_tac_GetAccessPointState(&device_, &q, &state));
    EXPECT_EQ(0, state.Enabled);
    ASSERT_EQ(1, onvif_tac_EnableAccessPoint(&device_, &q, nullptr));
    ASSERT_EQ(1, onvif_tac_GetAccessPointState(&device_, &q, &state));
    EXPECT_EQ(1, state.Enabled);

    onvif_AreaInfo area = {};
    strcpy(area.Name, "Lobby");
    tac_CreateArea_RES created = {};
    ASSERT_EQ(1, onvif_tac_CreateArea(&device_, &area, &created));
    // The device chose the token in its CreateArea reply; ModifyArea needs it to find the area.
    strcpy(area.token, created.Token);
    area.DescriptionFlag = 1;
    strcpy(area.Description, "ground floor");
    ASSERT_EQ(1, onvif_tac_ModifyArea(&device_, &area, nullptr));
    onvif_TokenSlots slots = {};
    // Slots 0 and 1 are left empty on purpose: the token must reach the device from any slot.
    strcpy(slots.Token[2], created.Token);
    tac_GetAreaInfo_RES infos = {};
    ASSERT_EQ(1, onvif_tac_GetAreaInfo(&device_, &slots, &infos));
    ASSERT_NE(nullptr, infos.Area);
    EXPECT_STREQ("ground floor", infos.Area->Area.Description);
    onvif_free_Areas(&infos.Area);
    tac_DeleteArea_REQ del = {};
    strcpy(del.Token, created.Token);
    ASSERT_EQ(1, onvif_tac_DeleteArea(&device_, &del, nullptr));
    // Deleting the same area again must fail, which proves that the first call removed it; the
    // fault's subcode tells a missing area from other errors.
    EXPECT_EQ(0, onvif_tac_DeleteArea(&device_, &del, nullptr));
    EXPECT_STREQ("ter:NotFound", device_.fault.Subcode);
}

} // namespace
