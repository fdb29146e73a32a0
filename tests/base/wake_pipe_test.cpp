// The wake pipe ends a wait in select(), never blocks its waker and leaves a
// record that was never made alone.
#include "base/wake_pipe.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/select.h>
#include <thread>
#include <unistd.h>

namespace {

// Whether fd is readable within wait_ms.
bool readable(int fd, int wait_ms)
{
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval tv{wait_ms / 1000, (wait_ms % 1000) * 1000};
    return select(fd + 1, &set, nullptr, nullptr, &tv) == 1;
}

TEST(WakePipe, ASignalEndsABlockedWaitAndDrainingRearmsIt)
{
    WAKE_PIPE w{};
    ASSERT_EQ(1, wake_pipe_open(&w));
    ASSERT_TRUE(wake_pipe_ready(&w));
    EXPECT_FALSE(readable(w.read_fd, 0));

    // The waiter blocks without a time-out: only the signal can end its wait.
    bool woke = false;
    std::thread waiter([&] {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(w.read_fd, &set);
        woke = select(w.read_fd + 1, &set, nullptr, nullptr, nullptr) == 1;
    });
    wake_pipe_signal(&w, "test");
    waiter.join();
    EXPECT_TRUE(woke);

    wake_pipe_drain(&w);
    EXPECT_FALSE(readable(w.read_fd, 0));
    wake_pipe_close(&w);
    EXPECT_EQ(-1, w.read_fd);
    EXPECT_EQ(-1, w.write_fd);
}

TEST(WakePipe, SignalsBeyondThePipesRoomNeverBlockTheWaker)
{
    WAKE_PIPE w{};
    ASSERT_EQ(1, wake_pipe_open(&w));
    // Far more than a pipe holds (64 KiB on Linux): a blocking write would hang here.
    for (int i = 0; i < 200000; i++)
        wake_pipe_signal(&w, "test");
    EXPECT_TRUE(readable(w.read_fd, 0));
    wake_pipe_drain(&w);
    EXPECT_FALSE(readable(w.read_fd, 0));
    wake_pipe_close(&w);
}

// A zero-filled record (a pipe not made) and a closed one: descriptor 0 is never
// written, read or closed.
TEST(WakePipe, ARecordNotMadeIsLeftAlone)
{
    const struct {
        const char* name;
        WAKE_PIPE pipe;
    } cases[] = {{"zero-filled", {0, 0}}, {"closed", {-1, -1}}};
    for (const auto& c : cases) {
        WAKE_PIPE w = c.pipe;
        EXPECT_FALSE(wake_pipe_ready(&w)) << c.name;
        wake_pipe_signal(&w, "test");
        wake_pipe_drain(&w);
        wake_pipe_close(&w);
        EXPECT_EQ(-1, w.read_fd) << c.name;
    }
    // Descriptor 0 is still open after all of that.
    EXPECT_NE(-1, fcntl(0, F_GETFD));
}

} // namespace
