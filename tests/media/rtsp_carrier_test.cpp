// Writing on a control connection: every byte goes out within the send
// time-out even when the peer reads slowly; a peer that stops reading fails
// the write after the time-out instead of cutting the request short.
#include "media/rtsp/rtsp_carrier.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

struct SocketPair {
    int fd[2] = {-1, -1};
    SocketPair()
    {
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
        int small = 4096;
        setsockopt(fd[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
        setsockopt(fd[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    }
    ~SocketPair()
    {
        close(fd[0]);
        close(fd[1]);
    }
};

} // namespace

TEST(RtspCarrier, SlowReaderGetsEveryByte)
{
    SocketPair pair;
    std::string data(256 * 1024, '\0');
    for (size_t i = 0; i < data.size(); i++)
        data[i] = static_cast<char>(i * 31);
    std::string received;
    std::thread reader([&] {
        char buf[1024];
        while (received.size() < data.size()) {
            ssize_t n = recv(pair.fd[1], buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            received.append(buf, static_cast<size_t>(n));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    rtsp_conn_io io{pair.fd[0], nullptr, nullptr};
    EXPECT_TRUE(rtsp_conn_write_all(io, data.data(), static_cast<int>(data.size()), 60000));
    reader.join();
    EXPECT_EQ(received, data);
}

TEST(RtspCarrier, PeerThatStopsReadingFailsTheWrite)
{
    SocketPair pair;
    std::string data(8 * 1024 * 1024, 'x');
    rtsp_conn_io io{pair.fd[0], nullptr, nullptr};
    EXPECT_FALSE(rtsp_conn_write_all(io, data.data(), static_cast<int>(data.size()), 100));
    rtsp_conn_io closed{0, nullptr, nullptr};
    EXPECT_FALSE(rtsp_conn_write_all(closed, "a", 1, 100));
}
