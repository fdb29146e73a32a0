// Loopback RTSP server whose answers the test writes byte for byte.
#include "tests/media/rtsp_fake_server_helper.h"

#include "tests/common/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vxtest {

RtspFakeServer::RtspFakeServer(Handler handler) : handler_(std::move(handler))
{
    listen_fd_ = listenLoopback(4, &port_);
    if (listen_fd_ < 0)
        return;
    thread_ = std::thread([this] { serve(); });
}

RtspFakeServer::~RtspFakeServer()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listen_fd_ >= 0)
        close(listen_fd_);
}

std::vector<std::string> RtspFakeServer::requests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void RtspFakeServer::serve()
{
    while (!stopping_) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        int fd = accept(listen_fd_, nullptr, nullptr);
        if (fd < 0)
            continue;
        std::string pending;
        int index = 0;
        while (!stopping_) {
            pollfd q{fd, POLLIN, 0};
            if (poll(&q, 1, 50) <= 0)
                continue;
            char buf[4096];
            ssize_t n = recv(fd, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            pending.append(buf, static_cast<size_t>(n));
            size_t end;
            while ((end = pending.find("\r\n\r\n")) != std::string::npos) {
                std::string head = pending.substr(0, end + 4);
                pending.erase(0, end + 4);
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    requests_.push_back(head);
                }
                std::string out = handler_(head, index++);
                if (!out.empty())
                    send(fd, out.data(), out.size(), MSG_NOSIGNAL);
            }
        }
        close(fd);
    }
}

std::string rtsp_cseq_of(const std::string& head)
{
    size_t p = head.find("CSeq: ");
    if (p == std::string::npos)
        return "0";
    size_t e = head.find("\r\n", p);
    return head.substr(p + 6, e - p - 6);
}

std::string rtsp_interleaved(int channel, const std::string& payload)
{
    std::string f = "$";
    f += static_cast<char>(channel);
    f += static_cast<char>((payload.size() >> 8) & 0xFF);
    f += static_cast<char>(payload.size() & 0xFF);
    return f + payload;
}

std::string rtp_packet(int pt, uint16_t seq, uint32_t ts, const std::string& payload)
{
    std::string p(12, '\0');
    p[0] = static_cast<char>(0x80);
    p[1] = static_cast<char>(0x80 | pt);
    p[2] = static_cast<char>(seq >> 8);
    p[3] = static_cast<char>(seq & 0xFF);
    for (int i = 0; i < 4; i++)
        p[4 + i] = static_cast<char>(ts >> (24 - 8 * i));
    p[8] = 0x12; // SSRC
    p[11] = 0x34;
    return p + payload;
}

} // namespace vxtest
