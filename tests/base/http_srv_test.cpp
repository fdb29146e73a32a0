// HTTP server over loopback: many clients, keep-alive and pipelining, refused
// oversize and malformed requests, a stalled client, rejection and shutdown.
#include "base/http_srv.h"

#include "tests/base/kit_log_capture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Answers each request with its body echoed; keeps the connection for keep-alive
// requests, closes otherwise.
struct Echo {
    std::mutex m;
    std::vector<std::string> bodies;
    std::atomic<int> closed{0};
};

int echo_cb(http_client* c, HTTPMSG* msg, void* user)
{
    auto* e = static_cast<Echo*>(user);
    if (msg == nullptr) {
        e->closed++;
        http_free_used_cln(c->server, c);
        return 1;
    }
    const char* ctt = http_get_ctt(msg);
    std::string body = ctt && msg->ctt_len > 0 ? std::string(ctt, size_t(msg->ctt_len)) : "";
    {
        std::lock_guard<std::mutex> lock(e->m);
        e->bodies.push_back(body);
    }
    std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    http_srv_cln_tx(c, reply.data(), int(reply.size()));
    http_free_msg(msg);
    return 1;
}

class HttpSrv : public ::testing::Test {
protected:
    void start(int max_clients = 100)
    {
        for (int port = 30400; port < 30500 && !up_; port++) {
            if (http_srv_init(&srv_, "127.0.0.1", port, max_clients, 0, nullptr, nullptr, 0)) {
                port_ = port;
                up_ = true;
            }
        }
        ASSERT_TRUE(up_);
        http_set_msg_cb(&srv_, echo_cb, &echo_);
    }
    void TearDown() override { http_srv_deinit(&srv_); }

    int connect_client()
    {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
        return fd;
    }

    static void send_all(int fd, const std::string& s) { ASSERT_EQ(send(fd, s.data(), s.size(), MSG_NOSIGNAL), ssize_t(s.size())); }

    // Reads until the peer closes or the text holds want, within 5 s.
    static std::string read_reply(int fd, const std::string& want = "")
    {
        std::string out;
        char buf[4096];
        for (int i = 0; i < 50; i++) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            ssize_t n = recv(fd, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            out.append(buf, size_t(n));
            if (!want.empty() && out.find(want) != std::string::npos)
                break;
        }
        return out;
    }

    static std::string post(const std::string& body, const std::string& extra = "")
    {
        return "POST /x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n" + extra +
               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    http_srv_s srv_{};
    Echo echo_;
    int port_ = 0;
    bool up_ = false;
};

TEST_F(HttpSrv, ThreadsCoverTheClientSlices)
{
    start(100);
    EXPECT_EQ(srv_.thread_count, 2u);
    http_srv_deinit(&srv_);
    http_srv_deinit(&srv_); // second stop changes nothing
    http_srv_s zero{};
    http_srv_deinit(&zero);
    EXPECT_EQ(zero.v4_socket, 0);
}

TEST_F(HttpSrv, ManyClientsAtOnce)
{
    start(100);
    const int n = 80; // beyond one thread's slice
    std::vector<int> fds;
    for (int i = 0; i < n; i++)
        fds.push_back(connect_client());
    for (int i = 0; i < n; i++)
        send_all(fds[size_t(i)], post("client-" + std::to_string(i)));
    for (int i = 0; i < n; i++) {
        std::string r = read_reply(fds[size_t(i)], "client-" + std::to_string(i));
        EXPECT_NE(r.find("\r\n\r\nclient-" + std::to_string(i)), std::string::npos) << i << r;
        close(fds[size_t(i)]);
    }
    std::lock_guard<std::mutex> lock(echo_.m);
    EXPECT_EQ(echo_.bodies.size(), size_t(n));
}

TEST_F(HttpSrv, KeepAliveAndPipelinedRequests)
{
    start(10);
    int fd = connect_client();
    // Two requests in one segment, a third later on the same connection.
    send_all(fd, post("one", "Connection: keep-alive\r\n") + post("two", "Connection: keep-alive\r\n"));
    std::string r = read_reply(fd, "two");
    EXPECT_NE(r.find("one"), std::string::npos);
    EXPECT_NE(r.find("two"), std::string::npos);
    send_all(fd, post("three", "Connection: keep-alive\r\n"));
    EXPECT_NE(read_reply(fd, "three").find("three"), std::string::npos);
    // A request without a body is delivered as soon as its head is complete.
    send_all(fd, "GET /status HTTP/1.1\r\nHost: x\r\nConnection: keep-alive\r\n\r\n");
    EXPECT_NE(read_reply(fd, "Content-Length: 0").find("200 OK"), std::string::npos);
    close(fd);
}

// The receive threads' own record of how long they wait: at rest (no clients, a
// closed client, switched off) until work comes, with keep-alive clients open
// only as long as their idle check needs; and a new client is served at once.
TEST_F(HttpSrv, ThreadsWaitForWorkAtRest)
{
    start(130); // three receive threads
    auto settles_at = [&](uint32_t thread, int wait_ms) {
        for (int i = 0; i < 2000 && http_srv_rx_wait_ms(&srv_, thread) != wait_ms; i++)
            usleep(5000);
        return http_srv_rx_wait_ms(&srv_, thread) == wait_ms;
    };
    for (uint32_t t = 0; t < srv_.thread_count; t++)
        EXPECT_TRUE(settles_at(t, -1)) << "thread " << t;
    EXPECT_EQ(-2, http_srv_rx_wait_ms(&srv_, srv_.thread_count));

    int fd = connect_client();
    send_all(fd, post("kept", "Connection: keep-alive\r\n"));
    EXPECT_NE(read_reply(fd, "kept").find("kept"), std::string::npos);
    EXPECT_TRUE(settles_at(0, 1000));
    close(fd);
    EXPECT_TRUE(settles_at(0, -1));

    http_set_enable(&srv_, 0);
    EXPECT_TRUE(settles_at(0, -1));
    http_set_enable(&srv_, 1);
    // A thread blocked at rest still takes the next client and its request.
    fd = connect_client();
    send_all(fd, post("after rest"));
    EXPECT_NE(read_reply(fd, "after rest").find("after rest"), std::string::npos);
    close(fd);
}

TEST_F(HttpSrv, OversizeAndMalformedRequestsAreRefused)
{
    start(10);
    struct {
        std::string request;
        const char* status;
    } cases[] = {
        {"POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 104857600\r\n\r\n", "HTTP/1.1 413 "},
        {"POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: " + std::to_string(HTTP_SERVER_REQUEST_MAX) + "\r\n\r\n",
            "HTTP/1.1 413 "},
        {"POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: -5\r\n\r\n", "HTTP/1.1 400 "},
        {"POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 4\r\nContent-Length: 5\r\n\r\nabcd", "HTTP/1.1 400 "},
        {"POST /x HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n0\r\n\r\n", "HTTP/1.1 400 "},
        {"HELLO there, this is not http\r\n\r\n", "HTTP/1.1 400 "},
    };
    for (auto& c : cases) {
        int fd = connect_client();
        send_all(fd, c.request);
        std::string r = read_reply(fd);
        EXPECT_EQ(r.rfind(c.status, 0), 0u) << c.request << " -> " << r;
        EXPECT_NE(r.find("Connection: close"), std::string::npos);
        close(fd);
    }
    std::lock_guard<std::mutex> lock(echo_.m);
    EXPECT_TRUE(echo_.bodies.empty());
    // A body just under the cap arrives whole.
}

TEST_F(HttpSrv, LargeBodyUnderTheCap)
{
    start(10);
    int fd = connect_client();
    std::string body(300000, 'b');
    body.back() = 'E';
    send_all(fd, post(body));
    std::string r = read_reply(fd, "bE");
    EXPECT_NE(r.find("Content-Length: 300000"), std::string::npos);
    close(fd);
    std::lock_guard<std::mutex> lock(echo_.m);
    ASSERT_EQ(echo_.bodies.size(), 1u);
    EXPECT_EQ(echo_.bodies[0], body);
}

TEST_F(HttpSrv, StalledClientDoesNotBlockOthers)
{
    start(10);
    int stalled = connect_client();
    send_all(stalled, "POST /x HTTP/1.1\r\nContent-Length: 100\r\n\r\nonly part");
    int fd = connect_client();
    send_all(fd, post("served"));
    EXPECT_NE(read_reply(fd, "served").find("served"), std::string::npos);
    close(fd);
    close(stalled); // its partial request is dropped with the connection
    for (int i = 0; i < 50 && echo_.closed < 2; i++)
        usleep(20000);
    EXPECT_GE(echo_.closed.load(), 1);
    std::lock_guard<std::mutex> lock(echo_.m);
    EXPECT_EQ(echo_.bodies.size(), 1u);
}

int reject_all(http_srv_s*, const sockaddr*, void* user)
{
    ++*static_cast<std::atomic<int>*>(user);
    return 0;
}

TEST_F(HttpSrv, RejectedConnectionTakesNoClient)
{
    start(10);
    std::atomic<int> asked{0};
    http_set_conn_cb(&srv_, reject_all, &asked);
    int fd = connect_client();
    send_all(fd, post("x"));
    EXPECT_EQ(read_reply(fd), "");
    close(fd);
    EXPECT_EQ(asked.load(), 1);
    EXPECT_EQ(pps_node_count(srv_.cln_used), 0u);
    http_client c{};
    EXPECT_EQ(http_srv_cln_tx(&c, "x", 0), -1);
}

TEST_F(HttpSrv, EndingWarnsOnlyAboutRealMisuse)
{
    // The end frees the clients still connected and asks nothing of an empty
    // client list; a failed start (its port taken) ends the same way.
    for (int connected : {0, 2}) {
        SCOPED_TRACE(connected);
        start();
        std::vector<int> clients;
        for (int i = 0; i < connected; i++) {
            clients.push_back(connect_client());
            send_all(clients.back(), post("hello", "Connection: keep-alive\r\n"));
            EXPECT_NE(read_reply(clients.back(), "hello").find("200 OK"), std::string::npos);
        }
        vxtest::KitLogCapture log(LL_WARN);
        http_srv_s taken{};
        EXPECT_EQ(http_srv_init(&taken, "127.0.0.1", port_, 100, 0, nullptr, nullptr, 0), 0);
        http_srv_deinit(&srv_);
        up_ = false;
        EXPECT_EQ(log.text().find("used list is empty"), std::string::npos) << log.text();
        for (int fd : clients) {
            char byte;
            EXPECT_EQ(recv(fd, &byte, 1, 0), 0) << "the end closes a connected client";
            close(fd);
        }
    }
}

TEST(HttpSrvSetup, RefusesWhatItCannotServe)
{
    http_srv_s srv{};
    EXPECT_EQ(http_srv_init(&srv, "127.0.0.1", 30450, 4, 1, "c.pem", "k.pem", 0), 0); // no HTTPS in this build
    EXPECT_EQ(http_srv_init(&srv, "127.0.0.1", 0, 4, 0, nullptr, nullptr, 0), 0);
    EXPECT_EQ(srv.v4_socket, 0);
}

} // namespace
