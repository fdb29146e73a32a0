// Schedule and access rules operations against the camera simulator: a
// schedule with special days and a calendar of 8191 characters comes back as
// sent; a schedule an access profile uses, or a group a schedule uses, cannot
// be deleted.
#include "onvif/services/schedule/tsc_build.h"
#include "onvif/services/schedule/tsc_parse.h"

#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/services/accessrules/tar_res.h"
#include "tests/onvif/pacs_sim_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// The simulator must run before the device is set up from it. A failed ASSERT in SetUp makes
// GoogleTest skip the test body, so no test talks to a simulator that did not start. Each test
// gets its own fixture object, with its own sim_ and device_.
class TscSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vxtest::start_pacs_sim(sim_));
        vxtest::init_pacs_device(sim_, &device_);
    }
    vxtest::CameraSim sim_;
    ONVIF_DEVICE device_;
};

// Adds whole lines until the text is long enough and then cuts it to the exact length. For 8191,
// the 53 characters of the header and 120 lines of 68 make 8213, so the last line loses its final
// 22 characters. The result has no closing calendar lines; the test only needs it to return
// unchanged.
std::string calendar_of(size_t length)
{
    std::string text = "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:19700101T080000\n";
    while (text.size() < length)
        text += "X-NOTE:" + std::string(60, 'n') + "\n";
    return text.substr(0, length);
}

TEST_F(TscSim, ScheduleWithSpecialDaysComesBackAsSent)
{
    // The group is created first because the schedule refers to it by the token that the device
    // returns.
    onvif_SpecialDayGroup group = {};
    strcpy(group.Name, "Holidays");
    group.DaysFlag = 1;
    strcpy(group.Days, "BEGIN:VCALENDAR\nRDATE:20261225\nEND:VCALENDAR");
    tsc_CreateSpecialDayGroup_RES g = {};
    ASSERT_EQ(1, onvif_tsc_CreateSpecialDayGroup(&device_, &group, &g)) << onvif_GetErrString(&device_);

    auto s = std::make_unique<onvif_Schedule>();
    *s = {};
    strcpy(s->Name, "Office <hours>");
    std::string calendar = calendar_of(8191);
    // The copy brings no terminator; the zero after the 8191 characters comes from the clearing
    // above.
    memcpy(s->Standard, calendar.data(), calendar.size());
    s->SpecialDaysCount = 1;
    strcpy(s->SpecialDays[0].GroupToken, g.Token);
    s->SpecialDays[0].TimeRangeCount = 2;
    strcpy(s->SpecialDays[0].TimeRange[0].From, "08:00:00");
    s->SpecialDays[0].TimeRange[0].UntilFlag = 1;
    strcpy(s->SpecialDays[0].TimeRange[0].Until, "12:00:00");
    // The second range keeps UntilFlag at 0, so that an open end is also checked on the way back.
    strcpy(s->SpecialDays[0].TimeRange[1].From, "13:00:00");
    tsc_CreateSchedule_RES created = {};
    ASSERT_EQ(1, onvif_tsc_CreateSchedule(&device_, s.get(), &created)) << onvif_GetErrString(&device_);

    onvif_TokenList tokens = {};
    tokens.TokenCount = 1;
    // Reads the schedule by the token the device assigned, so the comparison is with what the
    // device stored and not with the local structure.
    strcpy(tokens.Token[0], created.Token);
    auto read = std::make_unique<tsc_GetSchedules_RES>();
    *read = {};
    ASSERT_EQ(1, onvif_tsc_GetSchedules(&device_, &tokens, read.get()));
    ASSERT_EQ(1u, read->ScheduleCount);
    const onvif_Schedule& r = read->Schedule[0];
    EXPECT_STREQ("Office &lt;hours&gt;", r.Name); // entities stay as the device wrote them
    // Comparing the whole string covers both length and content, so a cut or an altered line break
    // anywhere in the 8191 characters fails.
    EXPECT_EQ(calendar, r.Standard);
    ASSERT_EQ(1, r.SpecialDaysCount);
    EXPECT_STREQ(g.Token, r.SpecialDays[0].GroupToken);
    ASSERT_EQ(2, r.SpecialDays[0].TimeRangeCount);
    EXPECT_STREQ("12:00:00", r.SpecialDays[0].TimeRange[0].Until);
    EXPECT_EQ(0u, r.SpecialDays[0].TimeRange[1].UntilFlag);

    tsc_GetScheduleState_RES state = {};
    ASSERT_EQ(1, onvif_tsc_GetScheduleState(&device_, created.Token, &state));
    EXPECT_EQ(0, state.Active);

    // The group is in use by the schedule.
    EXPECT_EQ(0, onvif_tsc_DeleteSpecialDayGroup(&device_, g.Token, nullptr));
    // The refusal shows up in three places: the call returns 0, errCode is -8 and the fault
    // subcode names the reason.
    EXPECT_EQ(-8, device_.errCode);
    EXPECT_STREQ("ter:ReferenceInUse", device_.fault.Subcode);
}

TEST_F(TscSim, DeletingAScheduleInUseGetsReferenceInUse)
{
    // Has the simulator fill in two schedules. The tokens Schedule_1 and Schedule_2 used below
    // depend on this step.
    ASSERT_TRUE(sim_.control("{\"pacs_fill\": {\"schedules\": 2}}"));
    onvif_AccessProfile profile = {};
    strcpy(profile.Name, "Staff");
    profile.AccessPolicyCount = 1;
    // This policy entry is what puts Schedule_1 in use; Schedule_2 is left without a user.
    strcpy(profile.AccessPolicy[0].ScheduleToken, "Schedule_1");
    strcpy(profile.AccessPolicy[0].Entity, "AccessPoint_1");
    profile.AccessPolicy[0].EntityTypeFlag = 1;
    strcpy(profile.AccessPolicy[0].EntityType, "tac:AccessPoint");
    tar_CreateAccessProfile_RES created = {};
    ASSERT_EQ(1, onvif_tar_CreateAccessProfile(&device_, &profile, &created)) << onvif_GetErrString(&device_);

    char in_use[100] = "Schedule_1";
    EXPECT_EQ(0, onvif_tsc_DeleteSchedule(&device_, in_use, nullptr));
    EXPECT_EQ(-8, device_.errCode);
    EXPECT_STREQ("ter:ReferenceInUse", device_.fault.Subcode);
    // The counterpart to the refusal: the same call succeeds for a schedule that no profile refers
    // to, so the failure above comes from the reference and not from deletion as such.
    char free_one[100] = "Schedule_2";
    EXPECT_EQ(1, onvif_tsc_DeleteSchedule(&device_, free_one, nullptr)) << onvif_GetErrString(&device_);

    // Once the profile lets go of it, the schedule can go.
    profile.AccessPolicyCount = 0;
    // The modify call finds the profile by its token, so the one returned on creation has to be
    // filled in first. The old policy entry is still in the array, but with the count at 0 it no
    // longer holds the schedule.
    strcpy(profile.token, created.Token);
    ASSERT_EQ(1, onvif_tar_ModifyAccessProfile(&device_, &profile, nullptr));
    EXPECT_EQ(1, onvif_tsc_DeleteSchedule(&device_, in_use, nullptr)) << onvif_GetErrString(&device_);
    EXPECT_EQ(1, onvif_tar_DeleteAccessProfile(&device_, created.Token, nullptr));
}

} // namespace
