/*
 * Keeps a POSIX semaphore in a heap block behind an opaque handle that create allocates and
 * destroy frees, while the calls between them turn its results into 0 or -1.
 */
#include "base/sys_sem.h"

#include <cerrno>
#include <cstdlib>
#include <semaphore.h>

void* sys_sem_create()
{
    sem_t* sem = static_cast<sem_t*>(malloc(sizeof(sem_t)));
    // One path serves both failures, because free accepts null when malloc failed.
    if (sem == nullptr || sem_init(sem, 0, 1) != 0) {
        const int err = errno;
        free(sem);
        errno = err; // the caller may report why
        return nullptr;
    }
    return sem;
}

void sys_sem_destroy(void* handle)
{
    if (handle == nullptr)
        return;
    sem_t* sem = static_cast<sem_t*>(handle);
    // No thread may still be waiting here.
    sem_destroy(sem);
    free(sem);
}

int sys_sem_wait(void* handle)
{
    if (handle == nullptr)
        return -1;
    sem_t* sem = static_cast<sem_t*>(handle);
    int ret;
    do {
        ret = sem_wait(sem);
    } while (ret != 0 && errno == EINTR);
    return ret == 0 ? 0 : -1;
}

int sys_sem_try_wait(void* handle)
{
    if (handle == nullptr)
        return -1;
    return sem_trywait(static_cast<sem_t*>(handle)) == 0 ? 0 : -1;
}

void sys_sem_post(void* handle)
{
    if (handle != nullptr)
        sem_post(static_cast<sem_t*>(handle));
}
