// The video thread's interruptible wait.
#include "media/player/player_wake.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

constexpr int64_t kHourUs = 3600LL * 1000 * 1000;

TEST(PlayerWake, AWakeAfterTheConditionChangesEndsALongSleep)
{
    PlayerWake wake;
    std::atomic<bool> stop{false};
    std::atomic<bool> sleeping{false};
    bool result = false;
    std::thread sleeper([&] {
        sleeping.store(true);
        result = wake.sleepFor(kHourUs, [&] {
            return stop.load();
        });
    });
    while (!sleeping.load())
        std::this_thread::yield();
    // A wake without a change does not end it; the change and its wake do. Had the
    // sleeper missed the wake, it would sleep an hour and the suite time out.
    wake.wake();
    stop.store(true);
    wake.wake();
    sleeper.join();
    EXPECT_TRUE(result);
}

TEST(PlayerWake, AnswersWithoutWaitingOrAfterItsTime)
{
    PlayerWake wake;
    // Already done: no wait at all, however long the sleep asked for.
    EXPECT_TRUE(wake.sleepFor(kHourUs, [] { return true; }));
    // Nothing to wait for, or a short wait that ends on its time.
    EXPECT_FALSE(wake.sleepFor(0, [] { return false; }));
    EXPECT_FALSE(wake.sleepFor(-5, [] { return false; }));
    EXPECT_FALSE(wake.sleepFor(1000, [] { return false; }));
}

} // namespace
