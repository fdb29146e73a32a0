// A camera's command queue runs the commands given while one runs on the same
// worker straight after it, crossing to a worker once and back once while the
// interface thread is busy, and reports every result on the interface thread in
// the order given. A record's removal or the registry's end stops the chain after
// the command that runs; what still waits is reported as not sent. Read through
// the queue's own trace: which thread ran which command, and the hand-overs.
#include "ui/tile/camera_command_queue.h"

#include "app/device_data.h"
#include "app/worker_registry.h"
#include "base/io_gate.h"
#include "tests/app/app_test_env.h"
#include "tests/app/device_test_util.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace vxtest;
using Trace = CameraCommandQueue::Trace;
using Outcome = CameraCommandQueue::Trace::Outcome;

namespace {

constexpr int kWaitMs = 20000;

// Holds a step until released, or until the worker's gate is stopped (then the
// step fails, as a request cut by its gate does).
class Hold {
public:
    bool wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        started_ = true;
        started.notify_all();
        for (;;) {
            if (released_)
                return true;
            if (MacOnvifIo::statusGate != nullptr && MacOnvifIo::statusGate->isStopped())
                return false;
            released.wait_for(lock, std::chrono::milliseconds(2));
        }
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        released.notify_all();
    }
    bool waitStarted()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return started.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return started_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable started;
    std::condition_variable released;
    bool started_ = false;
    bool released_ = false;
};

struct Given {
    std::string name;
    bool ok = false;
    QString reason;
};

struct ChainEnv {
    AppTestEnv env;
    DeviceData store;
    WorkerRegistry workers;
    std::unique_ptr<QObject> window = std::make_unique<QObject>();
    QWidget receiver;
    ONVIF_DEVICE_EX* first = nullptr;
    ONVIF_DEVICE_EX* second = nullptr; // another record of the same camera
    std::shared_ptr<Trace> trace = std::make_shared<Trace>();
    std::shared_ptr<CameraCommandQueue> queue;
    std::vector<Given> given; // done calls, in order
    std::thread::id interfaceThread = std::this_thread::get_id();

    ChainEnv()
    {
        g_pDevData = &store;
        store.setWorkerStopHook([this](ONVIF_DEVICE_EX* device) { workers.stopDevice(device); });
        CameraCommandQueue::setWorkers(&workers, window.get());
        CameraCommandQueue::setTrace(trace);
        ONVIF_DEVICE_EX record = makeDevice("127.0.0.1", 18080, "", 1);
        first = store.addDevice(&record);
        ONVIF_DEVICE_EX other = makeDevice("127.0.0.1", 18080, "urn:other", 1);
        second = store.addDevice(&other);
        queue = CameraCommandQueue::forCamera(QStringLiteral("127.0.0.1"), 18080);
    }
    ~ChainEnv()
    {
        workers.stopAll();
        settle();
        CameraCommandQueue::setTrace(nullptr);
        CameraCommandQueue::setWorkers(nullptr, nullptr);
        store.setWorkerStopHook({});
        queue.reset();
        g_pDevData = nullptr;
    }

    // Queues a step named name on device; the step returns result (or the hold's).
    uint64_t give(ONVIF_DEVICE_EX* device, const std::string& name, bool result, Hold* hold = nullptr)
    {
        const bool queued = queue->enqueue(device, &receiver,
            [result, hold](ONVIF_DEVICE_EX&) { return hold != nullptr ? hold->wait() && result : result; },
            [this, name](bool ok, const QString& reason) {
                EXPECT_EQ(std::this_thread::get_id(), interfaceThread) << name;
                given.push_back({name, ok, reason});
            });
        EXPECT_TRUE(queued) << name;
        std::lock_guard<std::mutex> lock(trace->mutex);
        return trace->lastQueued;
    }

    size_t ranCount()
    {
        std::lock_guard<std::mutex> lock(trace->mutex);
        return trace->ran.size();
    }
    size_t reportedCount()
    {
        std::lock_guard<std::mutex> lock(trace->mutex);
        return trace->reported.size();
    }
    // Waits for the workers without handling any event of the interface thread.
    bool waitRan(size_t n)
    {
        for (int i = 0; i < kWaitMs / 2 && ranCount() < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return ranCount() >= n;
    }
    bool settle()
    {
        return QTest::qWaitFor([&] { return queue == nullptr || queue->pending() == 0; }, kWaitMs);
    }
};

std::vector<std::string> names(const std::vector<Given>& given)
{
    std::vector<std::string> out;
    for (const Given& g : given)
        out.push_back(g.name);
    return out;
}

} // namespace

// Commands given while the first runs follow it on the same worker when they are
// for the same record; another record's command waits for a worker of its own.
TEST(CameraCommandChain, WaitingCommandsFollowOnTheSameWorker)
{
    struct Case {
        const char* name;
        bool thirdOnOtherRecord;
        int toWorker;
        std::vector<bool> chained;
    };
    const std::vector<Case> cases = {
        {"one record", false, 1, {false, true, true}},
        {"the last for another record", true, 2, {false, true, false}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChainEnv c;
        Hold hold;
        const uint64_t move = c.give(c.first, "move", true, &hold);
        ASSERT_TRUE(hold.waitStarted());
        const uint64_t stop = c.give(c.first, "stop", false);
        const uint64_t next = c.give(k.thirdOnOtherRecord ? c.second : c.first, "next", true);
        EXPECT_EQ(c.queue->pending(), 3);
        hold.release();
        // The interface thread handles nothing meanwhile: the worker goes on alone
        // as far as the commands of its own record reach.
        ASSERT_TRUE(c.waitRan(k.thirdOnOtherRecord ? 2 : 3));
        ASSERT_TRUE(c.settle());
        std::lock_guard<std::mutex> lock(c.trace->mutex);
        const Trace& t = *c.trace;
        ASSERT_EQ(t.ran.size(), 3u);
        EXPECT_EQ(t.ran[0].command, move);
        EXPECT_EQ(t.ran[1].command, stop);
        EXPECT_EQ(t.ran[2].command, next);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NE(t.ran[i].thread, c.interfaceThread) << i;
            EXPECT_EQ(t.ran[i].chained, k.chained[i]) << i;
        }
        EXPECT_EQ(t.ran[1].thread, t.ran[0].thread);
        EXPECT_EQ(t.toWorker, k.toWorker);
        // One hand-over back per worker: later results joined the waiting one.
        EXPECT_EQ(t.toInterface, k.toWorker);
        ASSERT_EQ(t.reported.size(), 3u);
        EXPECT_EQ(t.reported[0].command, move);
        EXPECT_EQ(t.reported[1].command, stop);
        EXPECT_EQ(t.reported[2].command, next);
        EXPECT_EQ(t.reported[1].outcome, Outcome::Failed);
        EXPECT_EQ(names(c.given), (std::vector<std::string> {"move", "stop", "next"}));
        ASSERT_EQ(c.given.size(), 3u);
        EXPECT_TRUE(c.given[0].ok);
        EXPECT_FALSE(c.given[1].ok);
        EXPECT_TRUE(c.given[2].ok);
    }
}

// Results are reported in the order given even when the interface thread takes
// each as it comes; a command given after the worker went idle gets a new one.
TEST(CameraCommandChain, ResultsKeepTheirOrderAcrossWorkers)
{
    ChainEnv c;
    std::vector<uint64_t> order;
    for (int round = 0; round < 3; ++round) {
        Hold hold;
        order.push_back(c.give(c.first, "move " + std::to_string(round), true, &hold));
        ASSERT_TRUE(hold.waitStarted());
        order.push_back(c.give(c.first, "stop " + std::to_string(round), true));
        hold.release();
        ASSERT_TRUE(c.settle());
    }
    std::lock_guard<std::mutex> lock(c.trace->mutex);
    ASSERT_EQ(c.trace->reported.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(c.trace->reported[i].command, order[i]) << i;
        EXPECT_EQ(c.trace->reported[i].outcome, Outcome::Answered) << i;
    }
    EXPECT_EQ(c.trace->toWorker, 3);
    EXPECT_EQ(names(c.given), (std::vector<std::string> {"move 0", "stop 0", "move 1", "stop 1", "move 2", "stop 2"}));
}

// Removing the record while its move runs stops the move through the worker's
// gate and waits for it; the Stop waiting behind it never runs and is reported as
// not sent, after the move. The other record's command still runs.
// The window's end does the same for every record: its registry is stopped and
// waited for, and what waits for it is not sent.
TEST(CameraCommandChain, RemovalAndShutdownDropWhatWaits)
{
    struct Case {
        const char* name;
        bool shutdown;
    };
    for (const Case& k : {Case {"removal", false}, Case {"shutdown", true}}) {
        SCOPED_TRACE(k.name);
        ChainEnv c;
        Hold hold;
        const uint64_t move = c.give(c.first, "move", true, &hold);
        ASSERT_TRUE(hold.waitStarted());
        const uint64_t stop = c.give(c.first, "stop", true);
        const uint64_t other = c.give(c.second, "other", true);
        if (k.shutdown) {
            c.workers.stopAll();
            CameraCommandQueue::setWorkers(nullptr, nullptr);
            c.window.reset();
        } else {
            c.store.removeDevice(c.first);
        }
        // Both wait for the running move to end; nothing after it ran.
        {
            std::lock_guard<std::mutex> lock(c.trace->mutex);
            ASSERT_EQ(c.trace->ran.size(), 1u);
            EXPECT_EQ(c.trace->ran[0].command, move);
        }
        ASSERT_TRUE(c.settle());
        std::lock_guard<std::mutex> lock(c.trace->mutex);
        const Trace& t = *c.trace;
        std::vector<std::pair<uint64_t, Outcome>> reported;
        for (const Trace::Reported& r : t.reported)
            reported.emplace_back(r.command, r.outcome);
        std::vector<std::pair<uint64_t, Outcome>> expected = {
            {move, Outcome::Failed}, {stop, Outcome::NotSent}, {other, k.shutdown ? Outcome::NotSent : Outcome::Answered}};
        EXPECT_EQ(reported, expected);
        EXPECT_EQ(t.ran.size(), k.shutdown ? 1u : 2u);
        EXPECT_EQ(t.toWorker, k.shutdown ? 1 : 2);
        ASSERT_GE(c.given.size(), 3u);
        EXPECT_EQ(c.given[1].name, "stop");
        EXPECT_FALSE(c.given[1].ok);
        EXPECT_EQ(c.given[1].reason, QStringLiteral("the command was not sent"));
    }
}
