// A pipe that ends a thread's wait in select(): the thread watches the read end
// beside its sockets, and another thread writes a byte to wake it. Both ends are
// non-blocking, so a waker never blocks on a full pipe (a wake-up is already
// pending then). Descriptors above 0 are open ones: a zero-filled record is a pipe
// not made, as descriptor 0 is "no socket" in the kit.
#pragma once

struct WAKE_PIPE {
    int read_fd;
    int write_fd;
};

// Makes the pipe: 1, or 0 with both ends -1 and errno set (the caller logs it).
int wake_pipe_open(WAKE_PIPE* w);
// True when the pipe is made.
bool wake_pipe_ready(const WAKE_PIPE* w);
// Writes one byte; a pipe not made does nothing. who names the owner in the WARN
// line of a failed write.
void wake_pipe_signal(const WAKE_PIPE* w, const char* who);
// Reads every pending byte, so the next wait blocks again.
void wake_pipe_drain(const WAKE_PIPE* w);
// Closes both ends and leaves the record not made (-1).
void wake_pipe_close(WAKE_PIPE* w);
