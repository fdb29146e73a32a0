// The window's life: the event receiver's port and every thread it started are
// given back at close and destruction; a taken port only costs one WARN line
// naming the address and the reason; the
// worker registry releases a worker blocked on a socket and joins it before the
// store frees the record the worker uses.
#include "ui/main/onvifclient.h"

#include "tests/app/device_test_util.h"
#include "ui/live/camera_event_intake.h"
#include "tests/common/netns.h"
#include "tests/ui/main/window_test_env.h"
#include "app/worker_registry.h"

#include <QDir>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <gtest/gtest.h>

namespace {

int threadCount()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

void openCloseDestroy()
{
    OnvifClient window;
    window.show();
    window.close();
}

void checkLifeCycleLeavesNothing(vxtest::WindowTestEnv& env)
{
    openCloseDestroy(); // warm-up: Qt's own threads start once
    const int baseline = threadCount();
    const int port = OnvifClient::options().eventPort;
    {
        OnvifClient window;
        EXPECT_TRUE(window.cameraEventIntake()->eventReceiverRunning());
        EXPECT_FALSE(vxtest::loopbackPortFree(port, vxtest::PortCheck::Listenable)) << "the receiver listens";
        EXPECT_GE(window.workers().count(), 1) << "the reachability thread runs";
        window.show();
        window.close();
    }
    EXPECT_TRUE(vxtest::loopbackPortFree(port, vxtest::PortCheck::Listenable));
    EXPECT_EQ(threadCount(), baseline);
    EXPECT_EQ(g_pMainOnvifClient.load(), nullptr);
}

TEST(OnvifClientLifeCycle, CloseAndDestroyFreePortAndThreads)
{
    vxtest::WindowTestEnv env;
    checkLifeCycleLeavesNothing(env);
}

TEST(OnvifClientLifeCycle, WithDiscoveryInLoopbackNamespace)
{
    VX_SKIP_WITHOUT_NETNS();
    vxtest::LoopbackNetns netns;
    ASSERT_TRUE(netns.create());
    vxtest::ThreadInNetns inside(netns.name());
    ASSERT_TRUE(inside.ok());
    vxtest::WindowTestEnv env;
    OnvifClient::options().discovery = true;
    checkLifeCycleLeavesNothing(env);
}

TEST(OnvifClientLifeCycle, TakenPortLogsOneWarning)
{
    vxtest::WindowTestEnv env;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(OnvifClient::options().eventPort));
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    {
        OnvifClient window;
        EXPECT_FALSE(window.cameraEventIntake()->eventReceiverRunning());
        EXPECT_TRUE(window.findChild<QWidget*>(QStringLiteral("devTree")) != nullptr);
    }
    close(fd);
    // One line, with the address and the system's reason.
    const QString expected = QStringLiteral("[WARN] Event receiver not started: bind 127.0.0.1:%1 failed: %2")
                                 .arg(OnvifClient::options().eventPort)
                                 .arg(QString::fromLocal8Bit(strerror(EADDRINUSE)));
    int warnings = 0;
    int matching = 0;
    for (const QString& line : env.app.logLines()) {
        warnings += line.contains(QStringLiteral("Event receiver")) ? 1 : 0;
        matching += line.trimmed().endsWith(expected) ? 1 : 0;
    }
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(matching, 1);
}

// A worker blocked in a socket read, released only by its gate.
void blockOnSocket(MacOnvifIo::Gate& gate, int fd, std::atomic_bool& blocked, std::atomic_bool& released)
{
    gate.watchConnectedSocket(fd);
    blocked.store(true);
    char byte;
    const ssize_t got = recv(fd, &byte, 1, 0);
    released.store(got <= 0);
    gate.clearConnectedSocket();
}

TEST(WorkerRegistry, FreeingARecordStopsAndJoinsItsWorkers)
{
    vxtest::WindowTestEnv env;
    ONVIF_DEVICE_EX entry = vxtest::makeDevice("192.0.2.1", 80);
    std::atomic_bool blocked {false};
    std::atomic_bool released {false};
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    {
        OnvifClient window;
        ONVIF_DEVICE_EX* device = env.store.addDevice(&entry);
        ASSERT_NE(device, nullptr);
        const int before = window.workers().count();
        ASSERT_TRUE(window.workers().start("test read", device,
            [&](MacOnvifIo::Gate& gate) { blockOnSocket(gate, pair[0], blocked, released); }));
        while (!blocked.load())
            std::this_thread::yield();
        EXPECT_EQ(window.workers().count(), before + 1);
        env.store.deviceModel->removeRows(0, 1);
        env.store.removeDevice(device); // the store's hook stops and joins the worker first
        EXPECT_TRUE(released.load());
        EXPECT_EQ(window.workers().count(), before);
    }
    close(pair[0]);
    close(pair[1]);
}

TEST(WorkerRegistry, StoppingOneGateReleasesOnlyThatWorker)
{
    WorkerRegistry registry;
    std::atomic_bool blocked[2] {false, false};
    std::atomic_bool released[2] {false, false};
    int pairs[2][2];
    int ids[2];
    for (int i = 0; i < 2; i++) {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pairs[i]), 0);
        ids[i] = registry.start("test read", nullptr,
            [&, i](MacOnvifIo::Gate& gate) { blockOnSocket(gate, pairs[i][0], blocked[i], released[i]); });
        ASSERT_GT(ids[i], 0);
        while (!blocked[i].load())
            std::this_thread::yield();
    }
    registry.stopGate(ids[0]);
    while (registry.count() != 1)
        std::this_thread::yield();
    EXPECT_TRUE(released[0].load());
    EXPECT_FALSE(released[1].load());
    registry.stopAll();
    EXPECT_TRUE(released[1].load());
    EXPECT_EQ(registry.count(), 0);
    EXPECT_EQ(registry.start("late", nullptr, [](MacOnvifIo::Gate&) {}), 0) << "closed";
    for (auto& pair : pairs) {
        close(pair[0]);
        close(pair[1]);
    }
}

TEST(WorkerRegistry, ShutdownReleasesBlockedWorkersBeforeTheStoreIsCleared)
{
    vxtest::WindowTestEnv env;
    ONVIF_DEVICE_EX entry = vxtest::makeDevice("192.0.2.1", 80);
    std::atomic_bool blocked {false};
    std::atomic_bool released {false};
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    {
        OnvifClient window;
        ONVIF_DEVICE_EX* device = env.store.addDevice(&entry);
        ASSERT_TRUE(window.workers().start("test read", device,
            [&](MacOnvifIo::Gate& gate) { blockOnSocket(gate, pair[0], blocked, released); }));
        while (!blocked.load())
            std::this_thread::yield();
        window.close();
    }
    EXPECT_TRUE(released.load());
    EXPECT_EQ(env.store.getDeviceNums(), 0);
    close(pair[0]);
    close(pair[1]);
}

// Workers run on kept threads: a later worker reuses a thread that is free, what
// a work holds is released before the stop that waited for it returns, and the
// threads beyond the kept ones end once idle.
TEST(WorkerRegistry, WorkersReuseKeptThreadsAndReleaseWhatTheyHeld)
{
    WorkerRegistry registry;
    std::thread::id first;
    std::thread::id second;
    int id = registry.start("first", nullptr, [&](MacOnvifIo::Gate&) { first = std::this_thread::get_id(); });
    ASSERT_GT(id, 0);
    registry.stopAndJoin(id);
    id = registry.start("second", nullptr, [&](MacOnvifIo::Gate&) { second = std::this_thread::get_id(); });
    ASSERT_GT(id, 0);
    registry.stopAndJoin(id);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, std::this_thread::get_id());

    // The gate a worker sees is its own, installed and fresh: the earlier stops
    // on this thread left no mark.
    std::atomic_bool freshGate {false};
    ASSERT_GT(registry.start("fresh gate", nullptr, [&](MacOnvifIo::Gate& gate) {
        freshGate.store(MacOnvifIo::statusGate == &gate && !gate.isStopped());
    }), 0);
    while (registry.count() != 0)
        std::this_thread::yield();
    EXPECT_TRUE(freshGate.load());

    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    id = registry.start("holder", nullptr, [held](MacOnvifIo::Gate&) {});
    held.reset();
    registry.stopAndJoin(id);
    EXPECT_TRUE(watch.expired()) << "the work's captures outlived the stop";

    // More workers at once than kept threads: all run side by side, and after
    // they end the registry counts none and starts the next at once.
    constexpr int kBusy = WorkerRegistry::kKeptThreads + 3;
    std::mutex mutex;
    std::condition_variable cv;
    int running = 0;
    bool release = false;
    for (int i = 0; i < kBusy; i++) {
        ASSERT_GT(registry.start("busy", nullptr, [&](MacOnvifIo::Gate&) {
            std::unique_lock<std::mutex> lock(mutex);
            running++;
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
        }), 0);
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return running == kBusy; }));
        release = true;
        cv.notify_all();
    }
    while (registry.count() != 0)
        std::this_thread::yield();
    bool ran = false;
    registry.stopAndJoin(registry.start("after", nullptr, [&](MacOnvifIo::Gate&) { ran = true; }));
    EXPECT_TRUE(ran);
    registry.stopAll();
    EXPECT_EQ(registry.count(), 0);
}

} // namespace
