// The window's reachability check with a short interval against the camera
// simulator: what counts as reachable, a camera going away and coming back, and a
// device removed while it is being checked.
#include "ui/devices/device_list_controller.h"
#include "ui/main/onvifclient.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "tests/ui/main/device_read_util.h"
#include "tests/ui/main/window_test_env.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

using vxtest::processUntil;

// Gives the record its owner and starting state before the store sees it. The tests watch the
// pointer the store returns, since the local record ends with this call.
ONVIF_DEVICE_EX* addSim(vxtest::WindowTestEnv& env, OnvifClient& window, int port, uint32_t state)
{
    ONVIF_DEVICE_EX record = vxtest::simRecord(port);
    record.owner = &window;
    record.state = state;
    return env.store.addDevice(&record);
}

TEST(Reachability, AnyAnswerCountsAsReachable)
{
    // A null fault sends no control command, so that camera answers normally unless it is frozen.
    struct Case {
        const char* name;
        const char* fault; // control JSON, or null
        bool freeze;       // SIGSTOP: connected, never answered
    } cases[] = {
        {"answers", nullptr, false},
        {"SOAP fault", "{\"fault\": \"fault:ActionNotSupported\"}", false},
        {"401", "{\"fault\": \"401loop\"}", false},
        {"closed connection", "{\"fault\": \"close\"}", false},
        {"frozen camera times out", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::WindowTestEnv env;
        OnvifClient::options().reachabilityIntervalMs = 100;
        vxtest::CameraSim sim;
        ASSERT_TRUE(sim.start("wsse"));
        if (c.fault != nullptr) {
            ASSERT_TRUE(sim.control(c.fault));
        }
        OnvifClient window;
        // Starts at state 0, so the 1 awaited below has to be written by the check.
        ONVIF_DEVICE_EX* device = addSim(env, window, sim.port(), 0);
        device->fail_count = 3; // no read of its own: only the check changes the state
        device->onvif_device.authFailed = 1;
        if (c.freeze) {
            ASSERT_TRUE(sim.signal(SIGSTOP));
        }
        // A stopped process still has its connections accepted by the kernel, so the frozen camera
        // connects and then stays silent. EXPECT rather than ASSERT lets a failure go on to the
        // SIGCONT below.
        EXPECT_TRUE(processUntil([&] { return device->state == 1; }));
        window.close();
        if (c.freeze)
            sim.signal(SIGCONT);
    }
}

TEST(Reachability, FollowsACameraOfflineAndBackWithARead)
{
    vxtest::WindowTestEnv env;
    OnvifClient::options().reachabilityIntervalMs = 100;
    // Held by pointer so that a second simulator can take the place of the stopped one.
    auto sim = std::make_unique<vxtest::CameraSim>();
    ASSERT_TRUE(sim->start("wsse"));
    const int port = sim->port();
    OnvifClient window;
    ONVIF_DEVICE_EX* device = addSim(env, window, port, 1);
    ASSERT_TRUE(window.deviceList()->startDeviceRead(device));
    // Waits for the end of the read and for its profiles; without profiles the later check that
    // the record stays as it was would prove nothing.
    ASSERT_TRUE(processUntil([&] { return device->info_thread == 0 && device->onvif_device.profiles != nullptr; }));

    sim->stop();
    ASSERT_TRUE(processUntil([&] { return device->state == 0; }));
    EXPECT_EQ(device->onvif_device.errCode, ONVIF_ERR_CONNECT);
    EXPECT_NE(device->onvif_device.profiles, nullptr) << "the record stays as it was";

    sim = std::make_unique<vxtest::CameraSim>();
    // The same port, because the device record still holds the old address. This simulator never
    // saw the first read, so a GetProfiles request on it must come from a read made after the
    // return.
    ASSERT_TRUE(sim->start("wsse", "admin", "admin", {"--port", std::to_string(port)}));
    ASSERT_TRUE(processUntil([&] { return device->state == 1; }));
    EXPECT_TRUE(processUntil([&] { return vxtest::asked(*sim, "GetProfiles", "media"); })) << "back online: read";
    ASSERT_TRUE(processUntil([&] { return device->info_thread == 0; }));
    EXPECT_EQ(device->state, 1u);
}

TEST(Reachability, ADeviceRemovedDuringItsCheckGetsNothingWritten)
{
    vxtest::WindowTestEnv env;
    OnvifClient::options().reachabilityIntervalMs = 100;
    // With device reads off, the request awaited below is the check's own.
    OnvifClient::options().deviceReads = false;
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("wsse"));
    // The delayed answer leaves time to remove the target while its check is still waiting.
    ASSERT_TRUE(sim.control("{\"fault\": \"slow:5000\"}"));
    OnvifClient window;
    ONVIF_DEVICE_EX* target = addSim(env, window, sim.port(), 0);
    // Checked after the target in the same cycle: its result comes after the target's.
    ONVIF_DEVICE_EX* witness = addSim(env, window, vxtest::freeLoopbackPort(), 1);
    // Kept to prove that the replacement lands in the same slot, where a late result for the
    // target would do harm.
    const int slot = env.store.getDeviceIndex(target);
    ASSERT_TRUE(processUntil([&] { return !sim.requests().empty(); }));

    env.store.deviceModel->removeRows(0, 1);
    env.store.removeDevice(target);
    ONVIF_DEVICE_EX remote = vxtest::makeDevice("p2p://remote", 0, "urn:uuid:remote", 0);
    remote.is_p2p = 1; // never checked by this thread, so any write would be the old result
    ONVIF_DEVICE_EX* next = env.store.addDevice(&remote);
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(env.store.getDeviceIndex(next), slot);

    // The witness fails to connect only after the target's result was handled. Without this wait
    // the zeros below could pass just because the old result had not arrived yet.
    ASSERT_TRUE(processUntil([&] { return witness->onvif_device.errCode == ONVIF_ERR_CONNECT; }));
    EXPECT_EQ(next->onvif_device.errCode, 0);
    EXPECT_EQ(next->state, 0u);
    EXPECT_EQ(next->refresh_pending, 0);
}

} // namespace
