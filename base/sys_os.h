// Thin wrappers over the operating system: the kit mutex and signal, detached
// threads, the millisecond and uptime clocks and the last socket error.
#pragma once

#include <cstdint>
#include <pthread.h>

// Kit mutex and signal: opaque handles over a counting semaphore (count 1 for a
// mutex). Not recursive; any thread may release what another took. Null means none.
typedef void* SYS_MUTEX;
typedef void* SYS_SIG;

// New mutex with count 1; null (logged at ERROR) on failure.
SYS_MUTEX sys_os_create_mutex();
// New signal with count 1; null (logged at ERROR) on failure.
SYS_SIG sys_os_create_sig();
// Destroys a mutex or signal; null is ignored.
void sys_os_destroy_sig_mutex(void* handle);

// Waits on the mutex: 0, or -1 for a null handle or a failed wait.
int sys_os_mutex_enter(SYS_MUTEX handle);
// Releases the mutex; null does nothing.
void sys_os_mutex_leave(SYS_MUTEX handle);

// Wait and post for signals (same results as the mutex forms).
int sys_os_sig_wait(SYS_SIG handle);
void sys_os_sig_sign(SYS_SIG handle);
// Tries the signal up to ms times, 1 ms apart: 0 when taken, -1 otherwise.
int sys_os_sig_wait_timeout(SYS_SIG handle, uint32_t ms);

typedef void* (*sys_thread_func)(void* arg);
// Starts a detached thread running func(arg); returns its id, or 0 (logged) on failure.
pthread_t sys_os_create_thread(sys_thread_func func, void* arg);

// Wall-clock milliseconds as a wrapping 32-bit value; use differences only.
uint32_t sys_os_get_ms();
// Whole seconds since boot (the boot-time clock, as /proc/uptime counts), else
// monotonic or wall-clock seconds; differences only.
uint32_t sys_os_get_uptime();
// Parses the first field of an uptime text; 1 and the seconds when it is a number
// ended by a space. Exposed for tests.
int sys_os_parse_uptime(const char* text, uint32_t* seconds);

// Text and number of the calling thread's last system error.
const char* sys_os_get_socket_error();
int sys_os_get_socket_error_num();
