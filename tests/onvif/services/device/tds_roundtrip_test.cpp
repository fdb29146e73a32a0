// Device service operations end to end against the camera simulator: request
// built, sent, answered and parsed into the reply records.
#include "onvif/core/onvif_ops.h"
#include "onvif/services/device/tds_res.h"

#include "tests/onvif/camera_sim_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Runs device service client calls against a simulated camera and checks both the parsed replies
// and the request bodies the simulator recorded. Each test gets a new fixture, and SetUp starts
// the simulator with authentication off and points dev_ at it, so no test sees users or relays
// changed by another. The calls return 1 on success and 0 on refusal, and the tests check both
// results. Reply lists belong to the caller: user_names() keeps its list in users_ for TearDown to
// release, while the relay test frees its own.
class TdsRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim_.start("none"));
        sim_.init_device(&dev_);
    }
    // Releases the list left by the last user_names() call. In tests that don't call it, the
    // pointer is still null from the initialiser of users_.
    void TearDown() override { onvif_free_Users(&users_.User); }

    // The users the simulator lists now.
    std::string user_names()
    {
        // The previous list has to go before users_ is filled again, or its nodes would be lost
        // when the head pointer is overwritten.
        onvif_free_Users(&users_.User);
        EXPECT_EQ(1, onvif_tds_GetUsers(&dev_, nullptr, &users_)) << onvif_GetErrString(&dev_);
        std::string names;
        // Each user adds "name:level " with a trailing space, in the order of the reply, so the
        // expected strings depend on order and end in a space.
        for (_UserList* u = users_.User; u != nullptr; u = u->next)
            names += std::string(u->User.Username) + ":" + onvif_UserLevelToString(u->User.UserLevel) + " ";
        return names;
    }

    vxtest::CameraSim sim_;
    ONVIF_DEVICE dev_;
    tds_GetUsers_RES users_ = {};
};

TEST_F(TdsRoundTrip, CapabilitiesAndServicesFillTheServiceAddresses)
{
    onvif_Capabilities caps = {};
    ASSERT_EQ(1, onvif_tds_GetCapabilities(&dev_, nullptr, &caps)) << onvif_GetErrString(&dev_);
    EXPECT_STREQ("127.0.0.1", caps.Media.XAddr.host);
    // The port is compared with what the simulator reports rather than a literal, as it belongs to
    // the running instance.
    EXPECT_EQ(sim_.port(), caps.Media.XAddr.port);
    EXPECT_STREQ("/onvif/media_service", caps.Media.XAddr.path);
    EXPECT_EQ(1u, caps.Media.support);
    EXPECT_EQ(1u, caps.Media.RTP_RTSP_TCP);
    EXPECT_STREQ("/onvif/ptz_service", caps.PTZ.XAddr.path);
    EXPECT_STREQ("/onvif/event_service", caps.Events.XAddr.path);
    EXPECT_EQ(1u, caps.Events.WSPullPointSupport);
    EXPECT_STREQ("/onvif/device_service", caps.Device.XAddr.path);
    EXPECT_EQ(0u, caps.Media2.support); // GetCapabilities has no media2 entry
    // One request is expected in total, which also shows that SetUp sends nothing that gets
    // logged. The null request argument still produces a Category of All.
    auto reqs = sim_.requests();
    ASSERT_EQ(1u, reqs.size());
    EXPECT_NE(std::string::npos, reqs[0].body.find("<tds:Category>All</tds:Category>"));

    onvif_Capabilities services = {};
    uint8_t include = 1;
    ASSERT_EQ(1, onvif_tds_GetServices(&dev_, &include, &services)) << onvif_GetErrString(&dev_);
    // Media2 is the visible difference between the two calls: its support flag is 0 after
    // GetCapabilities and 1 after GetServices.
    EXPECT_EQ(1u, services.Media2.support);
    EXPECT_STREQ("/onvif/media2_service", services.Media2.XAddr.path);
    EXPECT_EQ(60, services.Media2.Version.Minor);
    EXPECT_STREQ("/onvif/imaging_service", services.Imaging.XAddr.path);
    EXPECT_EQ(1u, services.Imaging.support);
    EXPECT_EQ(sim_.port(), services.PTZ.XAddr.port);
    EXPECT_STREQ("/onvif/device_service", services.Device.XAddr.path);
    // The earlier reqs is a snapshot, so the log is fetched again to see the second request.
    // Entries accumulate in sending order, which puts GetServices at index 1.
    reqs = sim_.requests();
    ASSERT_EQ(2u, reqs.size());
    EXPECT_TRUE(reqs[1].wellformed);
    EXPECT_NE(std::string::npos, reqs[1].body.find("<tds:IncludeCapability>true</tds:IncludeCapability>"));
}

TEST_F(TdsRoundTrip, DeviceInformation)
{
    onvif_DeviceInformation info = {};
    ASSERT_EQ(1, onvif_tds_GetDeviceInformation(&dev_, nullptr, &info)) << onvif_GetErrString(&dev_);
    EXPECT_STREQ("Vextora", info.Manufacturer);
    EXPECT_STREQ("SIM-1", info.Model);
    EXPECT_STREQ("1.0.0", info.FirmwareVersion);
    EXPECT_STREQ("SIM0001", info.SerialNumber);
    EXPECT_STREQ("sim-hw", info.HardwareId);
}

TEST_F(TdsRoundTrip, DateAndTimeThenAWsSecurityCall)
{
    // Switches the running simulator from no authentication to WS-Security, for this test's
    // instance only.
    ASSERT_TRUE(sim_.control("{\"auth\": \"wsse\"}"));
    // The clock is read without credentials; the next call carries a
    // UsernameToken digest the simulator checks.
    tds_GetSystemDateAndTime_RES t = {};
    ASSERT_EQ(1, onvif_tds_GetSystemDateAndTime(&dev_, nullptr, &t)) << onvif_GetErrString(&dev_);
    EXPECT_EQ(1u, t.UTCDateTimeFlag);
    EXPECT_EQ(SetDateTimeType_NTP, t.DateTimeType);
    EXPECT_EQ(1u, t.TimeZoneFlag);
    EXPECT_STREQ("UTC0", t.TZ);
    // Only a lower bound is checked, so the test doesn't depend on the day it runs.
    EXPECT_GE(t.UTCDateTime.Date.Year, 2024);

    onvif_DeviceInformation info = {};
    // Method 0 sends the call without a token and it is refused; method 1 then makes the same call
    // succeed. The pair shows that the token is what gets the call through.
    onvif_SetAuthMethod(&dev_, 0);
    EXPECT_EQ(0, onvif_tds_GetDeviceInformation(&dev_, nullptr, &info)); // refused without a token
    onvif_SetAuthMethod(&dev_, 1);
    ASSERT_EQ(1, onvif_tds_GetDeviceInformation(&dev_, nullptr, &info)) << onvif_GetErrString(&dev_);
    EXPECT_STREQ("SIM-1", info.Model);
    auto reqs = sim_.requests();
    ASSERT_FALSE(reqs.empty());
    // The last logged request is the accepted call, since nothing is sent after it.
    EXPECT_NE(std::string::npos, reqs.back().body.find("UsernameToken"));
}

TEST_F(TdsRoundTrip, UsersCreateSetDelete)
{
    EXPECT_EQ("admin:Administrator ", user_names());

    onvif_User u = {};
    // The ampersand is deliberate: unescaped, it would make the request body malformed XML, which
    // the wellformed loop at the end of this test would catch.
    snprintf(u.Username, sizeof(u.Username), "op&1");
    snprintf(u.Password, sizeof(u.Password), "first");
    u.PasswordFlag = 1;
    u.UserLevel = UserLevel_Operator;
    ASSERT_EQ(1, onvif_tds_CreateUsers(&dev_, &u, nullptr)) << onvif_GetErrString(&dev_);
    // The name went out escaped; read back, its entity stays as written.
    EXPECT_EQ("admin:Administrator op&amp;1:Operator ", user_names());
    EXPECT_EQ(0, onvif_tds_CreateUsers(&dev_, &u, nullptr)); // the name is taken

    // Same name, new level and password: SetUser finds the user by name, so the list keeps two
    // entries and only Operator changes to User.
    u.UserLevel = UserLevel_User;
    snprintf(u.Password, sizeof(u.Password), "second");
    ASSERT_EQ(1, onvif_tds_SetUser(&dev_, &u, nullptr)) << onvif_GetErrString(&dev_);
    EXPECT_EQ("admin:Administrator op&amp;1:User ", user_names());

    char name[] = "op&1";
    ASSERT_EQ(1, onvif_tds_DeleteUsers(&dev_, name, nullptr)) << onvif_GetErrString(&dev_);
    EXPECT_EQ("admin:Administrator ", user_names());
    EXPECT_EQ(0, onvif_tds_DeleteUsers(&dev_, name, nullptr)); // gone
    EXPECT_EQ(0, onvif_tds_DeleteUsers(&dev_, nullptr, nullptr)); // a required request

    // Covers the refused calls that reached the simulator as well as the successful ones, and
    // prints the operation name of a request that fails.
    for (const auto& r : sim_.requests())
        EXPECT_TRUE(r.wellformed) << r.op;
}

TEST_F(TdsRoundTrip, RelayOutputs)
{
    tds_GetRelayOutputs_RES relays = {};
    ASSERT_EQ(1, onvif_tds_GetRelayOutputs(&dev_, nullptr, &relays)) << onvif_GetErrString(&dev_);
    ASSERT_NE(nullptr, relays.RelayOutputs);
    ASSERT_NE(nullptr, relays.RelayOutputs->next);
    // A reference into the reply list, valid only until that list is freed further down. The two
    // assertions before it stop the test if either node is missing.
    const onvif_RelayOutput& second = relays.RelayOutputs->next->RelayOutput;
    EXPECT_STREQ("Relay_2", second.token);
    EXPECT_EQ(RelayMode_Monostable, second.Properties.Mode);
    EXPECT_EQ(5, second.Properties.DelayTime);
    EXPECT_EQ(RelayIdleState_open, second.Properties.IdleState);

    tds_SetRelayOutputState_REQ state = {};
    snprintf(state.RelayOutputToken, sizeof(state.RelayOutputToken), "Relay_1");
    state.LogicalState = RelayLogicalState_active;
    ASSERT_EQ(1, onvif_tds_SetRelayOutputState(&dev_, &state, nullptr)) << onvif_GetErrString(&dev_);
    // Taken before the Relay_9 attempt, so back() is still the accepted Relay_1 request.
    auto reqs = sim_.requests();
    EXPECT_NE(std::string::npos, reqs.back().body.find("<tds:LogicalState>active</tds:LogicalState>"));
    snprintf(state.RelayOutputToken, sizeof(state.RelayOutputToken), "Relay_9");
    EXPECT_EQ(0, onvif_tds_SetRelayOutputState(&dev_, &state, nullptr)); // no such relay

    // A full copy of the first relay, so it outlives the list and keeps the token and idle state
    // the device gave. Only mode and delay are changed.
    onvif_RelayOutput settings = relays.RelayOutputs->RelayOutput;
    settings.Properties.Mode = RelayMode_Monostable;
    settings.Properties.DelayTime = 12;
    ASSERT_EQ(1, onvif_tds_SetRelayOutputSettings(&dev_, &settings, nullptr)) << onvif_GetErrString(&dev_);
    // The same reply struct is filled again next, so its old nodes are released first. The second
    // read then proves that the delay of 12 was stored by the device, not just accepted.
    onvif_free_RelayOutputs(&relays.RelayOutputs);
    ASSERT_EQ(1, onvif_tds_GetRelayOutputs(&dev_, nullptr, &relays));
    ASSERT_NE(nullptr, relays.RelayOutputs);
    EXPECT_EQ(RelayMode_Monostable, relays.RelayOutputs->RelayOutput.Properties.Mode);
    EXPECT_EQ(12, relays.RelayOutputs->RelayOutput.Properties.DelayTime);
    onvif_free_RelayOutputs(&relays.RelayOutputs);
}

TEST_F(TdsRoundTrip, RefusedDnsServerSendsNothing)
{
    tds_SetDNS_REQ dns = {};
    // A host name sits in a manual address slot. The call returns 0 and the request log stays
    // empty, so the refusal happens in the client and not through a fault from the simulator.
    snprintf(dns.DNSManual[0], sizeof(dns.DNSManual[0]), "dns.example.com");
    EXPECT_EQ(0, onvif_tds_SetDNS(&dev_, &dns, nullptr));
    EXPECT_TRUE(sim_.requests().empty());
}

} // namespace
