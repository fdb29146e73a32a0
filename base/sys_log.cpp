// The kit's log file. Each line is written and flushed under the log mutex so
// that lines from different threads never interleave; when the bytes written
// since the file was opened pass the size limit, the same file is truncated
// and written from the start again. Whatever the file held before a start or a
// restart is kept as "<file>.1".
#include "base/sys_log.h"

#include "base/sys_sem.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

const char* const g_log_level_str[6] = {"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};

namespace {

// The mutex is made once and never destroyed, so a thread that logs while another
// opens or closes the log always meets a valid mutex; `open` says whether a file
// is there, and the file itself is only touched under the mutex.
struct LogContext {
    FILE* fp = nullptr;
    void* mutex = nullptr; // a sys_sem semaphore
    std::atomic<bool> open{false};
    int level = LL_ERROR;
    std::atomic<uint32_t> cur_size{0}; // read by log_switch outside the mutex
    uint32_t max_size = 1024; // KB
    int cur_idx = 0;
    int max_idx = 3;
    int rewind = 1;
    int time_init = 0;
    char log_path[256] = {0};
};

LogContext g_log_ctx;

// The semaphore itself, not the kit mutex: making a kit mutex logs its failure,
// and the log cannot log through itself.
void* log_mutex()
{
    static void* mutex = g_log_ctx.mutex = sys_sem_create();
    return mutex;
}

// Whether this thread holds the log mutex between log_lock_start and log_lock_end.
thread_local bool t_lock_held = false;

void copy_path(char* dst, size_t size, const char* src)
{
    snprintf(dst, size, "%s", src);
}

// The file name log_init and log_reinit open for a path.
void derive_file_name(const char* path, char* name, int size)
{
    if (g_log_ctx.rewind)
        log_get_name(path, name, size);
    else
        copy_path(name, static_cast<size_t>(size), path);
}

int write_locked(const char* format, va_list args)
{
    int len = vfprintf(g_log_ctx.fp, format, args);
    fflush(g_log_ctx.fp);
    if (len > 0)
        g_log_ctx.cur_size += static_cast<uint32_t>(len);
    return len;
}

// Keeps the file about to be started again as "<name>.1" (replacing an older one),
// so a start or a size-limit restart never erases the last lines written.
void keep_previous(const char* name)
{
    struct stat st;
    if (stat(name, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return;
    char previous[sizeof(g_log_ctx.log_path) + 8];
    int n = snprintf(previous, sizeof(previous), "%s.1", name);
    if (n < 0 || size_t(n) >= sizeof(previous))
        return;
    if (rename(name, previous) != 0)
        printf("log keep previous rename[%s] failed[%s]\r\n", name, strerror(errno));
}

// Opens the log file for path, closing any file open before; the caller holds
// the log mutex.
int open_locked(const char* path)
{
    if (g_log_ctx.fp != nullptr) {
        fclose(g_log_ctx.fp);
        g_log_ctx.fp = nullptr;
    }
    g_log_ctx.open.store(false, std::memory_order_release);
    char name[256];
    derive_file_name(path, name, sizeof(name));
    keep_previous(name);
    g_log_ctx.fp = fopen(name, "w+");
    if (g_log_ctx.fp == nullptr) {
        printf("log init fopen[%s] failed[%s]\r\n", name, strerror(errno));
        return -1;
    }
    g_log_ctx.cur_size = 0;
    if (!g_log_ctx.time_init)
        copy_path(g_log_ctx.log_path, sizeof(g_log_ctx.log_path), path);
    g_log_ctx.open.store(true, std::memory_order_release);
    return 0;
}

} // namespace

int log_get_name(const char* path, char* buffer, int size)
{
    if (path == nullptr || buffer == nullptr || size <= 0)
        return 0;
    const char* dot = strrchr(path, '.');
    int len;
    if (dot != nullptr) {
        int stem_len = static_cast<int>(dot - path);
        if (stem_len > size)
            stem_len = size;
        const char* ext = dot[1] != '\0' ? dot + 1 : "log";
        len = snprintf(buffer, static_cast<size_t>(size), "%.*s.%s", stem_len, path, ext);
    } else {
        len = snprintf(buffer, static_cast<size_t>(size), "%s.log", path);
    }
    if (len >= size)
        len = size - 1;
    g_log_ctx.cur_idx++;
    if (g_log_ctx.cur_idx >= g_log_ctx.max_idx)
        g_log_ctx.cur_idx = 0;
    return len < 0 ? 0 : len;
}

int log_init(const char* path)
{
    if (path == nullptr)
        return -1;
    void* mutex = log_mutex();
    if (mutex == nullptr) {
        printf("log init mutex failed[%s]\r\n", strerror(errno));
        return -1;
    }
    sys_sem_wait(mutex);
    int ret = open_locked(path);
    sys_sem_post(mutex);
    return ret;
}

int log_time_init(const char* base_path)
{
    if (base_path == nullptr)
        return -1;
    void* mutex = log_mutex();
    if (mutex == nullptr)
        return -1;
    char name[256];
    snprintf(name, sizeof(name), "%s.log", base_path);
    sys_sem_wait(mutex);
    g_log_ctx.rewind = 0;
    g_log_ctx.time_init = 1;
    copy_path(g_log_ctx.log_path, sizeof(g_log_ctx.log_path), base_path);
    int ret = open_locked(name);
    sys_sem_post(mutex);
    return ret;
}

namespace {

// Reopens the log truncated; the caller holds the log mutex.
int reopen_locked(const char* path)
{
    // Copy first: path may be log_path itself.
    char path_copy[256];
    copy_path(path_copy, sizeof(path_copy), path);

    int ret = 0;
    if (g_log_ctx.fp != nullptr) {
        fclose(g_log_ctx.fp);
        g_log_ctx.fp = nullptr;
    }
    char name[256];
    derive_file_name(path_copy, name, sizeof(name));
    keep_previous(name);
    g_log_ctx.fp = fopen(name, "w+");
    if (g_log_ctx.fp == nullptr) {
        printf("log init fopen[%s] failed[%s]\r\n", name, strerror(errno));
        ret = -1;
    }
    g_log_ctx.cur_size = 0;
    if (!g_log_ctx.time_init && path != g_log_ctx.log_path)
        copy_path(g_log_ctx.log_path, sizeof(g_log_ctx.log_path), path_copy);
    return ret;
}

} // namespace

int log_reinit(const char* path)
{
    if (path == nullptr || !g_log_ctx.open.load(std::memory_order_acquire))
        return -1;
    sys_sem_wait(log_mutex());
    int ret = reopen_locked(path);
    sys_sem_post(log_mutex());
    return ret;
}

int log_time_reinit(const char* base_path)
{
    if (base_path == nullptr)
        return -1;
    if (!g_log_ctx.open.load(std::memory_order_acquire))
        return -1;
    char name[256];
    snprintf(name, sizeof(name), "%s.log", base_path);
    sys_sem_wait(log_mutex());
    g_log_ctx.rewind = 0;
    g_log_ctx.time_init = 1;
    copy_path(g_log_ctx.log_path, sizeof(g_log_ctx.log_path), base_path);
    int ret = reopen_locked(name);
    sys_sem_post(log_mutex());
    return ret;
}

void log_switch()
{
    if (!g_log_ctx.open.load(std::memory_order_acquire) || g_log_ctx.cur_size < g_log_ctx.max_size * 1024u)
        return;
    // Check again under the mutex, so that threads crossing the limit together
    // restart the file once and no line written in between is lost.
    sys_sem_wait(log_mutex());
    if (g_log_ctx.fp != nullptr && g_log_ctx.cur_size >= g_log_ctx.max_size * 1024u) {
        if (g_log_ctx.time_init) {
            char name[sizeof(g_log_ctx.log_path) + 4];
            snprintf(name, sizeof(name), "%s.log", g_log_ctx.log_path);
            reopen_locked(name);
        } else {
            reopen_locked(g_log_ctx.log_path);
        }
    }
    sys_sem_post(log_mutex());
}

void log_close()
{
    void* mutex = log_mutex();
    if (mutex == nullptr)
        return;
    sys_sem_wait(mutex);
    g_log_ctx.open.store(false, std::memory_order_release);
    if (g_log_ctx.fp != nullptr) {
        fclose(g_log_ctx.fp);
        g_log_ctx.fp = nullptr;
    }
    sys_sem_post(mutex);
}

int log_print_ex(int level, const char* format, va_list args)
{
    // The file is only touched under the mutex: opening, closing and a size-limit
    // restart replace it.
    if (!g_log_ctx.open.load(std::memory_order_acquire) || level < 0 || level > LL_FATAL)
        return 0;

    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);

    int len = 0;
    sys_sem_wait(log_mutex());
    if (g_log_ctx.fp != nullptr) { // closed meanwhile, or a failed reopen
        int head = fprintf(g_log_ctx.fp, "[%04d-%02d-%02d %02d:%02d:%02d] : [%s] ", local.tm_year + 1900,
                           local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                           g_log_level_str[level]);
        if (head > 0)
            g_log_ctx.cur_size += static_cast<uint32_t>(head);
        len = write_locked(format, args);
    }
    sys_sem_post(log_mutex());
    log_switch();
    return len < 0 ? 0 : len;
}

int log_ios_print(int level, const char* format, ...)
{
    if (level < __atomic_load_n(&g_log_ctx.level, __ATOMIC_RELAXED) || level > LL_FATAL)
        return 0;
    va_list args;
    va_start(args, format);
    int len = log_print_ex(level, format, args);
    va_end(args);
    return len;
}

// The level is read on every call from any thread.
void log_set_level(int level) { __atomic_store_n(&g_log_ctx.level, level, __ATOMIC_RELAXED); }
int log_get_level() { return __atomic_load_n(&g_log_ctx.level, __ATOMIC_RELAXED); }
void log_set_max_size(uint32_t max_size_kb) { g_log_ctx.max_size = max_size_kb; }
uint32_t log_get_max_size() { return g_log_ctx.max_size; }
void log_set_max_idx(int max_idx) { g_log_ctx.max_idx = max_idx; }
int log_get_max_idx() { return g_log_ctx.max_idx; }
void log_set_rewind(int rewind) { g_log_ctx.rewind = rewind; }
int log_get_rewind() { return g_log_ctx.rewind; }

int log_lock_start(const char* format, ...)
{
    if (!g_log_ctx.open.load(std::memory_order_acquire))
        return 0;
    sys_sem_wait(log_mutex());
    t_lock_held = true;
    if (g_log_ctx.fp == nullptr)
        return 0; // the mutex stays held until log_lock_end
    va_list args;
    va_start(args, format);
    int len = write_locked(format, args);
    va_end(args);
    return len < 0 ? 0 : len;
}

int log_lock_print(const char* format, ...)
{
    if (!t_lock_held || g_log_ctx.fp == nullptr)
        return 0;
    va_list args;
    va_start(args, format);
    int len = write_locked(format, args);
    va_end(args);
    return len < 0 ? 0 : len;
}

int log_lock_end(const char* format, ...)
{
    if (!t_lock_held)
        return 0;
    t_lock_held = false;
    int len = 0;
    if (g_log_ctx.fp != nullptr) {
        va_list args;
        va_start(args, format);
        len = write_locked(format, args);
        va_end(args);
    }
    sys_sem_post(log_mutex());
    log_switch();
    return len < 0 ? 0 : len;
}
