// The camera-call seam on a frozen camera simulator: a read is cut when the call
// ends and its result dropped; a write is waited for, so the camera gets the
// whole change; results go only to a living owner, on the UI thread. A call runs
// on the registry it is handed, and the tiles' camera commands on the one their
// window hands the queue while it lives.
#include "ui/kit/device_call.h"

#include "onvif/core/onvif_ops.h"
#include "onvif/services/device/tds_res.h"
#include "tests/ui/config/config_sim_env.h"
#include "app/worker_registry.h"
#include "ui/tile/camera_command_queue.h"

#include <QLabel>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

namespace {

class DeviceCallSim : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.start()); }
    void TearDown() override { sim.sim.signal(SIGCONT); }

    static bool workersDone() { return DeviceCall::fallbackWorkers().count() == 0; }

    vxtest::ConfigSimEnv sim;
};

TEST_F(DeviceCallSim, AReadEndsWithTheCallAndItsResultIsDropped)
{
    QWidget owner;
    QLabel status;
    bool delivered = false;
    std::atomic_bool stepEnded {false};
    ASSERT_TRUE(sim.sim.signal(SIGSTOP));
    {
        DeviceCall call(sim.device, DeviceCall::fallbackWorkers(), &owner, &status);
        ASSERT_TRUE(call.start(DeviceCall::Read,
            [&](ONVIF_DEVICE_EX& working) {
                tds_GetHostname_RES reply {};
                const bool ok = onvif_tds_GetHostname(&working.onvif_device, nullptr, &reply) != 0;
                stepEnded = true;
                return ok;
            },
            [&](bool, ONVIF_DEVICE_EX&) { delivered = true; }));
        EXPECT_TRUE(call.busy());
        EXPECT_EQ(status.text(), DeviceCall::readingText());
        // A second call waits for the first.
        EXPECT_FALSE(call.start(DeviceCall::Read, [](ONVIF_DEVICE_EX&) { return true; }, {}));
    }
    EXPECT_TRUE(status.text().isEmpty());
    // The cut read ends on its own, without the camera.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stepEnded.load() && workersDone(); }, 30000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

TEST_F(DeviceCallSim, AWriteIsWaitedForWhenTheCallEnds)
{
    QWidget owner;
    std::atomic_bool stepEnded {false};
    ASSERT_TRUE(sim.sim.signal(SIGSTOP));
    auto call = std::make_unique<DeviceCall>(sim.device, DeviceCall::fallbackWorkers(), &owner);
    ASSERT_TRUE(call->start(DeviceCall::Write,
        [&](ONVIF_DEVICE_EX& working) {
            char name[] = "vx-written";
            const bool ok = onvif_tds_SetHostname(&working.onvif_device, name, nullptr) != 0;
            stepEnded = true;
            return ok;
        },
        {}));
    // The camera thaws while the call's end waits for the write.
    std::thread thaw([this] {
        QThread::msleep(300);
        sim.sim.signal(SIGCONT);
    });
    call.reset();
    EXPECT_TRUE(stepEnded.load());
    thaw.join();
    EXPECT_EQ(sim.count("SetHostname"), 1);
}

TEST_F(DeviceCallSim, ResultsReachOnlyALivingOwnerOnTheUiThread)
{
    auto owner = std::make_unique<QWidget>();
    DeviceCall call(sim.device, DeviceCall::fallbackWorkers(), owner.get());
    QThread* seenOn = nullptr;
    bool ok = false;
    ASSERT_TRUE(call.runAndWait(DeviceCall::Read,
        [](ONVIF_DEVICE_EX& working) {
            tds_GetHostname_RES reply {};
            return onvif_tds_GetHostname(&working.onvif_device, nullptr, &reply) != 0;
        },
        [&](bool result, ONVIF_DEVICE_EX&) {
            seenOn = QThread::currentThread();
            ok = result;
        }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(seenOn, QThread::currentThread());
    // The stored record is found while the store holds it.
    EXPECT_EQ(call.stored(), sim.device);

    bool delivered = false;
    ASSERT_TRUE(call.start(DeviceCall::Read, [](ONVIF_DEVICE_EX&) { return true; },
        [&](bool, ONVIF_DEVICE_EX&) { delivered = true; }));
    owner.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !call.busy(); }, 30000));
    EXPECT_FALSE(delivered);
}

// The step runs on the registry handed in, not on the shared fallback; stopping
// the camera's workers there cuts it.
TEST_F(DeviceCallSim, AStepRunsOnTheRegistryItIsHanded)
{
    WorkerRegistry workers;
    QWidget owner;
    std::atomic_bool stepEnded {false};
    bool delivered = false;
    ASSERT_TRUE(sim.sim.signal(SIGSTOP));
    DeviceCall call(sim.device, workers, &owner);
    EXPECT_FALSE(call.onFallbackWorkers());
    EXPECT_EQ(&call.workers(), &workers);
    ASSERT_TRUE(call.start(DeviceCall::Read,
        [&](ONVIF_DEVICE_EX& working) {
            tds_GetHostname_RES reply {};
            const bool ok = onvif_tds_GetHostname(&working.onvif_device, nullptr, &reply) != 0;
            stepEnded = true;
            return ok;
        },
        [&](bool, ONVIF_DEVICE_EX&) { delivered = true; }));
    EXPECT_EQ(workers.count(), 1);
    EXPECT_TRUE(workersDone());
    workers.stopDevice(sim.device);
    EXPECT_TRUE(stepEnded.load());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !call.busy(); }, 30000));
    EXPECT_TRUE(delivered); // the cut read still reports, as a failure
}

// A tile's camera command runs on the workers its window handed the queue; once
// that window is gone, on the fallback ones.
TEST_F(DeviceCallSim, CameraCommandsRunOnTheWorkersTheWindowHandsIn)
{
    struct Case {
        bool windowLives;
        bool onHanded;
    };
    for (const Case& c : {Case {true, true}, Case {false, false}}) {
        SCOPED_TRACE(c.windowLives);
        WorkerRegistry workers;
        auto window = std::make_unique<QObject>();
        CameraCommandQueue::setWorkers(&workers, window.get());
        if (!c.windowLives)
            window.reset();
        QWidget receiver;
        std::atomic_bool stepStarted {false};
        std::atomic_bool stepEnded {false};
        bool answered = false;
        ASSERT_TRUE(sim.sim.signal(SIGSTOP));
        const onvif_XAddr& address = sim.device->onvif_device.binfo.XAddr;
        std::shared_ptr<CameraCommandQueue> queue =
            CameraCommandQueue::forCamera(QString::fromUtf8(address.host), address.port);
        ASSERT_TRUE(queue->enqueue(sim.device, &receiver,
            [&](ONVIF_DEVICE_EX& working) {
                stepStarted = true;
                tds_GetHostname_RES reply {};
                const bool ok = onvif_tds_GetHostname(&working.onvif_device, nullptr, &reply) != 0;
                stepEnded = true;
                return ok;
            },
            [&](bool, const QString&) { answered = true; }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return stepStarted.load(); }, 30000));
        EXPECT_EQ(workers.count(), c.onHanded ? 1 : 0);
        EXPECT_EQ(workersDone(), c.onHanded);
        sim.sim.signal(SIGCONT);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered && workersDone() && workers.count() == 0; }, 30000));
        EXPECT_TRUE(stepEnded.load());
        CameraCommandQueue::setWorkers(nullptr, nullptr);
    }
}

} // namespace
