// Operating-system wrappers. The kit mutex and signal are the semaphores of
// sys_sem; here their failures are logged.
#include "base/sys_os.h"

#include "base/sys_log.h"
#include "base/sys_sem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

namespace {

// func_name only labels the log line, since mutex and signal come from the same constructor. errno
// still holds what sys_sem_create put back after its cleanup, so the logged text names the real
// cause.
void* create_semaphore(const char* func_name)
{
    void* sem = sys_sem_create();
    if (sem == nullptr)
        log_ios_print(LL_ERROR, "%s, sem_init failed. err=%s\r\n", func_name, strerror(errno));
    return sem;
}

} // namespace

SYS_MUTEX sys_os_create_mutex()
{
    return create_semaphore("sys_os_create_mutex");
}

// The count starts at 1, so the first wait on a fresh signal returns at once; later signs add up,
// each letting one wait through.
SYS_SIG sys_os_create_sig()
{
    return create_semaphore("sys_os_create_sig");
}

void sys_os_destroy_sig_mutex(void* handle)
{
    sys_sem_destroy(handle);
}

int sys_os_mutex_enter(SYS_MUTEX handle)
{
    return sys_sem_wait(handle);
}

void sys_os_mutex_leave(SYS_MUTEX handle)
{
    sys_sem_post(handle);
}

int sys_os_sig_wait(SYS_SIG handle)
{
    return sys_sem_wait(handle);
}

void sys_os_sig_sign(SYS_SIG handle)
{
    sys_sem_post(handle);
}

// ms counts tries, not measured time: 0 returns -1 without trying, and 50 gives up after 50 misses
// with a sleep after each, so the real wait can run longer.
int sys_os_sig_wait_timeout(SYS_SIG handle, uint32_t ms)
{
    if (handle == nullptr)
        return -1;
    for (uint32_t i = 0; i < ms; i++) {
        if (sys_sem_try_wait(handle) == 0)
            return 0;
        usleep(1000);
    }
    return -1;
}

pthread_t sys_os_create_thread(sys_thread_func func, void* arg)
{
    pthread_t tid = 0;
    int ret = pthread_create(&tid, nullptr, func, arg);
    // pthread_create returns its error number instead of setting errno, hence ret in the log.
    if (ret != 0) {
        log_ios_print(LL_ERROR, "%s, pthread_create failed, ret = %d\r\n", "sys_os_create_thread", ret);
        return 0;
    }
    pthread_detach(tid);
    return tid;
}

uint32_t sys_os_get_ms()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    // Multiplied in 64 bits, then cut to 32. Unsigned subtraction survives the wrap: from
    // 4294967290 to 10 gives 16 ms.
    return static_cast<uint32_t>(static_cast<uint64_t>(tv.tv_sec) * 1000u + static_cast<uint64_t>(tv.tv_usec) / 1000u);
}

// "350.25 900.10" gives 350; the fraction is dropped.
int sys_os_parse_uptime(const char* text, uint32_t* seconds)
{
    if (text == nullptr || seconds == nullptr)
        return 0;
    const char* space = nullptr;
    for (const char* p = text; *p != '\0'; p++) {
        if (*p == ' ') {
            space = p;
            break;
        }
        if (*p == '\r' || *p == '\n')
            return 0;
    }
    if (space == nullptr || space == text)
        return 0;
    char number[64];
    size_t len = static_cast<size_t>(space - text);
    if (len >= sizeof(number))
        return 0;
    memcpy(number, text, len);
    number[len] = '\0';
    char* end = nullptr;
    double value = strtod(number, &end);
    // strtod must consume the whole field, so "12x " is refused.
    if (end == number || *end != '\0' || value < 0)
        return 0;
    *seconds = static_cast<uint32_t>(value);
    return 1;
}

uint32_t sys_os_get_uptime()
{
    // The boot-time clock counts what /proc/uptime counts (time asleep included, so
    // a keep-alive falls due after a suspend) but is read without a system call.
    struct timespec ts;
    if (clock_gettime(CLOCK_BOOTTIME, &ts) == 0 || clock_gettime(CLOCK_MONOTONIC, &ts) == 0)
        return static_cast<uint32_t>(ts.tv_sec);
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<uint32_t>(tv.tv_sec);
}

const char* sys_os_get_socket_error()
{
    int err = errno;
    // One buffer per thread keeps the returned pointer valid after return, until the same thread
    // calls again.
    thread_local char text[128];
    // GNU strerror_r may return a static string instead of filling the buffer.
    const char* result = strerror_r(err, text, sizeof(text));
    // strerror_r may change errno; putting it back lets sys_os_get_socket_error_num still report
    // the same error.
    errno = err;
    return result;
}

int sys_os_get_socket_error_num()
{
    return errno;
}
