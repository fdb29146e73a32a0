// Cancellable I/O gate: stop flag, one-worker admission and the watched socket.
#include "base/io_gate.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace MacOnvifIo {

thread_local Gate* statusGate = nullptr;

Socket::~Socket()
{
    if (fd >= 0)
        close(fd);
}

Gate::Gate() : state_(std::make_shared<State>()) {}

Gate::~Gate() = default;

bool Gate::watchConnectedSocket(int fd)
{
    auto duplicate = std::make_shared<Socket>(fd >= 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1);
    std::shared_ptr<Socket> replaced;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->stopped || duplicate->fd < 0)
            return false;
        replaced = std::move(state_->connected);
        state_->connected = std::move(duplicate);
    }
    return true;
}

void Gate::clearConnectedSocket()
{
    std::shared_ptr<Socket> dropped;
    std::lock_guard<std::mutex> lock(state_->mutex);
    dropped = std::move(state_->connected);
}

void Gate::stop()
{
    std::shared_ptr<Socket> registered;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopped = true;
        registered = std::move(state_->connected);
    }
    state_->cond.notify_all();
    if (!registered)
        return;
    // Shutting the shared socket down wakes a connect or read blocked on the
    // caller's descriptor; done off the caller's thread as it may take a moment.
    try {
        std::thread([registered]() { shutdown(registered->fd, SHUT_RDWR); }).detach();
    } catch (const std::system_error&) {
        // Ignored: the waiters have been woken, the socket closes with the record.
    }
}

bool Gate::isStopped() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->stopped;
}

} // namespace MacOnvifIo
