// The window's device information read against the camera simulator: what it
// asks for under each setting, what it moves into the stored record, how it
// judges failures, and what removal, clearing and closing do to a read in flight.
#include "ui/devices/device_list_controller.h"
#include "ui/main/onvifclient.h"

#include "app/app_settings.h"
#include "app/device_data.h"
#include "app/device_model.h"
#include "tests/ui/main/device_read_util.h"
#include "tests/ui/main/window_test_env.h"
#include "ui/devices/device_tree.h"
#include "app/worker_registry.h"

#include <gtest/gtest.h>

namespace {

using vxtest::asked;
using vxtest::processUntil;

// Runs the window's device reads against a simulated camera and judges them by the stored record,
// the simulator's request log and the number of threads. addSim stores a record owned by the
// window and returns the store's own pointer; readAndWait starts a read on it and waits until
// info_thread is 0 again. The outcome is then read from state, login_required, fail_count and the
// profile list. The lifetime tests make the camera hold back its reply, then remove, clear or
// close while the read is still under way.
ONVIF_DEVICE_EX* addSim(vxtest::WindowTestEnv& env, OnvifClient& window, int port, const char* password = "admin",
    int wsSecurity = 1)
{
    ONVIF_DEVICE_EX record = vxtest::simRecord(port, "admin", password, wsSecurity);
    record.owner = &window;
    return env.store.addDevice(&record);
}

// True means that the read ended, not that it succeeded: a refused login also returns true and
// shows in login_required. False means that no read was started or that the wait ran out.
bool readAndWait(OnvifClient& window, ONVIF_DEVICE_EX* device)
{
    if (!window.deviceList()->startDeviceRead(device))
        return false;
    return processUntil([device] { return device->info_thread == 0; });
}

// Counts the profiles that have a stream address; one with an empty StreamUri stays in the list
// but adds nothing.
int streamProfiles(const ONVIF_DEVICE_EX* device)
{
    int n = 0;
    for (const ONVIF_PROFILE* p = device->onvif_device.profiles; p; p = p->next)
        n += p->StreamUri[0] != '\0';
    return n;
}

TEST(DeviceRead, FillsProfilesStreamAddressesAndChannelRows)
{
    vxtest::WindowTestEnv env;
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("wsse", "admin", "admin", {"--channels", "2"}));
    OnvifClient window;
    ONVIF_DEVICE_EX* device = addSim(env, window, sim.port());
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(readAndWait(window, device));

    // Two channels give four profiles with an address, while the tree below shows two rows: rows
    // stand for channels, not for profiles.
    EXPECT_EQ(streamProfiles(device), 4);
    ASSERT_NE(device->onvif_device.curProfile, nullptr);
    EXPECT_STREQ(device->onvif_device.curProfile->token, "Profile_1_1");
    EXPECT_EQ(device->state, 1u);
    EXPECT_EQ(device->login_required, 0);
    EXPECT_EQ(device->fail_count, 0);
    EXPECT_STREQ(device->onvif_device.DeviceInformation.Manufacturer, "Vextora");
    EXPECT_GT(device->snapshot_len, 0);
    const QModelIndex row = env.store.deviceModel->index(0, 0);
    EXPECT_EQ(env.store.deviceModel->rowCount(row), 2) << "one row per channel";

    // A second read keeps the current profile by its token.
    device->onvif_device.curProfile = device->onvif_device.profiles->next;
    ASSERT_TRUE(readAndWait(window, device));
    ASSERT_NE(device->onvif_device.curProfile, nullptr);
    EXPECT_STREQ(device->onvif_device.curProfile->token, "Profile_1_2");
}

// Which service and stream protocols a read asks for, by setting and camera.
TEST(DeviceRead, AsksTheServiceAndProtocolsTheSettingsChoose)
{
    // The fields up to wsSecurity set up the camera and the settings, and the expect fields say
    // what its log must show. Media2 is asked when the setting is on and the camera has the
    // service, but also with the setting off when a secure address is wanted: automatic mode with
    // secure streams announced, or the RTSPS-only mode.
    struct Case {
        const char* name;
        std::vector<std::string> simArgs;
        bool media2Setting;
        LiveTransportMode mode;
        bool secureAnnounced;
        const char* auth;
        int wsSecurity;
        bool expectMedia2;
        bool expectRtsps;
        bool expectTunnel;
    } cases[] = {
        {"media2 on, automatic", {}, true, LiveTransportAutomatic, false, "wsse", 1, true, false, true},
        {"http digest", {}, true, LiveTransportAutomatic, false, "digest", 0, true, false, true},
        {"no media2 service", {"--without", "media2"}, true, LiveTransportAutomatic, false, "wsse", 1, false, false,
            true},
        {"media2 off, secure announced", {}, false, LiveTransportAutomatic, true, "wsse", 1, true, true, true},
        {"media2 off, nothing secure", {}, false, LiveTransportAutomatic, false, "wsse", 1, false, false, true},
        {"rtsps only", {}, false, LiveTransportRtspsOnly, false, "wsse", 1, true, true, false},
        {"plain rtsp", {}, true, LiveTransportRtsp, true, "wsse", 1, true, false, false},
        {"https tunnel only", {}, true, LiveTransportHttpsTunnelOnly, true, "wsse", 1, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new environment for each case keeps settings, devices and routes of the previous one
        // out. The settings are saved after it is created and before the window reads the camera.
        vxtest::WindowTestEnv env;
        saveMedia2Flag(c.media2Setting ? 1 : 0);
        saveLiveTransportMode(c.mode);
        vxtest::CameraSim sim;
        ASSERT_TRUE(sim.start(c.auth, "admin", "admin", c.simArgs));
        if (c.secureAnnounced) {
            // Switched on before the read starts, because the announcement decides what the read
            // asks for.
            ASSERT_TRUE(sim.control("{\"secure_rtsp\": true}"));
        }
        OnvifClient window;
        ONVIF_DEVICE_EX* device = addSim(env, window, sim.port(), "admin", c.wsSecurity);
        ASSERT_TRUE(readAndWait(window, device));
        EXPECT_EQ(device->state, 1u);
        EXPECT_GT(streamProfiles(device), 0);
        EXPECT_EQ(asked(sim, "GetProfiles", "media2_service"), c.expectMedia2);
        // Profiles come from one service or the other, never both, so the second expectation is
        // the opposite of the first.
        EXPECT_EQ(asked(sim, "GetProfiles", "/onvif/media_service"), !c.expectMedia2);
        EXPECT_EQ(asked(sim, "GetStreamUri", "media2_service", "RtspsUnicast"), c.expectRtsps);
        // The tunnel is asked for by a different protocol name at each service. Which service is
        // used depends on the case, so either request counts.
        const bool tunnel = asked(sim, "GetStreamUri", "media2_service", "RtspOverHttp") ||
                            asked(sim, "GetStreamUri", "/onvif/media_service", "HTTP");
        EXPECT_EQ(tunnel, c.expectTunnel);
        // The secure answers are routes; the simulator's tunnel answer is an
        // rtsp:// address, which is no https route.
        const QString host = QStringLiteral("127.0.0.1");
        const QString plain = QString::fromUtf8(device->onvif_device.profiles->StreamUri);
        const QString token = QString::fromUtf8(device->onvif_device.profiles->token);
        // Routes are looked up by the camera's address and the first profile's plain address and
        // token, so one secure route is expected even though the camera has more profiles.
        const QStringList routes = env.store.getLiveRoutes(host, sim.port(), plain, token, QString());
        if (c.expectRtsps) {
            ASSERT_EQ(routes.size(), 1) << routes.join(' ').toStdString();
            EXPECT_TRUE(routes[0].startsWith(QStringLiteral("rtsps://127.0.0.1"))) << routes[0].toStdString();
        } else {
            EXPECT_TRUE(routes.isEmpty()) << routes.join(' ').toStdString();
        }
    }
}

TEST(DeviceRead, JudgesRefusalsAndUnreachableCameras)
{
    vxtest::WindowTestEnv env;
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("wsse"));
    OnvifClient window;

    // A refused login: login required, shown online, not read again by itself.
    ONVIF_DEVICE_EX* refused = addSim(env, window, sim.port(), "wrong");
    // The wait succeeds although the login fails: the camera did answer, so it counts as online
    // with state 1, but no profiles were taken over.
    ASSERT_TRUE(readAndWait(window, refused));
    EXPECT_EQ(refused->login_required, 1);
    EXPECT_EQ(refused->state, 1u);
    EXPECT_EQ(refused->onvif_device.profiles, nullptr);
    EXPECT_EQ(refused->info_thread, 0) << "authentication failed: no retry";

    // A slow reply beyond the request timeout: offline.
    ONVIF_DEVICE_EX* slow = addSim(env, window, sim.port());
    // The request gives up after 300 ms while the reply takes 1500 ms. State is set to 1
    // beforehand, so the 0 checked below must come from the failure.
    slow->onvif_device.timeout = 300;
    slow->state = 1;
    ASSERT_TRUE(sim.control("{\"fault\": \"slow:1500\"}"));
    ASSERT_TRUE(window.deviceList()->startDeviceRead(slow));
    // Waits for the first failure, not for the end of the read, because further attempts may
    // follow. The end is awaited separately below, before the window is destroyed.
    ASSERT_TRUE(processUntil([slow] { return slow->fail_count >= 1; }));
    EXPECT_EQ(slow->state, 0u);
    ASSERT_TRUE(processUntil([slow] { return slow->info_thread == 0; }));
}

TEST(DeviceRead, ThreeFailuresThenOnlyOnARefresh)
{
    vxtest::WindowTestEnv env;
    // Nothing listens on this port, so each attempt is refused at once and no long timeout has to
    // run out.
    const int closed = vxtest::freeLoopbackPort();
    OnvifClient window;
    ONVIF_DEVICE_EX* device = addSim(env, window, closed);
    ASSERT_TRUE(window.deviceList()->startDeviceRead(device));
    // One start leads to three attempts. Both conditions are needed: the count shows that the
    // third has failed, and info_thread that it has also finished.
    ASSERT_TRUE(processUntil([device] { return device->fail_count == 3 && device->info_thread == 0; }));
    EXPECT_EQ(device->state, 0u);
    // The completion of the third failure starts nothing more.
    QCoreApplication::processEvents();
    EXPECT_EQ(device->info_thread, 0);
    EXPECT_EQ(device->fail_count, 3);

    window.deviceList()->updateDevices(true);
    // Checked before any events run, so the refresh must have started the read by the time it
    // returns.
    EXPECT_NE(device->info_thread, 0) << "a refresh reads it again";
    EXPECT_TRUE(env.store.deviceModel->lanCheckPending(env.store.deviceModel->index(0, 0)));
    ASSERT_TRUE(processUntil([device] { return device->info_thread == 0; }));
    // The refresh adds one failure to the earlier three; it neither resets the count nor begins
    // another series of three.
    EXPECT_EQ(device->fail_count, 4);
    EXPECT_FALSE(env.store.deviceModel->lanCheckPending(env.store.deviceModel->index(0, 0)));
}

TEST(DeviceRead, SubscribesOnceWhenAsked)
{
    vxtest::WindowTestEnv env;
    saveSubscribeEventFlag(1);
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("wsse"));
    OnvifClient window;
    ONVIF_DEVICE_EX* device = addSim(env, window, sim.port());
    ASSERT_TRUE(readAndWait(window, device));
    ASSERT_TRUE(readAndWait(window, device));
    int subscribes = 0;
    // Both reads are in the log by now, so a subscription repeated by the second one would be
    // counted here.
    for (const vxtest::SimRequest& r : sim.requests())
        subscribes += r.op == "Subscribe";
    EXPECT_EQ(subscribes, 1);
    EXPECT_EQ(device->onvif_device.subscribed, 1);
}

// Remove and clear while a read is held by a slow camera: both return without
// waiting for the camera, and the old read's result never reaches the record
// that takes the freed slot.
TEST(DeviceReadLifetime, RemoveAndClearDuringARead)
{
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "clear" : "remove");
        vxtest::WindowTestEnv env;
        vxtest::CameraSim sim;
        ASSERT_TRUE(sim.start("wsse"));
        OnvifClient window;
        ONVIF_DEVICE_EX* device = addSim(env, window, sim.port());
        // Request timeout and held reply are both 60 seconds, so the read cannot end by itself
        // during the test, and a removal that waited for it would stall visibly.
        device->onvif_device.timeout = 60000;
        ASSERT_TRUE(sim.control("{\"fault\": \"slow:60000\"}"));
        ASSERT_TRUE(window.deviceList()->startDeviceRead(device));
        // A started read may not have reached the camera yet. Once a request is in the log, the
        // read is known to be waiting for its reply.
        ASSERT_TRUE(processUntil([&] { return !sim.requests().empty(); }));
        // Noted now, because the record is gone after the removal and its pointer must not be used
        // any more.
        const int slot = env.store.getDeviceIndex(device);

        env.answerQuestionsYes();
        if (clear) {
            // The slot is called by name. The window lives in this thread, so the call runs
            // directly and the store can be checked on the next line.
            QMetaObject::invokeMethod(&window, "slotClearDevices");
        } else {
            window.deviceTree()->setCurrentDeviceIndex(env.store.deviceModel->index(0, 0));
            QMetaObject::invokeMethod(&window, "slotDelDevice");
        }
        EXPECT_EQ(env.store.getDeviceNums(), 0);

        // No read is started for the new record, so anything that turns up in its fields must come
        // from the old one.
        ONVIF_DEVICE_EX fresh = vxtest::makeDevice("127.0.0.1", vxtest::freeLoopbackPort());
        ONVIF_DEVICE_EX* next = env.store.addDevice(&fresh);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(env.store.getDeviceIndex(next), slot) << "the freed slot is used again";
        // Gives results still queued from the old read the chance to arrive before the fields are
        // checked.
        for (int i = 0; i < 50; i++)
            QCoreApplication::processEvents();
        EXPECT_EQ(next->onvif_device.profiles, nullptr);
        EXPECT_EQ(next->onvif_device.DeviceInformation.Manufacturer[0], '\0');
        EXPECT_EQ(next->info_thread, 0);
        EXPECT_EQ(next->fail_count, 0);
        EXPECT_EQ(next->login_required, 0);
    }
}

TEST(DeviceReadLifetime, ClosingMidReadLeavesNoThread)
{
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("wsse"));
    ASSERT_TRUE(sim.control("{\"fault\": \"slow:60000\"}"));
    // Counted after the simulator has started, so threads that belong to it are part of the base
    // number.
    const int before = vxtest::processThreads();
    {
        // The inner scope destroys the window first and then the environment, so both are gone
        // when the threads are counted again.
        vxtest::WindowTestEnv env;
        OnvifClient window;
        ONVIF_DEVICE_EX* device = addSim(env, window, sim.port());
        device->onvif_device.timeout = 60000;
        ASSERT_TRUE(window.deviceList()->startDeviceRead(device));
        ASSERT_TRUE(processUntil([&] { return !sim.requests().empty(); }));
        // Proves that a worker is really running at the moment of closing; otherwise the count at
        // the end would show nothing.
        EXPECT_GT(window.workers().count(), 0);
        window.close();
    }
    // Fewer threads than before are accepted too, since others from the first count may have ended
    // in the meantime.
    EXPECT_LE(vxtest::processThreads(), before);
}

} // namespace
