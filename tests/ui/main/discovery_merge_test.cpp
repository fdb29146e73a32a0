// Discovery answers merged into the device list through the window's intake
// (onProbeRes, as the discovery thread calls it): one case per rule, with the
// camera simulator telling whether a read was started.
#include "ui/devices/device_list_controller.h"
#include "ui/main/onvifclient.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "tests/base/kit_log_capture.h"
#include "tests/ui/main/device_read_util.h"
#include "tests/ui/main/window_test_env.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using vxtest::processUntil;

// Feeds hand-built answers to the window's device list and checks what the store holds afterwards.
// The last argument of onProbeRes tells the kinds apart: 0 and 1 bring a camera, 2 is a Bye. The
// intake finishes through the event loop, so a test has to pump events before it looks at the
// store. Each window works on the store of the WindowTestEnv declared before it.
DEVICE_BINFO answer(const char* host, int port, const char* endpoint, int metadata = 0, const char* path = "/onvif/device_service")
{
    DEVICE_BINFO b {};
    snprintf(b.XAddr.host, sizeof(b.XAddr.host), "%s", host);
    b.XAddr.port = port;
    snprintf(b.XAddr.path, sizeof(b.XAddr.path), "%s", path);
    snprintf(b.EndpointReference, sizeof(b.EndpointReference), "%s", endpoint);
    b.MetadataVersion = metadata;
    // One scope, while a stored record has none: the scope count then shows whether the answer's
    // metadata was copied.
    b.ScopeCount = 1;
    snprintf(b.Scopes[0].ScopeItem, sizeof(b.Scopes[0].ScopeItem), "%s", "onvif://www.onvif.org/name/Answer");
    return b;
}

bool readAsked(const vxtest::CameraSim& sim)
{
    return vxtest::asked(sim, "GetSystemDateAndTime", "device_service");
}

TEST(DiscoveryMerge, RulesOfTheIntake)
{
    // The stored record points at this port and the answer at the simulator's. The host is often
    // the same in both, so the port is what tells which address the record ended up with.
    const int closed = vxtest::freeLoopbackPort();
    struct Case {
        const char* name;
        bool stored;             // a stored record S exists
        const char* storedHost;  // S at storedHost: closed port
        uint32_t storedState;
        int32_t storedFlag;
        uint8_t loginRequired;
        const char* answerHost;  // the answer at answerHost: the simulator's port
        int metadata;            // the answer's metadata version (S has 1)
        bool expectRead;
        bool expectAddressTaken;
        bool expectMetadataTaken;
        // Compared only in the cases that expect no read.
        uint32_t expectState;
    } cases[] = {
        {"new camera", false, "", 0, 0, 0, "127.0.0.1", 1, true, true, true, 1},
        {"known, offline, new IPv6 address", true, "::1", 0, 0, 0, "::1", 1, true, true, false, 1},
        {"known, offline, operator-added", true, "::1", 0, 1, 0, "::1", 1, false, false, false, 0},
        {"known, IPv4 address never replaced", true, "127.0.0.1", 0, 0, 0, "127.0.0.1", 1, true, false, false, 1},
        {"known, online, metadata changed", true, "127.0.0.1", 1, 0, 0, "127.0.0.1", 2, true, false, true, 1},
        {"known, online, metadata changed, login required", true, "127.0.0.1", 1, 0, 1, "127.0.0.1", 2, false, false,
            true, 1},
        {"known, online, nothing changed", true, "127.0.0.1", 1, 0, 0, "127.0.0.1", 1, false, false, false, 1},
        {"known, other family: only remembered", true, "127.0.0.1", 0, 0, 0, "::1", 2, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own store, simulator and window. They are destroyed in reverse order,
        // so the window goes before the simulator it may be reading and the store it works on.
        vxtest::WindowTestEnv env;
        vxtest::CameraSim sim;
        ASSERT_TRUE(sim.start("none", "admin", "admin", {"--host", c.answerHost}));
        OnvifClient window;
        ONVIF_DEVICE_EX* stored = nullptr;
        if (c.stored) {
            ONVIF_DEVICE_EX record = vxtest::makeDevice(c.storedHost, closed, "urn:uuid:cam", c.storedState);
            record.flag = c.storedFlag;
            record.login_required = c.loginRequired;
            // The baseline for the metadata rule: an answer with version 1 changes nothing, one
            // with version 2 counts as changed.
            record.onvif_device.binfo.MetadataVersion = 1;
            stored = env.store.addDevice(&record);
            ASSERT_NE(stored, nullptr);
            stored->owner = &window;
        }
        DEVICE_BINFO found = answer(c.answerHost, sim.port(), "urn:uuid:cam", c.metadata, "/onvif/device_service");
        window.deviceList()->onProbeRes(&found, 0);
        ASSERT_TRUE(processUntil([&] { return env.store.getDeviceNums() == 1; }));
        // With a stored record the wait above returns before any event is processed, as the count
        // is already 1. This call delivers the controller's queued calls in that case, without
        // running the rest of the event loop.
        QCoreApplication::sendPostedEvents(window.deviceList(), QEvent::MetaCall);
        ONVIF_DEVICE_EX* device = env.store.getDeviceByUIIndex(0);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(env.store.deviceModel->rowCount(), 1);
        // The read is marked running synchronously; its result comes queued later.
        if (c.expectRead) {
            EXPECT_NE(device->info_thread, 0);
            if (c.expectAddressTaken) {
                // The simulator can see the read only when its address was taken; otherwise the
                // read goes to the closed port and leaves no trace there.
                EXPECT_TRUE(processUntil([&] { return readAsked(sim); }));
            }
            ASSERT_TRUE(processUntil([&] { return device->info_thread == 0; }));
        } else {
            EXPECT_EQ(device->info_thread, 0);
            // Gives a read that was started by mistake some turns of the event loop to show
            // itself.
            for (int i = 0; i < 20; i++)
                QCoreApplication::processEvents();
            EXPECT_FALSE(readAsked(sim));
            EXPECT_EQ(device->state, c.expectState);
        }
        if (!c.stored) {
            EXPECT_EQ(device->owner, &window);
            // The checks after this block compare with a stored record, which a new camera does
            // not have.
            EXPECT_EQ(device->onvif_device.wsSecurity, 1);
            continue;
        }
        EXPECT_EQ(device->onvif_device.binfo.XAddr.port, c.expectAddressTaken ? sim.port() : closed);
        EXPECT_EQ(device->onvif_device.binfo.MetadataVersion, c.expectMetadataTaken ? c.metadata : 1);
        EXPECT_EQ(device->onvif_device.binfo.ScopeCount, c.expectMetadataTaken ? 1 : 0);
        // True only for the last case: the IPv6 answer leaves the record's IPv4 address in use but
        // must be found among its LAN addresses.
        if (strcmp(c.storedHost, "127.0.0.1") == 0 && strcmp(c.answerHost, "::1") == 0) {
            EXPECT_EQ(env.store.lanAddresses(device).ipv6.port, sim.port());
        }
    }
}

TEST(DiscoveryMerge, ByeTurnsOfflineAndKeeps)
{
    vxtest::WindowTestEnv env;
    OnvifClient window;
    ONVIF_DEVICE_EX record = vxtest::makeDevice("127.0.0.1", vxtest::freeLoopbackPort(), "urn:uuid:cam", 1);
    ONVIF_DEVICE_EX* device = env.store.addDevice(&record);
    // With no host and port 0, the endpoint is all that can match this Bye to the record.
    DEVICE_BINFO bye = answer("", 0, "urn:uuid:cam");
    window.deviceList()->onProbeRes(&bye, 2);
    ASSERT_TRUE(processUntil([&] { return device->state == 0; }));
    EXPECT_EQ(env.store.getDeviceNums(), 1);
    DEVICE_BINFO unknown = answer("", 0, "urn:uuid:other");
    window.deviceList()->onProbeRes(&unknown, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(env.store.getDeviceNums(), 1);
}

TEST(DiscoveryMerge, FullStoreWarnsOncePerEndpoint)
{
    vxtest::WindowTestEnv env;
    OnvifClient::options().deviceReads = false; // the filling records are never contacted
    vxtest::KitLogCapture log(LL_WARN);
    OnvifClient window;
    const int port = vxtest::freeLoopbackPort();
    for (int i = 0; i < DeviceData::kCapacity; i++) {
        const QByteArray endpoint = "urn:uuid:fill" + QByteArray::number(i);
        // Host is shared, but port and endpoint differ for each record and from the late camera's,
        // so the late one cannot pass for a known camera.
        ONVIF_DEVICE_EX record = vxtest::makeDevice("127.0.0.1", port + 1 + i, endpoint.constData(), 1);
        ASSERT_NE(env.store.addDevice(&record), nullptr);
    }
    DEVICE_BINFO found = answer("127.0.0.1", port, "urn:uuid:late");
    // The kinds run 0, 1, 0: the warning must not repeat for a second answer of either kind.
    for (int round = 0; round < 3; round++)
        window.deviceList()->onProbeRes(&found, round % 2);
    for (int i = 0; i < 20; i++)
        QCoreApplication::processEvents();
    EXPECT_EQ(env.store.getDeviceNums(), DeviceData::kCapacity);
    const std::string text = log.text();
    const std::string line = "the device list is full: discovered camera 127.0.0.1:" + std::to_string(port);
    const size_t first = text.find(line);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << "once per endpoint";
}

} // namespace
