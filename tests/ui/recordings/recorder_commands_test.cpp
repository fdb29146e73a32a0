// The window's recorder commands for the device of the tree's current row: each
// opens its dialog for that device, also for a device behind a remote agent, whose
// requests reach the camera through the agent (the node agent behind the
// signalling stand-in, on loopback).
// The session's header comes before Qt's: Qt defines "emit", a member's name there.
#include "p2p/session/p2p_rtc_peer.h"

#include "ui/main/onvifclient.h"

#include "app/device_caption.h"
#include "app/device_model.h"
#include "p2p/control/p2p_soap.h"
#include "p2p/registry/p2p_registry.h"
#include "p2p/rtc/rtc_runtime.h"
#include "p2p/stream/p2p_player_route.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"
#include "tests/ui/recordings/recorder_sim_env.h"
#include "ui/devices/device_tree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

namespace {

class RecorderCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        OnvifClient::options().isLocalHost = [](const char*) { return true; };
        ASSERT_TRUE(sim.startRecorder());
        window = std::make_unique<OnvifClient>();
        window->deviceTree()->setCurrentDeviceIndex(sim.env.store.deviceModel->index(0, 0));
        ASSERT_TRUE(QTest::qWaitFor([this] { return sim.device->info_thread == 0; }, 30000));
        sim.env.prompts.clear();
    }
    void TearDown() override { window.reset(); }

    vxtest::RecorderSimEnv sim;
    std::unique_ptr<OnvifClient> window;
};

TEST_F(RecorderCommands, EachCommandOpensItsDialogForTheCurrentDevice)
{
    const struct {
        void (OnvifClient::*slot)();
        const char* title; // followed by the camera
    } cases[] = {
        {&OnvifClient::slotRecordingControl, "Recording control - "},
        {&OnvifClient::slotReceiverManager, "Receiver manager - "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        sim.env.dialogs.clear();
        (window.get()->*c.slot)();
        EXPECT_EQ(sim.env.dialogs, QStringList {QString::fromLatin1(c.title) + deviceCaption(sim.device)});
        EXPECT_TRUE(sim.env.prompts.isEmpty());
    }
}

TEST_F(RecorderCommands, ARemoteDeviceOpensThroughTheAgent)
{
    constexpr const char* kUuid = "7c2a1f00-aaaa-4bbb-8ccc-recorder0001";
    p2p_registry_reset_for_tests();
    p2p_reset_staging_for_tests();
    p2p_install_remote_access();
    vxtest::TempDir dir;
    vxtest::PeerProcess signal;
    vxtest::PeerProcess agent;
    ASSERT_TRUE(signal.start("p2p/signal.mjs"));
    const std::string signalUrl = "ws://127.0.0.1:" + std::to_string(signal.port()) + "/";
    const std::string devices = dir.file("devices.json");
    std::ofstream(devices) << "[{\"uuid\":\"" << kUuid << "\",\"name\":\"Remote Recorder\",\"ip\":\"127.0.0.1\",\"port\":"
                           << sim.sim.port() << ",\"xaddr\":\"http://127.0.0.1:" << sim.sim.port()
                           << "/onvif/device_service\"}]";
    ASSERT_TRUE(agent.start("p2p/agent.mjs", {"--loopback", "--signal", signalUrl, "--id", "AGENT1", "--devices", devices}));
    P2PSessionConfig config;
    config.signalServer = signalUrl;
    config.ice.loopback_only = true;
    config.replyWaitMs = 2000;
    auto peer = std::make_shared<P2PRtcPeer>("AGENT1", "123456", config);
    peer->startSupervised();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p2p_get_peer_for_uuid(kUuid) != nullptr; }, 90000));

    // The device record as the store keeps a remote one: its address names the camera.
    sim.device->is_p2p = 1;
    snprintf(sim.device->onvif_device.binfo.XAddr.host, sizeof(sim.device->onvif_device.binfo.XAddr.host), "p2p://%s",
        kUuid);
    const struct {
        void (OnvifClient::*slot)();
        const char* title; // followed by the camera
        const char* op;    // what the dialog reads first
    } cases[] = {
        {&OnvifClient::slotRecordingControl, "Recording control - ", "GetRecordings"},
        {&OnvifClient::slotReceiverManager, "Receiver manager - ", "GetReceivers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        sim.env.prompts.clear();
        sim.env.dialogs.clear();
        const int before = sim.count(c.op);
        (window.get()->*c.slot)();
        EXPECT_EQ(sim.env.dialogs, QStringList {QString::fromLatin1(c.title) + deviceCaption(sim.device)});
        EXPECT_TRUE(sim.env.prompts.isEmpty());
        // No route but the agent reaches the simulator from a "p2p://" address.
        EXPECT_TRUE(QTest::qWaitFor([&] { return sim.count(c.op) > before; }, 30000));
    }
    sim.device->is_p2p = 0;
    peer->supervisor()->clearTasks();
    peer->stopP2PSession();
    peer.reset();
    RtcRuntime::shutdown();
    p2p_register_registry(nullptr);
    p2p_stream_unregister_player_bridge();
    p2p_registry_reset_for_tests();
    p2p_reset_staging_for_tests();
}

} // namespace
