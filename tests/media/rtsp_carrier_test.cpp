// Writing on a control connection: every byte goes out within the send
// time-out even when the peer reads slowly; a peer that stops reading fails
// the write after the time-out instead of cutting the request short. Reading
// a plain connection: waiting bytes come at once, an idle connection reports
// idle, a closed peer 0, a bad socket -1.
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

TEST(RtspCarrier, ReadReadyTellsDataIdleClosedAndFailure)
{
    // Once with nothing read before on this thread (it waits first), once after a
    // read that filled its room (it tries the socket first).
    for (bool after_full_read : {false, true}) {
        SCOPED_TRACE(after_full_read);
        SocketPair pair;
        rtsp_conn_io io{pair.fd[0], nullptr, nullptr};
        char buf[64] = {};
        int tls_status = 7;
        if (after_full_read) {
            ASSERT_EQ(send(pair.fd[1], "ab", 2, 0), 2);
            ASSERT_EQ(rtsp_conn_read_ready(io, buf, 2, 10, &tls_status), 2);
        }
        EXPECT_EQ(rtsp_conn_read_ready(io, buf, sizeof(buf), 10, &tls_status), RTSP_CONN_IDLE);
        EXPECT_EQ(tls_status, 0);

        ASSERT_EQ(send(pair.fd[1], "$\0\0\4abcd", 8, 0), 8);
        EXPECT_EQ(rtsp_conn_read_ready(io, buf, sizeof(buf), 10, &tls_status), 8);
        EXPECT_EQ(std::string(buf, 8), std::string("$\0\0\4abcd", 8));

        // Bytes that arrive while the reader waits are read in the same step.
        std::thread writer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            send(pair.fd[1], "RTSP", 4, 0);
        });
        EXPECT_EQ(rtsp_conn_read_ready(io, buf, sizeof(buf), 60000, &tls_status), 4);
        writer.join();
        EXPECT_EQ(std::string(buf, 4), "RTSP");

        // A size of 2 takes only part of what waits; the rest comes next.
        ASSERT_EQ(send(pair.fd[1], "xyz", 3, 0), 3);
        EXPECT_EQ(rtsp_conn_read_ready(io, buf, 2, 10, &tls_status), 2);
        EXPECT_EQ(rtsp_conn_read_ready(io, buf, sizeof(buf), 10, &tls_status), 1);
        EXPECT_EQ(buf[0], 'z');

        shutdown(pair.fd[1], SHUT_WR);
        EXPECT_EQ(rtsp_conn_read_ready(io, buf, sizeof(buf), 10, &tls_status), 0);

        rtsp_conn_io bad{0, nullptr, nullptr};
        EXPECT_EQ(rtsp_conn_read_ready(bad, buf, sizeof(buf), 10, &tls_status), -1);
        EXPECT_EQ(rtsp_conn_read_ready(io, buf, 0, 10, &tls_status), -1);
    }
}
