// OS wrappers: kit mutex and signal, threads and clocks.
#include "base/sys_os.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <string>

namespace {

// The count includes "." and "..", which does no harm because only counts from before and after
// are compared. Without the folder both are 0.
int shm_entry_count()
{
    int count = 0;
    DIR* dir = opendir("/dev/shm");
    if (dir == nullptr)
        return 0;
    while (readdir(dir) != nullptr)
        count++;
    closedir(dir);
    return count;
}

// Waits on a null handle must return -1 at once; the calls without a result must simply do
// nothing.
TEST(SysOs, NullHandlesFailWithoutBlocking)
{
    EXPECT_EQ(-1, sys_os_mutex_enter(nullptr));
    EXPECT_EQ(-1, sys_os_sig_wait(nullptr));
    EXPECT_EQ(-1, sys_os_sig_wait_timeout(nullptr, 5));
    sys_os_mutex_leave(nullptr);
    sys_os_sig_sign(nullptr);
    sys_os_destroy_sig_mutex(nullptr);
}

TEST(SysOs, MutexIsCountOneAndReleasableFromAnotherThread)
{
    int shm_before = shm_entry_count();
    SYS_MUTEX m = sys_os_create_mutex();
    SYS_MUTEX m2 = sys_os_create_mutex();
    ASSERT_NE(nullptr, m);
    ASSERT_NE(m, m2);
    EXPECT_EQ(shm_before, shm_entry_count()); // nothing left in /dev/shm

    ASSERT_EQ(0, sys_os_mutex_enter(m));
    // Held: a try with a short time-out must fail.
    EXPECT_EQ(-1, sys_os_sig_wait_timeout(m, 5));

    std::atomic<bool> released{false};
    // The thread that leaves the mutex never entered it. That works because the handle behaves as
    // a counting semaphore with no owner, which a plain pthread mutex would not allow.
    pthread_t tid = sys_os_create_thread(
        [](void* arg) -> void* {
            sys_os_mutex_leave(arg);
            return nullptr;
        },
        m);
    EXPECT_NE(0u, tid);
    ASSERT_EQ(0, sys_os_mutex_enter(m)); // released by the other thread
    released = true;
    sys_os_mutex_leave(m);
    EXPECT_TRUE(released);
    sys_os_destroy_sig_mutex(m);
    sys_os_destroy_sig_mutex(m2);
}

TEST(SysOs, SignalWaitTimeoutTakesAvailableCount)
{
    SYS_SIG s = sys_os_create_sig();
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(0, sys_os_sig_wait_timeout(s, 10)); // initial count 1
    // The first wait used up the initial count, so this one runs out its 10 ms and fails.
    EXPECT_EQ(-1, sys_os_sig_wait_timeout(s, 10));
    sys_os_sig_sign(s);
    EXPECT_EQ(0, sys_os_sig_wait(s));
    sys_os_destroy_sig_mutex(s);
}

TEST(SysOs, MillisecondClockFollowsWallClockModulo32Bits)
{
    auto now = std::chrono::system_clock::now().time_since_epoch();
    uint64_t wall_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    uint32_t kit_ms = sys_os_get_ms();
    // Unsigned subtraction stays right when the clock wraps between the two reads: 2 - 0xFFFFFFFF
    // gives 3.
    uint32_t diff = kit_ms - static_cast<uint32_t>(wall_ms); // wrapping difference
    EXPECT_LT(diff, 1000u);
}

TEST(SysOs, UptimeParsing)
{
    // The result is the first number with its fraction cut off, and parsing succeeds only if a
    // second number follows it.
    struct Case {
        const char* text;
        int ok;
        uint32_t seconds;
    } cases[] = {
        {"12345.67 54321.00\n", 1, 12345},
        {"7 1\n", 1, 7},
        {"12345.67\n", 0, 0},
        {"12345.67", 0, 0},
        {"", 0, 0},
        {"abc 1\n", 0, 0},
    };
    for (const auto& c : cases) {
        uint32_t seconds = 0;
        EXPECT_EQ(c.ok, sys_os_parse_uptime(c.text, &seconds)) << c.text;
        if (c.ok) {
            EXPECT_EQ(c.seconds, seconds) << c.text;
        }
    }
    EXPECT_GT(sys_os_get_uptime(), 0u);
    // The clock read without a file counts what /proc/uptime counts.
    FILE* fp = fopen("/proc/uptime", "r");
    ASSERT_NE(fp, nullptr);
    char text[128] = {};
    size_t n = fread(text, 1, sizeof(text) - 1, fp);
    fclose(fp);
    // The read was limited to one byte less than the array, so there is room for this terminator.
    text[n] = '\0';
    uint32_t proc_seconds = 0;
    ASSERT_EQ(1, sys_os_parse_uptime(text, &proc_seconds));
    uint32_t seconds = sys_os_get_uptime();
    // The two clocks are read one after the other and cut to whole seconds, so they may differ
    // slightly: a file value of 100 accepts 99 to 102.
    EXPECT_GE(seconds + 1, proc_seconds);
    EXPECT_LE(seconds, proc_seconds + 2);
}

TEST(SysOs, SocketErrorText)
{
    // Setting errno by hand gives a known error without opening a socket.
    errno = ECONNREFUSED;
    EXPECT_EQ(ECONNREFUSED, sys_os_get_socket_error_num());
    EXPECT_NE(std::string::npos, std::string(sys_os_get_socket_error()).find("refused"));
}

} // namespace
