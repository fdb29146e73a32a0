// The window's remote access offscreen: an agent of the saved list connects at
// start-up, the sync puts its camera in the device store as a remote device with
// its channel rows and the automatic read fills its profiles; the throttles of the
// sync and of the reconnect on an injected clock; a disabled agent whose session
// is held leaves the user interface thread free; and a shutdown with a session
// stuck in a silent handshake returns on its bounded wait; the remote devices
// dialog works on the controller's agents.
#include "p2p/session/p2p_rtc_peer.h"
#include "p2p/session/p2p_supervisor.h"
#include "p2p/control/p2p_soap.h"
#include "p2p/registry/p2p_registry.h"
#include "p2p/rtc/rtc_runtime.h"

#include "ui/devices/remote_access_controller.h"

#include "app/device_data.h"
#include "app/device_model.h"
#include "onvif/core/onvif_transport.h"
#include "tests/app/app_test_env.h"
#include "tests/common/peer_process.h"
#include "ui/kit/prompt.h"
#include "ui/remote/p2p_connect.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace vxtest;

namespace {

// Real time allowed for peers and threads to act (a loaded machine is slow); not a measure.
constexpr int kPeerWaitMs = 60000;

const char* const kAgent = "AGENT1";
const char* const kCode = "424242";

// Holds a session's supervisor thread, as a stalled library call would, until opened.
class Gate {
public:
    std::function<void()> task()
    {
        return [this] {
            std::unique_lock<std::mutex> lock(mutex_);
            entered_ = true;
            wake_.wait_for(lock, std::chrono::seconds(30), [this] { return open_; });
        };
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        wake_.notify_all();
    }
    bool entered()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return entered_;
    }
    ~Gate() { open(); }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool open_ = false;
    bool entered_ = false;
};

class RemoteAccessTest : public testing::Test {
protected:
    void SetUp() override
    {
        p2p_registry_reset_for_tests();
        p2p_reset_staging_for_tests();
        p2p_install_remote_access();
        g_pDevData = &store;
        Prompt::setHandler([this](const PromptRequest& r) {
            prompts << r;
            return QMessageBox::Ok;
        });
        path = env.root() + QStringLiteral("/p2p_clients.json");
    }
    void TearDown() override
    {
        controller.reset();
        Prompt::setHandler(nullptr);
        g_pDevData = nullptr;
        p2p_registry_reset_for_tests();
        p2p_reset_staging_for_tests();
        // The sessions are gone; the WebRTC runtime they made goes with the test.
        RtcRuntime::shutdown();
    }

    // Sessions against the signalling server at url (empty: they stay idle).
    P2PManager::SessionFactory factory(const std::string& url)
    {
        return [url](const P2PPeerEntry& e) {
            P2PSessionConfig c;
            c.signalServer = url;
            c.ice.loopback_only = true;
            c.replyWaitMs = 2000;
            return std::make_shared<P2PRtcPeer>(e.id.toStdString(), e.verify.toStdString(), c);
        };
    }

    void saveAgents(const std::vector<std::pair<const char*, bool>>& agents)
    {
        P2PPeerMap entries;
        for (const auto& [id, enabled] : agents) {
            P2PPeerEntry e;
            e.id = QString::fromLatin1(id);
            e.verify = QString::fromLatin1(kCode);
            e.enabled = enabled;
            entries[e.id] = e;
        }
        ASSERT_TRUE(P2PConfig(path).save(entries));
    }

    void makeController(const std::string& url)
    {
        RemoteAccessController::Hooks hooks;
        hooks.model = [this] { return store.deviceModel; };
        hooks.media2 = [] { return true; };
        hooks.saveDeviceList = [this] { deviceListSaves++; };
        RemoteAccessController::Options options;
        options.configPath = path;
        options.sessionFactory = factory(url);
        options.clock = [this] { return clockMs; };
        options.repeat = [this](int intervalMs, std::function<void()> tick) {
            periodicMs = intervalMs;
            periodicTick = std::move(tick);
        };
        controller = std::make_unique<RemoteAccessController>(std::move(hooks), std::move(options));
    }

    bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kPeerWaitMs); }

    // The two-channel camera simulator (admin/admin) behind the saved agent, which
    // advertises it as cam-1 with the login admin and password; then the controller.
    bool startAgentWithCamera(const std::string& password)
    {
        if (!camera.start("camera_sim.py", {"--channels", "2"}) || !signal.start("p2p/signal.mjs"))
            return false;
        const std::string url = "ws://127.0.0.1:" + std::to_string(signal.port()) + "/";
        const std::string devices = writeDevices(camera.port(), password);
        if (devices.empty() ||
            !agent.start("p2p/agent.mjs",
                {"--loopback", "--code", kCode, "--signal", url, "--id", kAgent, "--devices", devices}))
            return false;
        saveAgents({{kAgent, true}});
        makeController(url);
        return true;
    }

    // The agent's device list: cam-1, the camera simulator at port, advertised with
    // the login admin and password; its path, empty when not written.
    std::string writeDevices(int cameraPort, const std::string& password)
    {
        const std::string port = std::to_string(cameraPort);
        const std::string devices = env.root().toStdString() + "/devices.json";
        QFile file(QString::fromStdString(devices));
        if (!file.open(QIODevice::WriteOnly))
            return std::string();
        file.write(QByteArray::fromStdString(
            "[{\"uuid\":\"cam-1\",\"name\":\"Yard\",\"manufacturer\":\"Vextora\",\"model\":\"SIM-2\","
            "\"ip\":\"127.0.0.1\",\"port\":" +
            port + ",\"xaddr\":\"http://127.0.0.1:" + port +
            "/onvif/device_service\",\"auth\":{\"user\":\"admin\",\"pass\":\"" + password + "\"},"
            "\"profiles\":[{\"uri\":\"rtsp://p2p://cam-1/ch1/video1\",\"name\":\"one\",\"token\":\"Profile_1_1\"},"
            "{\"uri\":\"rtsp://p2p://cam-1/ch2/video1\",\"name\":\"two\",\"token\":\"Profile_2_1\"}]}]"));
        return devices;
    }

    // The top-level row of the remote device with that uuid.
    QModelIndex remoteRow(const char* uuid) const
    {
        DeviceModel* model = store.deviceModel;
        const std::string host = std::string("p2p://") + uuid;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex row = model->index(r, 0);
            const ONVIF_DEVICE_EX* device = model->getOrgData(row);
            if (device != nullptr && device->is_p2p != 0 && host == device->onvif_device.binfo.XAddr.host)
                return row;
        }
        return QModelIndex();
    }

    AppTestEnv env;
    DeviceData store;
    QString path;
    qint64 clockMs = 100000;
    int deviceListSaves = 0;
    int periodicMs = 0;
    std::function<void()> periodicTick;
    QList<PromptRequest> prompts;
    PeerProcess camera;
    PeerProcess signal;
    PeerProcess agent;
    std::unique_ptr<RemoteAccessController> controller;
};

TEST_F(RemoteAccessTest, ASavedAgentConnectsAndItsCameraIsSyncedAndRead)
{
    ASSERT_TRUE(startAgentWithCamera("admin"));

    controller->loadP2PClientsFromDisk();
    ASSERT_EQ(controller->activeRemoteDeviceCount(), 1) << "the saved agent starts at start-up";
    P2PPeerEntry& entry = controller->entries()[QString::fromLatin1(kAgent)];
    ASSERT_TRUE(waitFor([&] { return P2PManager::view(entry).state == P2PSessionConnected; }))
        << "state " << P2PManager::view(entry).state << " code " << entry.verify.toStdString();

    ASSERT_TRUE(waitFor([&] { return entry.peer->deviceList().counters().taken.load() > 0; })) << "the agent sent its cameras";

    // The periodic tick syncs (the agents changed at start-up), the read follows.
    ASSERT_EQ(periodicMs, 4000);
    ASSERT_TRUE(periodicTick);
    periodicTick();
    EXPECT_EQ(controller->decisions().syncsStarted, 1);
    ASSERT_TRUE(waitFor([&] { return remoteRow("cam-1").isValid(); })) << "the camera is a remote device";
    QModelIndex row = remoteRow("cam-1");
    ASSERT_TRUE(waitFor([&] {
        if (!row.isValid())
            row = remoteRow("cam-1");
        const ONVIF_DEVICE_EX* device = store.deviceModel->getOrgData(row);
        return controller->decisions().readsApplied > 0 && device != nullptr && device->onvif_device.profiles;
    })) << "started " << controller->decisions().readsStarted << " failed " << controller->decisions().readsFailed
        << " dropped " << controller->decisions().readsDropped;
    const ONVIF_DEVICE_EX* device = store.deviceModel->getOrgData(row);
    EXPECT_EQ(device->onvif_device.timeout, RemoteAccessController::kReadTimeoutMs);
    EXPECT_EQ(device->login_required, 0) << "a successful read clears the login mark";
    EXPECT_EQ(store.deviceModel->rowCount(row), 2) << "the two-channel camera has its channel rows";
    const RemoteAccessController::ReadRecord* record = controller->readRecord(row);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->succeeded);
    EXPECT_EQ(record->profiles.size(), 2u);

    // A read that succeeded is not repeated automatically; a manual one runs.
    const int started = controller->decisions().readsStarted;
    controller->readDiscoveredRemoteOnvif();
    EXPECT_EQ(controller->decisions().readsStarted, started);
    controller->readRemoteOnvif(QPersistentModelIndex(row), false);
    EXPECT_EQ(controller->decisions().readsStarted, started + 1);
    EXPECT_TRUE(controller->readInFlight(row));
    controller->readRemoteOnvif(QPersistentModelIndex(row), false);
    EXPECT_EQ(controller->decisions().readsStarted, started + 1) << "a row never has two reads";
    ASSERT_TRUE(waitFor([&] { return !controller->readInFlight(row); }));
    EXPECT_TRUE(prompts.isEmpty());

    controller->shutdown();
    EXPECT_EQ(controller->decisions().sessionsLeftRunningAtExit, 0);
    EXPECT_EQ(controller->activeRemoteDeviceCount(), 0);
}

// A camera whose agent writes its id with capitals: its row follows its session,
// "Connected" while connected, and within the store's own 1 s refresh no longer
// reachable once the session lost the agent (no sync needed). Removing the agent in
// Vextora Connect takes the camera out of the tree and the saved list, and a sync
// while the session still ends does not bring it back.
TEST_F(RemoteAccessTest, TheTreeFollowsTheSessionAndARemovedAgentTakesItsCameras)
{
    PeerProcess signal;
    ASSERT_TRUE(signal.start("p2p/signal.mjs"));
    const std::string url = "ws://127.0.0.1:" + std::to_string(signal.port()) + "/";
    const char* const uuid = "CAM-Up-5D1E";
    const std::string devices = env.root().toStdString() + "/devices.json";
    {
        QFile file(QString::fromStdString(devices));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[{\"uuid\":\"") + uuid +
            "\",\"name\":\"Lobby\",\"ip\":\"127.0.0.1\",\"port\":1,"
            "\"xaddr\":\"http://127.0.0.1:1/onvif/device_service\","
            "\"profiles\":[{\"uri\":\"rtsp://p2p://" + uuid + "/h264\",\"name\":\"main\",\"token\":\"P1\"}]}]");
    }
    PeerProcess agent;
    ASSERT_TRUE(agent.start(
        "p2p/agent.mjs", {"--loopback", "--code", kCode, "--signal", url, "--id", kAgent, "--devices", devices}));
    saveAgents({{kAgent, true}});
    makeController(url);
    controller->loadP2PClientsFromDisk();
    P2PPeerEntry& entry = controller->entries()[QString::fromLatin1(kAgent)];
    ASSERT_TRUE(waitFor([&] { return P2PManager::view(entry).state == P2PSessionConnected; }));
    ASSERT_TRUE(waitFor([&] { return entry.peer->deviceList().counters().taken.load() > 0; }));
    periodicTick();
    ASSERT_TRUE(waitFor([&] { return remoteRow(uuid).isValid(); }));
    auto statusOf = [&] { return store.deviceModel->data(remoteRow(uuid).siblingAtColumn(9)).toString(); };
    EXPECT_EQ(statusOf(), QStringLiteral("Connected"));
    ONVIF_DEVICE_EX* device = store.deviceModel->getOrgData(remoteRow(uuid));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->state, 1u);

    agent.stop();
    ASSERT_TRUE(waitFor([&] { return P2PManager::view(entry).state != P2PSessionConnected; }));
    ASSERT_TRUE(waitFor([&] { return device->state == 0; })) << "status " << statusOf().toStdString();
    EXPECT_NE(statusOf(), QStringLiteral("Connected"));
    EXPECT_EQ(controller->decisions().syncsStarted, 1);

    // Remove in Vextora Connect, answered Yes.
    Prompt::setHandler([this](const PromptRequest& r) {
        prompts << r;
        return QMessageBox::Yes;
    });
    std::unique_ptr<QDialog> dialog(makeP2PConnectDialog(nullptr, 0));
    auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("tblClients"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 1);
    table->selectRow(0);
    dialog->findChild<QPushButton*>(QStringLiteral("btnDelete"))->click();
    EXPECT_TRUE(controller->entries().empty());
    EXPECT_FALSE(remoteRow(uuid).isValid());
    EXPECT_EQ(store.findP2PDeviceByUuid(uuid), nullptr);
    EXPECT_EQ(deviceListSaves, 1);
    // The removal asked for a sync; once it ran, the camera stays out.
    ASSERT_TRUE(waitFor([&] { return !controller->syncBusy(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(remoteRow(uuid).isValid());
}

// The agent advertises a login the camera refuses: the automatic reads fail twice
// and stop. The operator sets the right login ("Set login user"): the camera is
// read through the agent at once and the tree gets its channels.
TEST_F(RemoteAccessTest, ANewLoginReadsTheRemoteCameraThroughItsAgent)
{
    ASSERT_TRUE(startAgentWithCamera("wrong"));
    controller->loadP2PClientsFromDisk();
    P2PPeerEntry& entry = controller->entries()[QString::fromLatin1(kAgent)];
    ASSERT_TRUE(waitFor([&] { return entry.peer && entry.peer->deviceList().counters().taken.load() > 0; }));
    periodicTick();
    ASSERT_TRUE(waitFor([&] { return remoteRow("cam-1").isValid(); }));
    const QPersistentModelIndex row(remoteRow("cam-1"));

    // Two automatic reads with the refused login, then no more.
    for (int failed = 1; failed <= 2; ++failed) {
        controller->readDiscoveredRemoteOnvif();
        ASSERT_TRUE(waitFor([&] { return controller->decisions().readsFailed == failed && !controller->readInFlight(row); }))
            << "started " << controller->decisions().readsStarted << " dropped " << controller->decisions().readsDropped;
    }
    const int started = controller->decisions().readsStarted;
    controller->readDiscoveredRemoteOnvif();
    EXPECT_EQ(controller->decisions().readsStarted, started);
    ONVIF_DEVICE_EX* device = store.deviceModel->getOrgData(row);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->onvif_device.profiles, nullptr);
    EXPECT_EQ(store.deviceModel->rowCount(row), 0);

    // What "Set login user" does for a remote camera.
    onvif_SetAuthInfo(&device->onvif_device, "admin", "admin");
    device->login_required = 1;
    controller->readWithNewLogin(row);
    EXPECT_EQ(controller->decisions().readsStarted, started + 1);
    ASSERT_TRUE(waitFor([&] { return !controller->readInFlight(row); }));
    EXPECT_EQ(controller->decisions().readsApplied, 1);
    device = store.deviceModel->getOrgData(row);
    ASSERT_NE(device, nullptr);
    EXPECT_NE(device->onvif_device.profiles, nullptr);
    EXPECT_EQ(device->login_required, 0);
    EXPECT_EQ(store.deviceModel->rowCount(row), 2) << "the two-channel camera has its channel rows";
    EXPECT_TRUE(prompts.isEmpty());
}

// The throttles on the injected clock: a sync at most every 5 s unless forced or the
// agents changed, a reconnect at most every 20 s, and nothing with no agent running.
TEST_F(RemoteAccessTest, SyncAndReconnectAreThrottledOnTheInjectedClock)
{
    saveAgents({{"IDLE1", false}});
    makeController(std::string());
    controller->loadP2PClientsFromDisk();
    controller->requestP2PSync(P2PSyncPeriodic);
    EXPECT_EQ(controller->decisions().syncsStarted, 0) << "no agent runs";

    controller->entries()[QStringLiteral("IDLE1")].enabled = true;
    struct Step {
        const char* what;
        qint64 advanceMs;
        int reason;
        int syncsStarted;
        int syncsThrottled;
    };
    const Step steps[] = {
        {"the agents changed", 0, P2PSyncPeriodic, 1, 0},
        {"periodic inside 5 s", 4000, P2PSyncPeriodic, 1, 1},
        {"forced inside 5 s", 10, P2PSyncForced, 2, 1},
        {"periodic inside 5 s of the forced one", 4999, P2PSyncPeriodic, 2, 2},
        {"periodic at 5 s", 1, P2PSyncPeriodic, 3, 2},
    };
    for (const Step& step : steps) {
        clockMs += step.advanceMs;
        // Each sync ends before the next request: a busy sync is another case.
        ASSERT_TRUE(waitFor([&] { return !controller->syncBusy(); })) << step.what;
        controller->requestP2PSync(step.reason);
        EXPECT_EQ(controller->decisions().syncsStarted, step.syncsStarted) << step.what;
        EXPECT_EQ(controller->decisions().syncsThrottled, step.syncsThrottled) << step.what;
    }
    EXPECT_EQ(controller->activeRemoteDeviceCount(), 1);

    struct Reconnect {
        qint64 advanceMs;
        int asked;
        int throttled;
    };
    const Reconnect reconnects[] = {{0, 1, 0}, {19999, 1, 1}, {1, 2, 1}, {5, 2, 2}};
    for (const Reconnect& r : reconnects) {
        clockMs += r.advanceMs;
        controller->triggerP2PReconnect();
        EXPECT_EQ(controller->decisions().reconnectsAsked, r.asked) << r.advanceMs;
        EXPECT_EQ(controller->decisions().reconnectsThrottled, r.throttled) << r.advanceMs;
    }
    ASSERT_TRUE(waitFor([&] { return !controller->syncBusy(); }));
}

// A disabled agent whose session is stuck (silent signalling, its thread held) is
// stopped without the user interface thread waiting: an event posted to it runs
// while that session is still ending.
TEST_F(RemoteAccessTest, DisablingAStuckAgentLeavesTheInterfaceThreadFree)
{
    PeerProcess silent;
    ASSERT_TRUE(silent.start("p2p/signal.mjs", {"--mode", "silent"}));
    saveAgents({{kAgent, true}});
    makeController("ws://127.0.0.1:" + std::to_string(silent.port()) + "/");
    controller->loadP2PClientsFromDisk();
    P2PPeerEntry& entry = controller->entries()[QString::fromLatin1(kAgent)];
    ASSERT_TRUE(entry.peer);
    std::shared_ptr<P2PRtcPeer> probe = entry.peer;
    ASSERT_TRUE(waitFor([&] { return probe->signal().isConnecting(); }));
    Gate gate;
    probe->supervisor()->enqueueTask(gate.task());
    ASSERT_TRUE(waitFor([&] { return gate.entered(); }));
    std::weak_ptr<P2PRtcPeer> weak = probe;
    probe.reset();

    entry.enabled = false;
    int endingWhenTheEventRan = -1;
    QMetaObject::invokeMethod(
        controller.get(), [&] { endingWhenTheEventRan = controller->manager().sessionsStillEnding(); },
        Qt::QueuedConnection);
    controller->requestP2PSync(P2PSyncPeriodic);
    EXPECT_FALSE(entry.peer) << "the session is let go of";
    EXPECT_EQ(controller->activeRemoteDeviceCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(endingWhenTheEventRan, 1) << "the event ran while the session was still ending";
    EXPECT_FALSE(weak.expired());

    gate.open();
    EXPECT_TRUE(controller->manager().waitForStopped(kPeerWaitMs).empty());
    EXPECT_TRUE(weak.expired());
}

// Three sessions, one stuck in a silent handshake with its thread held: the
// shutdown's own bounded wait gives up on it and names it; the others ended.
TEST_F(RemoteAccessTest, ShutdownWithASessionStuckInASilentHandshakeReturns)
{
    PeerProcess silent;
    ASSERT_TRUE(silent.start("p2p/signal.mjs", {"--mode", "silent"}));
    saveAgents({{"FREE1", true}, {"STUCK2", true}, {"FREE3", true}});
    RemoteAccessController::Hooks hooks;
    RemoteAccessController::Options options;
    options.configPath = path;
    const std::string url = "ws://127.0.0.1:" + std::to_string(silent.port()) + "/";
    P2PManager::SessionFactory idle = factory(std::string());
    P2PManager::SessionFactory stuck = factory(url);
    options.sessionFactory = [idle, stuck](const P2PPeerEntry& e) {
        return e.id == QLatin1String("STUCK2") ? stuck(e) : idle(e);
    };
    controller = std::make_unique<RemoteAccessController>(std::move(hooks), std::move(options));
    controller->loadP2PClientsFromDisk();
    ASSERT_EQ(controller->activeRemoteDeviceCount(), 3);
    std::shared_ptr<P2PRtcPeer> probe = controller->entries()[QStringLiteral("STUCK2")].peer;
    ASSERT_TRUE(waitFor([&] { return probe->signal().isConnecting(); }));
    Gate gate;
    probe->supervisor()->enqueueTask(gate.task());
    ASSERT_TRUE(waitFor([&] { return gate.entered(); }));
    std::weak_ptr<P2PRtcPeer> weak = probe;
    probe.reset();

    controller->shutdown();

    EXPECT_EQ(controller->decisions().sessionsLeftRunningAtExit, 1) << "the stuck one is left to its thread";
    EXPECT_EQ(controller->activeRemoteDeviceCount(), 0);
    EXPECT_FALSE(weak.expired());
    controller->requestP2PSync(P2PSyncForced);
    EXPECT_EQ(controller->activeRemoteDeviceCount(), 0) << "nothing starts after the shutdown";

    gate.open();
    EXPECT_TRUE(controller->manager().waitForStopped(kPeerWaitMs).empty());
    EXPECT_TRUE(weak.expired());
}

} // namespace

namespace {

// The remote devices dialog works on the controller's agents: the list it shows is
// the one loaded at start-up, and an agent added there is the controller's too.
TEST_F(RemoteAccessTest, TheRemoteDevicesDialogWorksOnTheControllersAgents)
{
    saveAgents({{"IDLE1", false}});
    makeController(std::string());
    controller->loadP2PClientsFromDisk();
    std::unique_ptr<QDialog> dialog(makeP2PConnectDialog(nullptr, 0));
    ASSERT_NE(dialog, nullptr);
    auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("tblClients"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), "IDLE1");

    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("edtDeviceId")), QStringLiteral("AGENT2"));
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("edtVerifyCode")), QStringLiteral("123456"));
    static_cast<P2PConnect*>(dialog.get())->onAddUpdateClicked();
    EXPECT_EQ(controller->entries().count(QStringLiteral("AGENT2")), 1u);
    EXPECT_EQ(controller->activeRemoteDeviceCount(), 1) << "the added agent's session runs";
    EXPECT_EQ(table->rowCount(), 2);
    dialog.reset();
    controller.reset();
    EXPECT_EQ(RemoteAccessController::current(), nullptr);
}

} // namespace
