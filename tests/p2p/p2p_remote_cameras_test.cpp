// Remote cameras end to end: the camera simulator behind the stand-in agent, the
// agent behind the signalling stand-in, all on loopback. The device list comes
// back through vx-p2p devices field for field; the agent's hostile lists are
// bounded or dropped; ONVIF requests of "p2p://<uuid>" travel over the control
// channel (status, fault, slow camera, oversized reply, stop mid-request); vx-p2p
// read prints what vx-onvif read prints; a two-channel camera gives two channels.
// The session's header before Qt's: Qt's "emit" keyword would rename its emit().
#include "p2p/session/p2p_rtc_peer.h"

#include "app/p2p_live_channels.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/device_state/onvif_read_sequence.h"
#include "p2p/control/p2p_devlist.h"
#include "p2p/control/p2p_soap.h"
#include "p2p/registry/p2p_registry.h"
#include "onvif/services/device/tds_res.h"
#include "p2p/rtc/rtc_runtime.h"
#include "tests/common/command_run.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"
#include "tests/onvif/camera_sim_fixture.h"
#include "tests/onvif/soap_reply_check.h"
#include "tools/vx-onvif/read_report.h"
#include "tools/vx-p2p/cmd_devices.h"
#include "tools/vx-p2p/cmd_read.h"
#include "tools/vx-p2p/cmd_soap.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

using json = nlohmann::json;

constexpr const char* kAgent = "AGENT1";
constexpr const char* kCode = "123456";
// Real time allowed for peers to act (a loaded machine is slow); not a measure.
constexpr int kPeerWaitMs = 60000;

bool waitUntil(const std::function<bool()>& done, int wait_ms = kPeerWaitMs)
{
    for (int waited = 0; waited < wait_ms; waited += 10) {
        if (done())
            return true;
        usleep(10000);
    }
    return done();
}

std::atomic<int> g_listsHeard {0};
void heardList()
{
    g_listsHeard.fetch_add(1);
}

using vxtest::CommandRun;

CommandRun run(vxtest::ToolCommand command, const std::vector<std::string>& args)
{
    return vxtest::run_command(command, args, std::string(kCode) + "\n");
}

// What vx-onvif read prints, minus the lines that differ by nature: the device
// service address (direct or "p2p://") and the camera clock read a moment apart.
std::string withoutAddresses(const std::string& report)
{
    std::string out;
    for (const std::string& line : vxtest::text_lines(report)) {
        if (line.rfind("service: device ", 0) == 0 || line.rfind("clock: ", 0) == 0)
            continue;
        out += line + "\n";
    }
    return out;
}

std::string reportOf(const ONVIF_DEVICE* device, const DeviceReadResult& result)
{
    char* text = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&text, &size);
    print_device_read(memory, device, result);
    fclose(memory);
    std::string out(text, size);
    free(text);
    return out;
}

class RemoteCameras : public testing::Test {
protected:
    void SetUp() override
    {
        p2p_registry_reset_for_tests();
        p2p_reset_staging_for_tests();
        p2p_install_remote_access();
        ASSERT_TRUE(signal_.start("p2p/signal.mjs"));
        url_ = "ws://127.0.0.1:" + std::to_string(signal_.port()) + "/";
    }
    void TearDown() override
    {
        stopPeer();
        agent_.stop();
        p2p_registry_reset_for_tests();
        p2p_reset_staging_for_tests();
    }

    bool startCamera(const std::vector<std::string>& args = {}) { return camera_.start("camera_sim.py", args); }

    std::string cameraXaddr() const
    {
        return "http://127.0.0.1:" + std::to_string(camera_.port()) + "/onvif/device_service";
    }

    // The agent's cameras: cam-1 is the simulator (admin/admin, main and sub).
    json defaultItems() const
    {
        return json::array({
            {{"uuid", "cam-1"}, {"name", "Yard"}, {"manufacturer", "Vextora"}, {"model", "SIM-2"},
                {"ip", "127.0.0.1"}, {"port", camera_.port()}, {"mac", "00:11:22:33:44:55"}, {"firmware", "1.0"},
                {"xaddr", cameraXaddr()}, {"auth", {{"user", "admin"}, {"pass", "admin"}}},
                {"profiles", json::array({{{"uri", "rtsp://p2p://cam-1/main"}, {"name", "main"}, {"token", "Profile_1"}},
                                 {{"uri", "rtsp://p2p://cam-1/sub"}, {"name", "sub"}, {"token", "Profile_2"}}})}},
            {{"uuid", "cam-2"}, {"name", "Gate \xe9\x97\xa8"}, {"manufacturer", "Other"}, {"model", "X"},
                {"xaddr", "10.1.2.3:8000"}, {"online", 0}},
        });
    }

    bool startAgent(const json& items, const std::vector<std::string>& extra = {})
    {
        devicesFile_ = dir_.file("devices.json");
        std::ofstream(devicesFile_) << items.dump();
        std::vector<std::string> args = {"--loopback", "--signal", url_, "--id", kAgent, "--devices", devicesFile_};
        args.insert(args.end(), extra.begin(), extra.end());
        return agent_.start("p2p/agent.mjs", args);
    }

    std::vector<std::string> connectArgs(const std::vector<std::string>& more = {}) const
    {
        std::vector<std::string> args = {"--signal", url_, "--id", kAgent, "--code-stdin", "--loopback", "--wait", "60"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    // A session up to its first device list.
    bool connectPeer()
    {
        P2PSessionConfig config;
        config.signalServer = url_;
        config.ice.loopback_only = true;
        config.replyWaitMs = 2000;
        peer_ = std::make_shared<P2PRtcPeer>(kAgent, kCode, config);
        peer_->startSupervised();
        return waitUntil([&] { return peer_->deviceList().counters().taken.load() > 0; });
    }

    void stopPeer()
    {
        if (!peer_)
            return;
        peer_->supervisor()->clearTasks();
        peer_->stopP2PSession();
        peer_.reset();
        RtcRuntime::shutdown();
    }

    // A remote device record as the device store addresses it.
    static void initRemote(ONVIF_DEVICE* device, const char* uuid, int timeout_ms = 10000)
    {
        memset(device, 0, sizeof(*device));
        onvif_initDevice(device, (std::string("p2p://") + uuid).c_str(), 0, 0);
        onvif_SetAuthInfo(device, "admin", "admin");
        onvif_SetAuthMethod(device, 1); // WS-Security: the tunnel carries no HTTP Digest
        onvif_SetReqTimeout(device, timeout_ms);
    }

    vxtest::TempDir dir_;
    vxtest::PeerProcess camera_;
    vxtest::PeerProcess signal_;
    vxtest::PeerProcess agent_;
    std::string url_;
    std::string devicesFile_;
    std::shared_ptr<P2PRtcPeer> peer_;
};

TEST_F(RemoteCameras, TheAgentsListComesBackFieldForField)
{
    ASSERT_TRUE(startCamera());
    const json items = defaultItems();
    ASSERT_TRUE(startAgent(items));
    const CommandRun r = run(&p2pDevicesCommand, connectArgs());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string port = std::to_string(camera_.port());
    const std::vector<std::string> expected = {
        "device\tcam-1\tYard\tVextora\tSIM-2\tp2p://127.0.0.1:" + port + "/onvif/device_service\t1\t2",
        "profile\tcam-1\tmain\tProfile_1\trtsp://p2p://cam-1/main",
        "profile\tcam-1\tsub\tProfile_2\trtsp://p2p://cam-1/sub",
        "device\tcam-2\tGate \xe9\x97\xa8\tOther\tX\tp2p://10.1.2.3:8000\t0\t0",
        "devices: 2",
    };
    EXPECT_EQ(vxtest::text_lines(r.out), expected);
    // The session stopped with the command: its cameras left the registry.
    EXPECT_EQ(p2p_list_devices(nullptr, 0), 0);
}

TEST_F(RemoteCameras, HostileDeviceListsAreBoundedOrDropped)
{
    ASSERT_TRUE(startCamera());
    struct Mode {
        const char* name;
        std::function<void(const std::shared_ptr<P2PRtcPeer>&)> check;
    } modes[] = {
        {"300-profiles",
            [](const std::shared_ptr<P2PRtcPeer>& peer) {
                EXPECT_EQ(peer->advertisedProfiles("cam-1").size(), 256u);
                EXPECT_EQ(peer->advertisedProfiles("cam-1").back().uri, "rtsp://p2p://cam-1/p255");
                const std::shared_ptr<P2PPeerLink> link = p2p_get_peer_for_uuid("cam-1");
                ASSERT_NE(link, nullptr);
                EXPECT_EQ(link->advertisedProfiles("cam-1").size(), 256u);
            }},
        {"5000-items",
            [](const std::shared_ptr<P2PRtcPeer>& peer) {
                // On a loaded machine the session may be healing a loss when the test
                // looks: the registry holds the list again once the next one arrives.
                ASSERT_TRUE(waitUntil([] { return p2p_list_devices(nullptr, 0) == 5000; }));
                EXPECT_EQ(peer->deviceList().devices().size(), 5000u);
                EXPECT_EQ(p2p_staging_count(), 64);
                EXPECT_NE(p2p_find_ui_device("cam-4999"), nullptr);
            }},
        {"no-auth",
            [](const std::shared_ptr<P2PRtcPeer>& peer) {
                const p2p_device_info* d = p2p_find_ui_device("cam-1");
                ASSERT_NE(d, nullptr);
                EXPECT_STREQ(d->user, "");
                EXPECT_STREQ(d->pass, "");
                // The camera then asks for a login like any other.
                ONVIF_DEVICE device;
                initRemote(&device, "cam-1");
                onvif_SetAuthInfo(&device, d->user, d->pass);
                EXPECT_EQ(onvif_tds_GetDeviceInformation(&device, nullptr, nullptr), 0);
                EXPECT_STREQ(onvif_GetErrString(&device), "Authentication failed");
            }},
        {"bad-types",
            [](const std::shared_ptr<P2PRtcPeer>& peer) {
                ASSERT_TRUE(waitUntil([&] { return peer->deviceList().counters().refused.load() > 0; }));
                EXPECT_EQ(peer->deviceList().counters().taken.load(), 1);
                ASSERT_EQ(peer->deviceList().devices().size(), 2u);
                EXPECT_STREQ(peer->deviceList().devices()[0].uuid, "cam-1");
                EXPECT_EQ(p2p_list_devices(nullptr, 0), 2);
            }},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        p2p_registry_reset_for_tests();
        p2p_reset_staging_for_tests();
        ASSERT_TRUE(startAgent(defaultItems(), {"--devlist-mode", mode.name}));
        ASSERT_TRUE(connectPeer());
        mode.check(peer_);
        stopPeer();
        agent_.stop();
    }
}

TEST_F(RemoteCameras, GetDeviceInformationOverTheControlChannelFillsTheRecord)
{
    ASSERT_TRUE(startCamera());
    ASSERT_TRUE(startAgent(defaultItems()));
    // The store hears of each list the registry took.
    g_listsHeard.store(0);
    p2p_set_device_list_listener(&heardList);
    ASSERT_TRUE(connectPeer());
    // The list is counted as taken just before the listener hears of it.
    EXPECT_TRUE(waitUntil([] { return g_listsHeard.load() >= 1; }));
    p2p_set_device_list_listener(nullptr);

    ONVIF_DEVICE direct;
    memset(&direct, 0, sizeof(direct));
    onvif_initDevice(&direct, "127.0.0.1", camera_.port(), 0);
    onvif_SetAuthInfo(&direct, "admin", "admin");
    onvif_SetAuthMethod(&direct, 1);
    tds_GetDeviceInformation_RES straight {};
    ASSERT_EQ(onvif_tds_GetDeviceInformation(&direct, nullptr, &straight), 1) << onvif_GetErrString(&direct);

    ONVIF_DEVICE remote;
    initRemote(&remote, "cam-1");
    tds_GetDeviceInformation_RES info {};
    ASSERT_EQ(onvif_tds_GetDeviceInformation(&remote, nullptr, &info), 1) << onvif_GetErrString(&remote);
    EXPECT_NE(info.Manufacturer[0], '\0');
    EXPECT_STREQ(info.Manufacturer, straight.Manufacturer);
    EXPECT_STREQ(info.Model, straight.Model);
    EXPECT_STREQ(info.SerialNumber, straight.SerialNumber);
    EXPECT_STREQ(info.FirmwareVersion, straight.FirmwareVersion);
    // Nothing is left waiting (the channel's warm-up requests end too).
    EXPECT_TRUE(waitUntil([&] { return peer_->soap().pending() == 0; }));
    // A camera no agent lists has no answer.
    ONVIF_DEVICE unknown;
    initRemote(&unknown, "cam-9");
    EXPECT_EQ(onvif_tds_GetDeviceInformation(&unknown, nullptr, nullptr), 0);
    EXPECT_STREQ(onvif_GetErrString(&unknown), "Connect failure");
}

TEST_F(RemoteCameras, ReadPrintsWhatVxOnvifReadPrints)
{
    ASSERT_TRUE(startCamera());
    ASSERT_TRUE(startAgent(defaultItems()));

    ONVIF_DEVICE direct;
    memset(&direct, 0, sizeof(direct));
    onvif_initDevice(&direct, "127.0.0.1", camera_.port(), 0);
    onvif_SetAuthInfo(&direct, "admin", "admin");
    onvif_SetAuthMethod(&direct, 1);
    onvif_SetReqTimeout(&direct, 10000);
    DeviceReadPlan plan;
    plan.snapshotImage = false;
    const DeviceReadResult result = run_device_read(&direct, plan);
    ASSERT_TRUE(result.ok) << result.error;
    const std::string straight = reportOf(&direct, result);
    release_device_read(&direct);

    // Without a login of its own the read takes the one the agent advertises
    // (admin/admin), as the window does; with one, that one.
    for (const std::vector<std::string>& login :
        {std::vector<std::string>{}, std::vector<std::string>{"--user", "admin", "--password", "admin"}}) {
        std::vector<std::string> args = {"--device", "cam-1"};
        args.insert(args.end(), login.begin(), login.end());
        const CommandRun r = run(&p2pReadCommand, connectArgs(args));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(withoutAddresses(r.out), withoutAddresses(straight));
        EXPECT_GT(vxtest::text_lines(withoutAddresses(r.out)).size(), 10u);
        const std::vector<std::string> lines = vxtest::text_lines(r.out);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "service: device p2p://cam-1/onvif/device_service"),
            lines.end())
            << r.out;
    }

    // A wrong password: the camera's own error, exit 1.
    const CommandRun wrong =
        run(&p2pReadCommand, connectArgs({"--device", "cam-1", "--user", "admin", "--password", "nope"}));
    EXPECT_EQ(wrong.status, 1) << wrong.out;
    EXPECT_EQ(vxtest::text_lines(wrong.out).back(), "error: Authentication failed") << wrong.out;
}

TEST_F(RemoteCameras, StatusAndTimeOutOverTheTunnel)
{
    struct Row {
        const char* name;
        std::vector<std::string> camera;
        std::vector<std::string> agent;
        int timeout_ms;
        int result;
        const char* error; // onvif_GetErrString after a failure
    } rows[] = {
        {"401 from a camera asking for HTTP digest", {"--auth", "digest"}, {}, 10000, 0, "Authentication failed"},
        {"a 500 fault body", {}, {"--soap-mode", "500-fault"}, 10000, 0, "Simulated agent fault"},
        // The agent answers after 4 s: within the request's own 10 s.
        {"slow:4000 with the 10 s time-out", {}, {"--soap-mode", "slow:4000"}, 0, 1, ""},
        {"a reply over 131072 bytes", {}, {"--soap-mode", "huge"}, 10000, 0, "Parse failed"},
        // A status with nothing after it is no SOAP reply, not a missing one.
        {"an empty 200", {}, {"--soap-mode", "empty"}, 10000, 0, "Parse failed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(startCamera(row.camera));
        ASSERT_TRUE(startAgent(defaultItems(), row.agent));
        ASSERT_TRUE(connectPeer());
        ONVIF_DEVICE device;
        initRemote(&device, "cam-1", row.timeout_ms);
        tds_GetDeviceInformation_RES info {};
        EXPECT_EQ(onvif_tds_GetDeviceInformation(&device, nullptr, &info), row.result);
        if (row.result == 0)
            EXPECT_STREQ(onvif_GetErrString(&device), row.error);
        else
            EXPECT_NE(info.Manufacturer[0], '\0');
        if (std::string(row.name) == "a 500 fault body") {
            // The agent's status comes beside the body, which is the agent's as sent.
            std::string reply;
            int status = 0;
            EXPECT_FALSE(peer_->soap().post("/onvif/device_service",
                "http://www.onvif.org/ver10/device/wsdl/GetDeviceInformation", "<s:Envelope/>", 10000, reply, "cam-1",
                &status));
            EXPECT_EQ(status, 500);
            EXPECT_EQ(reply.rfind("<?xml", 0), 0u) << reply.substr(0, 80);
            EXPECT_NE(reply.find("Simulated agent fault"), std::string::npos) << reply.substr(0, 400);
        }
        stopPeer();
        agent_.stop();
        camera_.stop();
    }
}

// One camera's answers read directly and through the tunnel: the tunnel hands on
// what the camera said, and each route reads a fault by its own rule.
TEST_F(RemoteCameras, ACamerasAnswersReadOverBothRoutes)
{
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("wsse"));
    json items = defaultItems();
    items[0]["port"] = sim.port();
    items[0]["xaddr"] = "http://127.0.0.1:" + std::to_string(sim.port()) + "/onvif/device_service";
    ASSERT_TRUE(startAgent(items));
    ASSERT_TRUE(connectPeer());
    const struct {
        const char* fault; // the camera's fault mode
        vxtest::CallEnd direct;
        vxtest::CallEnd remote;
    } rows[] = {
        {"null", {1, 0, false, "OK", ""}, {1, 0, false, "OK", ""}},
        {"\"fault:NotAuthorized\"", {0, -9, true, "Authentication failed", "Simulated fault NotAuthorized"},
            {0, -9, true, "Authentication failed", "Simulated fault NotAuthorized"}},
        {"\"fault:InvalidArgVal\"", {0, -8, false, "Handle failed", "Simulated fault InvalidArgVal"},
            {0, -9, false, "Simulated fault InvalidArgVal", "Simulated fault InvalidArgVal"}},
        {"\"html\"", {0, -7, false, "Parse failed", ""}, {0, -7, false, "Parse failed", ""}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fault);
        ASSERT_TRUE(sim.control(std::string("{\"fault\": ") + row.fault + "}"));
        for (const bool remote : {false, true}) {
            SCOPED_TRACE(remote ? "remote" : "direct");
            ONVIF_DEVICE device;
            if (remote)
                initRemote(&device, "cam-1");
            else
                sim.init_device(&device, "admin", "admin", 1);
            tds_GetDeviceInformation_RES info {};
            const vxtest::CallEnd& want = remote ? row.remote : row.direct;
            vxtest::expect_call_end(onvif_tds_GetDeviceInformation(&device, nullptr, &info), &device, want);
            EXPECT_STREQ(info.Manufacturer, want.result == 1 ? "Vextora" : "");
        }
    }
}

TEST_F(RemoteCameras, SoapPrintsTheStatusAndTheBody)
{
    ASSERT_TRUE(startCamera());
    const std::string body = dir_.file("body.xml");
    std::ofstream(body) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope "
                           "xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body><tds:GetSystemDateAndTime "
                           "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"/></s:Body></s:Envelope>";
    const std::vector<std::string> request = {"--device", "cam-1", "--path", "/onvif/device_service", "--action",
        "http://www.onvif.org/ver10/device/wsdl/GetSystemDateAndTime", "--body-file", body};
    struct Row {
        std::vector<std::string> agent;
        int status;
        const char* first;
        const char* inBody; // null: no body is printed; "": an empty body line
    } rows[] = {
        {{}, 0, "status: 200", "GetSystemDateAndTimeResponse"},
        {{"--soap-mode", "500-fault"}, 0, "status: 500", "Simulated agent fault"},
        {{"--soap-mode", "huge"}, 1, "status: 200", nullptr},
        {{"--soap-mode", "empty"}, 0, "status: 200", ""},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(startAgent(defaultItems(), row.agent));
        const CommandRun r = run(&p2pSoapCommand, connectArgs(request));
        EXPECT_EQ(r.status, row.status) << r.out << r.err;
        const std::vector<std::string> got = vxtest::text_lines(r.out);
        ASSERT_GE(got.size(), 2u) << r.out;
        EXPECT_EQ(got[0], row.first);
        if (row.inBody != nullptr && row.inBody[0] == '\0')
            EXPECT_EQ(got[1], "") << r.out; // the empty body as it came
        else if (row.inBody != nullptr)
            EXPECT_NE(r.out.find(row.inBody), std::string::npos) << r.out.substr(0, 400);
        else
            EXPECT_EQ(got[1], "error: the reply does not fit 131072 bytes");
        agent_.stop();
    }
    // Bad options.
    EXPECT_EQ(run(&p2pSoapCommand, connectArgs({"--device", "cam-1"})).status, 2);
    EXPECT_EQ(run(&p2pSoapCommand, connectArgs({"--timeout", "0"})).status, 2);
    EXPECT_EQ(run(&p2pReadCommand, connectArgs({"--device", "cam-1", "--media", "3"})).status, 2);
    EXPECT_EQ(run(&p2pDevicesCommand, {"--id", kAgent}).status, 2);
}

TEST_F(RemoteCameras, AStopCompletesAWaitingRequestWith503)
{
    ASSERT_TRUE(startCamera());
    ASSERT_TRUE(startAgent(defaultItems(), {"--soap-mode", "slow:60000"}));
    ASSERT_TRUE(connectPeer());
    // The warm-up requests of the new channel wait too (each times out after
    // 5 s): let them end first, so the one request left waiting is this one.
    ASSERT_TRUE(waitUntil([&] { return peer_->soap().counters().warmUpsFinished.load() > 0 && peer_->soap().pending() == 0; }, 30000));

    std::string reply = "untouched";
    int status = -1;
    bool ok = true;
    std::thread caller([&] {
        ok = peer_->soap().post("/onvif/device_service", "http://www.onvif.org/ver10/device/wsdl/GetDeviceInformation",
            "<s:Envelope/>", 30000, reply, "cam-1", &status);
    });
    ASSERT_TRUE(waitUntil([&] { return peer_->soap().pending() == 1; }));
    peer_->stopP2PSession();
    caller.join();
    // Completed by the stop (a time-out leaves the status at 0).
    EXPECT_FALSE(ok);
    EXPECT_EQ(status, 503);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(peer_->soap().pending(), 0u);
}

// The requests waiting for a silent agent are bounded: the one past the bound is
// refused at once as 503, and the waiting ones are still completed by the stop.
TEST_F(RemoteCameras, WaitingRequestsAreBoundedAndOneMoreIsRefusedAt503)
{
    ASSERT_TRUE(startCamera());
    ASSERT_TRUE(startAgent(defaultItems(), {"--soap-mode", "slow:60000"}));
    ASSERT_TRUE(connectPeer());
    ASSERT_TRUE(waitUntil([&] { return peer_->soap().counters().warmUpsFinished.load() > 0 && peer_->soap().pending() == 0; }, 30000));

    std::vector<std::thread> callers;
    std::vector<int> statuses(kP2PMaxPendingSoapRequests, -1);
    for (size_t i = 0; i < kP2PMaxPendingSoapRequests; ++i)
        callers.emplace_back([&, i] {
            std::string reply;
            peer_->soap().post("/onvif/device_service", "http://www.onvif.org/ver10/device/wsdl/GetDeviceInformation",
                "<s:Envelope/>", 60000, reply, "cam-1", &statuses[i]);
        });
    ASSERT_TRUE(waitUntil([&] { return peer_->soap().pending() == kP2PMaxPendingSoapRequests; }));

    std::string reply = "untouched";
    int status = -1;
    EXPECT_FALSE(peer_->soap().post("/onvif/device_service",
        "http://www.onvif.org/ver10/device/wsdl/GetDeviceInformation", "<s:Envelope/>", 60000, reply, "cam-1", &status));
    EXPECT_EQ(status, 503);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(peer_->soap().pending(), kP2PMaxPendingSoapRequests);

    peer_->stopP2PSession();
    for (std::thread& caller : callers)
        caller.join();
    for (int s : statuses)
        EXPECT_EQ(s, 503);
    EXPECT_EQ(peer_->soap().pending(), 0u);
}

TEST_F(RemoteCameras, AReplyAfterItsRequestTimedOutIsDropped)
{
    ASSERT_TRUE(startCamera());
    ASSERT_TRUE(startAgent(defaultItems(), {"--soap-mode", "slow:1500"}));
    ASSERT_TRUE(connectPeer());
    // The session's warm-up sends two slow requests in turn: both must be over.
    ASSERT_TRUE(waitUntil([&] { return peer_->soap().counters().warmUpsFinished.load() > 0 && peer_->soap().pending() == 0; }, 30000));
    const int droppedBefore = peer_->soap().counters().repliesDropped.load();
    std::string reply = "untouched";
    int status = -1;
    EXPECT_FALSE(peer_->soap().post("/onvif/device_service",
        "http://www.onvif.org/ver10/device/wsdl/GetDeviceInformation", "<s:Envelope/>", 200, reply, "cam-1", &status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(reply, "untouched");
    EXPECT_EQ(peer_->soap().pending(), 0u);
    // The camera's answer comes later and finds no request.
    EXPECT_TRUE(waitUntil([&] { return peer_->soap().counters().repliesDropped.load() > droppedBefore; }));
    // Paths that are not a camera's are refused before anything is sent.
    for (const char* path : {"", "onvif", "//evil/x", "/a\\b", "/a#b", "/a\r\nHost: x", "http://x/onvif"}) {
        const int sentBefore = peer_->soap().counters().requestsSent.load();
        EXPECT_FALSE(peer_->soap().post(path, "a", "<s:Envelope/>", 200, reply, "cam-1", &status)) << path;
        EXPECT_EQ(status, 0);
        EXPECT_EQ(peer_->soap().counters().requestsSent.load(), sentBefore) << path;
    }
    EXPECT_EQ(peer_->soap().pending(), 0u);
}

TEST_F(RemoteCameras, HostileRepliesAreDroppedAndTheTrueOneCompletes)
{
    ASSERT_TRUE(startCamera());
    ASSERT_TRUE(startAgent(defaultItems(), {"--soap-mode", "bad-replies"}));
    ASSERT_TRUE(connectPeer());
    // The warm-up's requests draw hostile replies too: they must be over first.
    ASSERT_TRUE(waitUntil([&] { return peer_->soap().counters().warmUpsFinished.load() > 0 && peer_->soap().pending() == 0; }, 30000));
    const int droppedBefore = peer_->soap().counters().repliesDropped.load();
    ONVIF_DEVICE device;
    initRemote(&device, "cam-1");
    tds_GetDeviceInformation_RES info {};
    ASSERT_EQ(onvif_tds_GetDeviceInformation(&device, nullptr, &info), 1) << onvif_GetErrString(&device);
    EXPECT_NE(info.Manufacturer[0], '\0');
    EXPECT_EQ(peer_->soap().counters().repliesDropped.load() - droppedBefore, 5);
}

TEST_F(RemoteCameras, ATwoChannelCameraGivesTwoChannelsWithMainAndSub)
{
    ASSERT_TRUE(startCamera({"--channels", "2"}));
    // Names that read as neither main nor sub: resolution decides.
    json profiles = json::array();
    for (int source = 1; source <= 2; ++source) {
        for (int kind = 1; kind <= 2; ++kind) {
            const std::string token = "Profile_" + std::to_string(source) + "_" + std::to_string(kind);
            profiles.push_back({{"uri", "rtsp://p2p://cam-1/ch" + std::to_string(source) + "/video" + std::to_string(kind)},
                {"name", "video " + token}, {"token", token}});
        }
    }
    json items = defaultItems();
    items[0]["profiles"] = profiles;
    ASSERT_TRUE(startAgent(items));
    ASSERT_TRUE(connectPeer());

    ONVIF_DEVICE_EX device;
    memset(&device, 0, sizeof(device));
    device.is_p2p = 1;
    initRemote(&device.onvif_device, "cam-1");
    snprintf(device.onvif_device.binfo.EndpointReference, sizeof(device.onvif_device.binfo.EndpointReference),
        "urn:uuid:cam-1");
    const DeviceReadResult result = run_device_read(&device.onvif_device, MediaChoice::Media1);
    ASSERT_TRUE(result.ok) << result.error;

    const QList<P2PLiveChannel> channels = p2pLiveChannels(&device);
    ASSERT_EQ(channels.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString ch = QStringLiteral("rtsp://p2p://cam-1/ch%1/").arg(i + 1);
        EXPECT_EQ(channels[i].sourceToken, QStringLiteral("VideoSource_%1").arg(i + 1));
        EXPECT_EQ(channels[i].mainUri, ch + QStringLiteral("video1"));
        EXPECT_EQ(channels[i].subUri, ch + QStringLiteral("video2"));
        EXPECT_EQ(channels[i].firstUri, ch + QStringLiteral("video1"));
    }
    const P2PLiveProfiles second = p2pChannelProfiles(&device, QStringLiteral("VideoSource_2"));
    EXPECT_EQ(second.subUri, QStringLiteral("rtsp://p2p://cam-1/ch2/video2"));
    EXPECT_TRUE(p2pChannelProfiles(&device, QStringLiteral("VideoSource_9")).mainUri.isEmpty());
    // Two channels: an empty token picks none.
    EXPECT_TRUE(p2pChannelProfiles(&device, QString()).firstUri.isEmpty());
    // The whole device's record, by uuid in either form.
    ASSERT_NE(advertisedP2PDevice(QStringLiteral("URN:UUID:cam-1")), nullptr);
    EXPECT_EQ(selectP2PAdvertisedStream(QStringLiteral("cam-1"), 9, true), QStringLiteral("rtsp://p2p://cam-1/ch1/video1"));
    EXPECT_EQ(p2pLiveProfiles(QStringLiteral("urn:uuid:cam-1")).firstUri, QStringLiteral("rtsp://p2p://cam-1/ch1/video1"));
    EXPECT_EQ(advertisedP2PDevice(QStringLiteral("cam-9")), nullptr);
    EXPECT_TRUE(p2pLiveProfiles(QStringLiteral("cam-9")).firstUri.isEmpty());

    // Once the agent is gone, no channel is advertised.
    stopPeer();
    EXPECT_TRUE(p2pLiveChannels(&device).isEmpty());
    release_device_read(&device.onvif_device);
}

} // namespace
