// Name look-up and TCP connect with time-out, with and without an I/O gate.
#include "base/net_conn.h"

#include "base/io_gate.h"
#include "tests/common/free_port.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <net/if.h>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The port goes in as a host-order number and is stored in network order, so the result can go
// straight to bind or connect. Port 0 asks the kernel to choose.
sockaddr_in loopback(int port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A loopback port on which nothing listens.
int closed_port()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    // The kernel writes the port it picked for port 0 back into `a`, in network order, hence the
    // ntohs below.
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// A listener that never accepts, with its queue filled, so that a further
// connect blocks (the kernel drops its SYN).
struct FullListener {
    int listen_fd = -1;
    int port = 0;
    // These stay open until the destructor, so a descriptor count taken after open() holds steady
    // for the rest of the test.
    std::vector<int> fillers;

    // Connects up to 16 sockets one after another and returns true at the first that is still
    // pending after 300 ms. False means there is no listener or no connect got stuck, and the
    // tests then skip.
    bool open()
    {
        listen_fd = vxtest::listenLoopback(0, &port);
        if (listen_fd < 0)
            return false;
        for (int i = 0; i < 16; i++) {
            // Non-blocking, so that connect returns at once and the poll below measures the wait.
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in to = loopback(port);
            connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to));
            // Stored before the poll so that the stuck socket is closed by the destructor too.
            fillers.push_back(fd);
            pollfd p = {fd, POLLOUT, 0};
            if (poll(&p, 1, 300) == 0)
                return true; // this one is stuck: the queue is full
        }
        return false;
    }
    ~FullListener()
    {
        for (int fd : fillers)
            close(fd);
        if (listen_fd >= 0)
            close(listen_fd);
    }
};

TEST(NetConn, ZonedLiteralsResolveWithoutTheResolver)
{
    ZR_SOCKADDR r;
    // A numeric zone is taken over as the scope id; the test does not require that an interface 4
    // exists.
    ASSERT_EQ(1, get_address_by_name("fe80::1%4", ZR_LOOKUP_TCP, &r));
    EXPECT_EQ(0, r.has_ipv4);
    EXPECT_EQ(1, r.has_ipv6);
    EXPECT_EQ(AF_INET6, r.addr6.sin6_family);
    EXPECT_EQ(4u, r.addr6.sin6_scope_id);
    EXPECT_EQ(0, r.addr6.sin6_port);

    ASSERT_EQ(1, get_address_by_name("fe80::1%lo", ZR_LOOKUP_UDP, &r));
    EXPECT_EQ(if_nametoindex("lo"), r.addr6.sin6_scope_id);

    // Zone 0, then 2^32, which is one more than a 32-bit scope id can hold and would wrap to 0,
    // then an unknown interface name and an empty host.
    const char* failing[] = {"fe80::1%0", "fe80::1%4294967296", "fe80::1%nosuchif9", ""};
    for (const char* host : failing) {
        // The 7 makes a result left over from an earlier call visible.
        r.has_ipv4 = 7;
        EXPECT_EQ(0, get_address_by_name(host, ZR_LOOKUP_TCP, &r)) << host;
        EXPECT_EQ(0, r.has_ipv4) << host; // zeroed
    }
    EXPECT_EQ(0, get_address_by_name(nullptr, ZR_LOOKUP_TCP, &r));
    // The host is valid here, so the refusal comes from the look-up kind 2.
    EXPECT_EQ(0, get_address_by_name("127.0.0.1", 2, &r));
}

TEST(NetConn, Ipv4LiteralsAreParsedAndNamesGoToTheResolver)
{
    ZR_SOCKADDR r;
    ASSERT_EQ(1, get_address_by_name("127.0.0.1", ZR_LOOKUP_TCP, &r));
    EXPECT_EQ(1, r.has_ipv4);
    EXPECT_EQ(0, r.has_ipv6);
    EXPECT_EQ(AF_INET, r.addr4.sin_family);
    EXPECT_EQ(htonl(INADDR_LOOPBACK), r.addr4.sin_addr.s_addr);
    EXPECT_EQ(0, r.addr4.sin_port);
    ASSERT_EQ(1, get_address_by_name("10.1.2.3", ZR_LOOKUP_UDP, &r));
    EXPECT_EQ(htonl(0x0A010203), r.addr4.sin_addr.s_addr);
    ASSERT_EQ(1, get_address_by_name("localhost", ZR_LOOKUP_TCP, &r));
    // Which family localhost maps to depends on the machine's set-up, so either will do.
    EXPECT_TRUE(r.has_ipv4 || r.has_ipv6);
    EXPECT_EQ(0, get_address_by_name("no-such-host.invalid", ZR_LOOKUP_TCP, &r));
}

// Literals skip the gate's look-up thread, so only what cannot block may count.
TEST(NetConn, OnlyAddressLiteralsCountAsLiterals)
{
    const struct {
        const char* host;
        bool literal;
    } cases[] = {{"127.0.0.1", true}, {"192.168.1.64", true}, {"::1", true}, {"fe80::1%lo", true},
        {"localhost", false}, {"camera.local", false}, {"127.1", false}, {"256.0.0.1", false},
        {"1.2.3.4 ", false}, {"", false}, {nullptr, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.literal, is_address_literal(c.host)) << (c.host != nullptr ? c.host : "(null)");
}

TEST(NetConn, ConnectsToAListener)
{
    int port = 0;
    const int listener = vxtest::listenLoopback(4, &port);
    ASSERT_GE(listener, 0);
    sockaddr_in a = loopback(port);

    int fd = tcp_connect_timeout(reinterpret_cast<sockaddr*>(&a), 2000);
    ASSERT_GT(fd, 0);
    close(fd);

    MacOnvifIo::Gate gate;
    // The scope lasts to the end of the test, so the tcp_connect call below runs under the gate as
    // well.
    MacOnvifIo::GateScope scope(&gate);
    fd = tcp_connect_timeout(reinterpret_cast<sockaddr*>(&a), 2000);
    ASSERT_GT(fd, 0);
    EXPECT_EQ(1, send(fd, "x", 1, 0)); // the caller's descriptor is the connected one
    close(fd);

    fd = tcp_connect("127.0.0.1", ntohs(a.sin_port), 2000);
    EXPECT_GT(fd, 0);
    if (fd > 0)
        close(fd);
    close(listener);
}

TEST(NetConn, ClosedPortFailsWithoutLeakingDescriptors)
{
    sockaddr_in a = loopback(closed_port());
    int before = vxtest::open_fd_count();
    EXPECT_EQ(-1, tcp_connect_timeout(reinterpret_cast<sockaddr*>(&a), 2000));
    EXPECT_EQ(before, vxtest::open_fd_count());

    {
        // The inner block ends the scope, so the tcp_connect call further down runs without a
        // gate.
        MacOnvifIo::Gate gate;
        MacOnvifIo::GateScope scope(&gate);
        EXPECT_EQ(-1, tcp_connect_timeout(reinterpret_cast<sockaddr*>(&a), 2000));
    }
    // The duplicate the gate held while connecting is gone.
    auto end = std::chrono::steady_clock::now() + 5s;
    // The duplicate may be closed after the call has returned, so the count is polled every 5 ms
    // for up to 5 s instead of being read once.
    while (vxtest::open_fd_count() != before && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(before, vxtest::open_fd_count());

    EXPECT_EQ(-1, tcp_connect("127.0.0.1", ntohs(a.sin_port), 2000));
    EXPECT_EQ(before, vxtest::open_fd_count());

    sockaddr other = {};
    other.sa_family = AF_UNIX;
    EXPECT_EQ(-1, tcp_connect_timeout(&other, 100));
    EXPECT_EQ(-1, tcp_connect_timeout(nullptr, 100));
}

TEST(NetConn, StoppedGateFailsAtOnce)
{
    int port = 0;
    const int listener = vxtest::listenLoopback(4, &port);
    ASSERT_GE(listener, 0);
    sockaddr_in a = loopback(port);
    int before = vxtest::open_fd_count();
    MacOnvifIo::Gate gate;
    // The listener would take the connection, so only the stopped gate can explain the -1.
    gate.stop();
    MacOnvifIo::GateScope scope(&gate);
    EXPECT_EQ(-1, tcp_connect_timeout(reinterpret_cast<sockaddr*>(&a), 2000));
    EXPECT_EQ(before, vxtest::open_fd_count());
    close(listener);
}

TEST(NetConn, TimeOutWithoutGateEndsABlockedConnect)
{
    FullListener full;
    if (!full.open())
        GTEST_SKIP() << "the kernel did not hold back a connect on a full queue";
    sockaddr_in a = loopback(full.port);
    // Counted after open(), so the listener and the fillers are part of the base figure.
    int before = vxtest::open_fd_count();
    EXPECT_EQ(-1, tcp_connect_timeout(reinterpret_cast<sockaddr*>(&a), 300));
    EXPECT_EQ(before, vxtest::open_fd_count());
}

TEST(NetConn, GateStopReleasesABlockedConnect)
{
    FullListener full;
    if (!full.open())
        GTEST_SKIP() << "the kernel did not hold back a connect on a full queue";
    sockaddr_in a = loopback(full.port);
    int before = vxtest::open_fd_count();
    MacOnvifIo::Gate gate;
    // The scope is made on the thread that connects, while the gate lives outside so that this
    // thread can stop it. The gate is declared before the future, whose destructor waits for the
    // call, so the gate outlives the call even when an assertion ends the test early.
    auto call = std::async(std::launch::async, [&] {
        MacOnvifIo::GateScope scope(&gate);
        return tcp_connect_timeout(reinterpret_cast<sockaddr*>(&a), 30000);
    });
    // A call that had already returned would make the stop below prove nothing.
    EXPECT_EQ(std::future_status::timeout, call.wait_for(200ms)); // really blocked
    auto stopped_at = std::chrono::steady_clock::now();
    gate.stop();
    // Well inside the 30 s time-out: the stop, not the clock, ended the call.
    ASSERT_EQ(std::future_status::ready, call.wait_for(3s));
    auto took = std::chrono::steady_clock::now() - stopped_at;
    EXPECT_EQ(-1, call.get());
    RecordProperty("stop_to_return_ms",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    // The caller closed its descriptor and aborted the worker's connect.
    auto end = std::chrono::steady_clock::now() + 5s;
    while (vxtest::open_fd_count() != before && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(before, vxtest::open_fd_count());
}

} // namespace
