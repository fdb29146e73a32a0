// Scripted loopback TCP server for byte-exact protocol tests.
#include "tests/common/scripted_server.h"

#include <arpa/inet.h>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vxtest {

ScriptedServer::ScriptedServer(std::vector<ScriptStep> script, bool hold_open)
    : script_(std::move(script)), hold_open_(hold_open)
{
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
        listen(listen_fd_, 8) != 0)
        return;
    // Port 0 was bound, so the kernel chose the port and it has to be asked for.
    socklen_t len = sizeof(a);
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // The thread starts last, when the socket already listens: a client can connect as soon as the
    // constructor returns.
    thread_ = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer()
{
    // The flag goes first so the serving loops end, and the listening socket is closed only after
    // the join, when the thread can no longer be using it.
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listen_fd_ >= 0)
        close(listen_fd_);
}

std::vector<std::string> ScriptedServer::requests()
{
    // The serving thread appends while tests read, so a copy is taken under the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::string ScriptedServer::received()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void ScriptedServer::serve()
{
    // Connections are served one at a time, each getting the script from its first step; others
    // wait in the listen queue. The short polls let the loops notice stopping_.
    while (!stopping_) {
        pollfd p = {listen_fd_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            continue;
        int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // The request head (bounded wait), then the script.
        std::string head;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // Stops at the blank line, after 5 seconds, on a closed connection or at shutdown.
        // Whatever came by then, even nothing, is recorded as one request, including bytes read
        // past the head.
        while (head.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < end && !stopping_) {
            pollfd q = {fd, POLLIN, 0};
            if (poll(&q, 1, 20) <= 0)
                continue;
            char buffer[4096];
            ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            head.append(buffer, static_cast<size_t>(n));
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(head);
        }
        for (const auto& step : script_) {
            // Without MSG_NOSIGNAL, a client that has already closed could raise SIGPIPE and end
            // the whole test process. A step with no bytes is just a pause.
            if (!step.bytes.empty())
                send(fd, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL);
            if (step.pause_ms > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(step.pause_ms));
            // Checked after the pause, so the destructor may have to wait for the current step's
            // full pause.
            if (stopping_)
                break;
        }
        // A held connection keeps what the client sends after the script.
        while (hold_open_ && !stopping_) {
            pollfd q = {fd, POLLIN, 0};
            if (poll(&q, 1, 10) <= 0)
                continue;
            char buffer[4096];
            ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
            // The client closing its side ends the hold, and the server goes on to the next
            // connection.
            if (n <= 0)
                break;
            std::lock_guard<std::mutex> lock(mutex_);
            received_.append(buffer, static_cast<size_t>(n));
        }
        close(fd);
    }
}

} // namespace vxtest
