// The counting semaphore under the kit mutex and signal: an unnamed POSIX
// semaphore (sem_init), so that nothing is left behind in /dev/shm. It logs
// nothing, so the log itself can lock with it.
#pragma once

// A new semaphore with count 1, or null on failure.
void* sys_sem_create();
// Destroys a semaphore; null is ignored.
void sys_sem_destroy(void* handle);
// Waits (retrying on signals): 0, or -1 for a null handle or a failed wait.
int sys_sem_wait(void* handle);
// Takes the semaphore only when it is free: 0 when taken, -1 otherwise.
int sys_sem_try_wait(void* handle);
// Releases one count; null does nothing.
void sys_sem_post(void* handle);
