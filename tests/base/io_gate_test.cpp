// Cancellable I/O gate: admission, time-outs, stop and the watched socket.
#include "base/io_gate.h"

#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using MacOnvifIo::Gate;

// Waits (bounded) until pred holds.
template <typename Pred>
bool eventually(Pred pred, std::chrono::milliseconds limit = 5000ms)
{
    // The steady clock keeps the limit right even if the wall clock is changed while a test waits.
    auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        // The deadline is looked at only after pred has failed, so pred is tried at least once
        // even with a zero limit.
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

TEST(IoGate, RunReturnsTheWorkResult)
{
    Gate gate;
    auto r = gate.run(5000, [] { return 42; });
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(42, *r);
    // The second run needs the gate free again after the first, and it returns a string where the
    // first returned an int: the result type follows the work.
    auto again = gate.run(5000, [] { return std::string("second"); });
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ("second", *again);
}

TEST(IoGate, StoppedGateRefusesEverything)
{
    Gate gate;
    gate.stop();
    EXPECT_TRUE(gate.isStopped());
    std::atomic<bool> ran{false};
    EXPECT_FALSE(gate.run(5000, [&] { ran = true; return 1; }).has_value());
    int fds[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
    // Counted after socketpair has opened its two descriptors, so only one left behind by the
    // refused watch could change the number.
    int before = vxtest::open_fd_count();
    EXPECT_FALSE(gate.watchConnectedSocket(fds[0]));
    EXPECT_EQ(before, vxtest::open_fd_count()); // the refused duplicate is closed
    close(fds[0]);
    close(fds[1]);
    // Work started by mistake would run on another thread; the pause gives it time to set the flag
    // before the check.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(ran);
}

TEST(IoGate, WorkOutlivingTimeoutKeepsGateBusyUntilItEnds)
{
    Gate gate;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> finished{false};
    // The work outlives this call, so it holds its own copy of the shared future. It reaches
    // finished by reference, which is why the test waits for that flag before it returns.
    auto first = gate.run(30, [released, &finished] {
        released.wait();
        finished = true;
        return 1;
    });
    EXPECT_FALSE(first.has_value());
    EXPECT_FALSE(gate.run(1000, [] { return 2; }).has_value()); // still busy

    release.set_value();
    ASSERT_TRUE(eventually([&] { return finished.load(); }));
    std::optional<int> next;
    // The flag is set inside the work, a moment before the worker is done with the gate, so a run
    // straight afterwards may still be refused. Retrying bridges that gap, and next keeps the
    // result of the last try.
    ASSERT_TRUE(eventually([&] {
        next = gate.run(1000, [] { return 3; });
        return next.has_value();
    }));
    EXPECT_EQ(3, *next);
}

TEST(IoGate, StopWakesAWaitingRunAtOnce)
{
    Gate gate;
    std::promise<void> release;
    auto released = release.get_future().share();
    auto waiter = std::async(std::launch::async, [&] {
        // The 60 s time-out is far beyond the 5 s allowed below, so an early return can only come
        // from stop.
        return gate.run(60000, [released] {
            released.wait();
            return 1;
        });
    });
    // Gives the other thread time to enter run, so that stop meets a call already waiting.
    std::this_thread::sleep_for(50ms);
    gate.stop(); // nothing registered: only the flag and the wake-up
    ASSERT_EQ(std::future_status::ready, waiter.wait_for(5s));
    EXPECT_FALSE(waiter.get().has_value());
    // The worker still waits on its own copy of the future after run has returned; this lets it
    // end.
    release.set_value();
}

TEST(IoGate, StopUnblocksAReadOnTheWatchedSocket)
{
    int fds[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
    Gate gate;
    ASSERT_TRUE(gate.watchConnectedSocket(fds[0]));
    auto reader = std::async(std::launch::async, [&] {
        char c;
        return recv(fds[0], &c, 1, 0);
    });
    // Nothing was sent and the peer is open, so a time-out here shows that the read is blocking
    // before stop is called.
    EXPECT_EQ(std::future_status::timeout, reader.wait_for(50ms));
    gate.stop();
    ASSERT_EQ(std::future_status::ready, reader.wait_for(5s));
    // The peer end is still open, so the zero comes from a shutdown of the socket itself, which
    // acts through every descriptor that shares it.
    EXPECT_EQ(0, reader.get()); // shut down: end of stream
    close(fds[0]);
    close(fds[1]);
}

TEST(IoGate, WatchReplacesAndClearDropsTheDuplicate)
{
    int a[2], b[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, a));
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, b));
    // Taken with both pairs open, so from here on only the gate's own duplicate moves the count.
    int base = vxtest::open_fd_count();
    {
        Gate gate;
        ASSERT_TRUE(gate.watchConnectedSocket(a[0]));
        EXPECT_EQ(base + 1, vxtest::open_fd_count());
        ASSERT_TRUE(gate.watchConnectedSocket(b[0])); // the first duplicate is closed
        EXPECT_EQ(base + 1, vxtest::open_fd_count());
        EXPECT_FALSE(gate.watchConnectedSocket(-1));
        gate.clearConnectedSocket();
        EXPECT_EQ(base, vxtest::open_fd_count());
        // Stopping now must not touch the socket that is no longer registered.
        gate.stop();
    }
    char c = 'x';
    // A byte still passes from b[1] to b[0], which a shutdown by the stopped gate would have
    // prevented.
    EXPECT_EQ(1, send(b[1], &c, 1, 0));
    EXPECT_EQ(1, recv(b[0], &c, 1, 0));
    for (int fd : {a[0], a[1], b[0], b[1]})
        close(fd);
}

TEST(IoGate, ScopeInstallsAndRestoresTheThreadGate)
{
    EXPECT_EQ(nullptr, MacOnvifIo::statusGate);
    Gate outer, inner;
    {
        MacOnvifIo::GateScope a(&outer);
        EXPECT_EQ(&outer, MacOnvifIo::statusGate);
        {
            MacOnvifIo::GateScope b(&inner);
            EXPECT_EQ(&inner, MacOnvifIo::statusGate);
            // A fresh thread sees null while both scopes are active here, so the pointer belongs
            // to each thread and is not inherited.
            std::thread([] { EXPECT_EQ(nullptr, MacOnvifIo::statusGate); }).join();
        }
        // The inner scope puts back the gate it found, not null, so scopes can nest.
        EXPECT_EQ(&outer, MacOnvifIo::statusGate);
    }
    EXPECT_EQ(nullptr, MacOnvifIo::statusGate);
}

TEST(IoGate, GateMayGoWhileItsWorkerStillRuns)
{
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> finished{false};
    {
        Gate gate;
        // The work is still blocked when the 10 ms run out, and the gate is destroyed before
        // release is set. What the worker touches afterwards must therefore live outside the gate,
        // as finished does.
        EXPECT_FALSE(gate.run(10, [released, &finished] {
            released.wait();
            finished = true;
            return 0;
        }).has_value());
    }
    release.set_value();
    EXPECT_TRUE(eventually([&] { return finished.load(); }));
    std::this_thread::sleep_for(10ms); // let the worker finish with the shared state
}

} // namespace
