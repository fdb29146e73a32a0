// The wake pipe of threads that wait in select().
#include "base/wake_pipe.h"

#include "base/sys_log.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <fcntl.h>
#include <unistd.h>

int wake_pipe_open(WAKE_PIPE* w)
{
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        w->read_fd = w->write_fd = -1;
        return 0;
    }
    w->read_fd = fds[0];
    w->write_fd = fds[1];
    return 1;
}

bool wake_pipe_ready(const WAKE_PIPE* w)
{
    return w != nullptr && w->read_fd > 0 && w->write_fd > 0;
}

void wake_pipe_signal(const WAKE_PIPE* w, const char* who)
{
    if (!wake_pipe_ready(w))
        return;
    const char byte = 1;
    // A full pipe already holds a wake-up.
    if (write(w->write_fd, &byte, 1) < 0 && errno != EAGAIN)
        log_ios_print(LL_WARN, "%s, wake write failed: %s\r\n", who, strerror(errno));
}

void wake_pipe_drain(const WAKE_PIPE* w)
{
    if (!wake_pipe_ready(w))
        return;
    char bytes[64];
    while (read(w->read_fd, bytes, sizeof(bytes)) > 0) {
    }
}

void wake_pipe_close(WAKE_PIPE* w)
{
    if (w == nullptr)
        return;
    for (int* fd : {&w->read_fd, &w->write_fd}) {
        if (*fd > 0)
            close(*fd);
        *fd = -1;
    }
}
