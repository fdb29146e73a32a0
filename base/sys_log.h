// The kit's log: one text file, one line per message with local time and level
// name, a minimum level, and a size limit at which the same file starts again empty.
// Opening or restarting the file keeps its earlier contents as "<file>.1".
#pragma once

#include <cstdarg>
#include <cstdint>

enum eLogLevel {
    LL_TRACE = 0,
    LL_DEBUG = 1,
    LL_INFO = 2,
    LL_WARN = 3,
    LL_ERROR = 4,
    LL_FATAL = 5,
};

// Level names written into each line, indexed by eLogLevel.
extern const char* const g_log_level_str[6];

// Writes one message when level is in [current level, FATAL] and a file is open.
// Returns the number of message characters written, 0 when dropped.
int log_ios_print(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
int log_print_ex(int level, const char* format, va_list args);

// Opens (truncating) the log file derived from path; 0, or -1 (printed to stdout).
int log_init(const char* path);
// Opens "<base_path>.log" and keeps that name across size-limit restarts.
int log_time_init(const char* base_path);
// Reopens the file truncated, keeping the mutex; 0 or -1.
int log_reinit(const char* path);
int log_time_reinit(const char* base_path);
// Restarts the file when the size limit is reached.
void log_switch();
void log_close();

void log_set_level(int level);
int log_get_level();
void log_set_max_size(uint32_t max_size_kb);
uint32_t log_get_max_size();
void log_set_max_idx(int max_idx);
int log_get_max_idx();
void log_set_rewind(int rewind);
int log_get_rewind();

// A multi-part entry without line head: start locks, end unlocks.
int log_lock_start(const char* format, ...) __attribute__((format(printf, 1, 2)));
int log_lock_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
int log_lock_end(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The file naming rule; writes the name into buffer and returns its length.
int log_get_name(const char* path, char* buffer, int size);
