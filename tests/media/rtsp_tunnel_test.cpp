// The tunnels' set-up against a scripted server, for what a real server does
// not produce: a 401 then 200 on the HTTP tunnel's GET, 401 twice, a text/html
// answer, challenges without Basic, the GET head in the log with its
// credentials written as "***"; the WebSocket upgrade's head and its 401.
#include "media/media_startup.h"
#include "media/rtsp/rtsp_client.h"
#include "tests/base/kit_log_capture.h"
#include "tests/common/free_port.h"
#include "tests/media/rtsp_client_helper.h"

#include <arpa/inet.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Serves each connection on a thread of its own: the request head goes to the
// handler, whose answer is written; the connection then stays open (reading
// and keeping whatever else arrives) until the peer closes it or the server
// stops.
class TunnelServer {
public:
    using Handler = std::function<std::string(const std::string& head, int request_index)>;
    explicit TunnelServer(Handler handler) : handler_(std::move(handler))
    {
        listen_fd_ = vxtest::listenLoopback(8, &port_);
        accept_thread_ = std::thread([this] { accept_loop(); });
    }
    ~TunnelServer()
    {
        stopping_ = true;
        accept_thread_.join();
        for (auto& t : threads_)
            t.join();
        close(listen_fd_);
    }
    int port() const { return port_; }
    std::vector<std::string> heads()
    {
        std::lock_guard<std::mutex> lock(mu_);
        return heads_;
    }

private:
    void accept_loop()
    {
        while (!stopping_) {
            pollfd p{listen_fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            int fd = accept(listen_fd_, nullptr, nullptr);
            if (fd >= 0)
                threads_.emplace_back([this, fd] { serve(fd); });
        }
    }
    void serve(int fd)
    {
        std::string pending;
        bool answered = false;
        while (!stopping_) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            char buf[4096];
            ssize_t n = recv(fd, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            pending.append(buf, static_cast<size_t>(n));
            size_t end = pending.find("\r\n\r\n");
            if (answered || end == std::string::npos)
                continue;
            std::string head = pending.substr(0, end + 4);
            int index;
            {
                std::lock_guard<std::mutex> lock(mu_);
                heads_.push_back(head);
                index = static_cast<int>(heads_.size()) - 1;
            }
            std::string out = handler_(head, index);
            send(fd, out.data(), out.size(), MSG_NOSIGNAL);
            answered = true;
        }
        close(fd);
    }

    Handler handler_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread accept_thread_;
    std::vector<std::thread> threads_;
    std::mutex mu_;
    std::vector<std::string> heads_;
};

const char* const TUNNEL_OK = "HTTP/1.0 200 OK\r\nContent-Type: application/x-rtsp-tunnelled\r\nCache-Control: no-store\r\n\r\n";
const char* const DIGEST_401 = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"cam\", nonce=\"abc123\"\r\n"
                               "Content-Length: 0\r\n\r\n";
const char* const BASIC_401 = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"cam\"\r\nContent-Length: 0\r\n\r\n";

bool starts(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string header(const std::string& head, const std::string& name)
{
    size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos)
        return "";
    at += name.size() + 4;
    return head.substr(at, head.find("\r\n", at) - at);
}

class RtspTunnelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(1, media_startup()); }
    std::string url(const TunnelServer& server) { return "http://127.0.0.1:" + std::to_string(server.port()) + "/cam"; }
};

} // namespace

// A GET answered 401 is sent again on a fresh connection with Digest
// credentials and the same cookie; its 200 opens the POST connection.
TEST_F(RtspTunnelTest, GetAnswered401Then200OpensTwiceAndGoesOn)
{
    TunnelServer server([](const std::string& head, int) -> std::string {
        if (starts(head, "POST "))
            return "";
        return head.find("Authorization:") == std::string::npos ? DIGEST_401 : TUNNEL_OK;
    });
    vxtest::KitLogCapture log(LL_DEBUG);
    vxtest::RtspObserver obs;
    CRtspClient client;
    obs.attach(client);
    ASSERT_EQ(1, client.rtsp_start(url(server).c_str(), "admin", "s3cret"));
    std::vector<std::string> heads;
    for (int i = 0; i < 500 && heads.size() < 3; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        heads = server.heads();
    }
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_TRUE(starts(heads[0], "GET /cam HTTP/1.1\r\n"));
    EXPECT_EQ(header(heads[0], "Authorization"), "");
    EXPECT_TRUE(starts(header(heads[1], "Authorization"), "Digest username=\"admin\", realm=\"cam\", nonce=\"abc123\""));
    EXPECT_TRUE(starts(heads[2], "POST /cam HTTP/1.1\r\n"));
    EXPECT_EQ(header(heads[2], "Authorization"), "");
    EXPECT_EQ(header(heads[2], "Content-Length"), "32767");
    std::string cookie = header(heads[0], "x-sessioncookie");
    EXPECT_GE(cookie.size(), 8u);
    EXPECT_EQ(header(heads[1], "x-sessioncookie"), cookie);
    EXPECT_EQ(header(heads[2], "x-sessioncookie"), cookie);
    EXPECT_EQ(header(heads[0], "User-Agent"), "Vextora rtsp client");
    client.rtsp_close();
    EXPECT_FALSE(obs.has(RTSP_EVE_AUTHFAILED));
    EXPECT_FALSE(obs.has(RTSP_EVE_CONNFAIL));
    // The logged GET heads keep the credentials out.
    EXPECT_TRUE(log.mentions("Authorization: ***"));
    EXPECT_FALSE(log.mentions("response=\""));
}

// Set-up failures of the GET answer: each ends the start with notify 2, after
// the reason; credentials go out only as the challenge allows.
TEST_F(RtspTunnelTest, RefusedGetAnswersFailTheStart)
{
    const struct {
        const char* what;
        std::string first;     // answer to a GET without credentials
        std::string second;    // answer to a GET with them
        size_t gets;           // GETs the server sees
        bool auth_failed;      // notify 6 before notify 2
        const char* logged;
        const char* credential; // the second GET's Authorization scheme
    } cases[] = {
        {"401 twice", DIGEST_401, DIGEST_401, 2, true, nullptr, "Digest "},
        {"text/html", "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 0\r\n\r\n", "", 1, false,
         "msg_sub_type=200, ctt_type=3", nullptr},
        {"404", "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n", "", 1, false, "msg_sub_type=404", nullptr},
        {"401 without a challenge", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n", "", 1, false,
         "offers neither Digest nor Basic", nullptr},
        {"401 with Bearer only", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Bearer realm=\"x\"\r\n\r\n", "", 1,
         false, "offers neither Digest nor Basic", nullptr},
        {"401 Basic twice", BASIC_401, BASIC_401, 2, true, nullptr, "Basic "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TunnelServer server([&](const std::string& head, int) -> std::string {
            return head.find("Authorization:") == std::string::npos ? c.first : c.second;
        });
        vxtest::KitLogCapture log(LL_ERROR);
        vxtest::RtspObserver obs;
        CRtspClient client;
        obs.attach(client);
        ASSERT_EQ(1, client.rtsp_start(url(server).c_str(), "admin", "s3cret"));
        EXPECT_TRUE(obs.wait_code(RTSP_EVE_CONNFAIL, 10));
        client.rtsp_close();
        std::vector<int> codes = obs.codes();
        std::vector<int> expected = {RTSP_EVE_CONNECTING};
        if (c.auth_failed)
            expected.push_back(RTSP_EVE_AUTHFAILED);
        expected.push_back(RTSP_EVE_CONNFAIL);
        EXPECT_EQ(codes, expected);
        std::vector<std::string> heads = server.heads();
        EXPECT_EQ(heads.size(), c.gets);
        if (c.credential != nullptr && heads.size() > 1) {
            EXPECT_TRUE(starts(header(heads[1], "Authorization"), c.credential)) << heads[1];
        }
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.mentions(c.logged)) << log.text();
        }
    }
}

namespace {

// The Sec-WebSocket-Accept a server answers to key (RFC 6455 section 4.2.2),
// computed with OpenSSL as an independent oracle.
std::string accept_for(const std::string& key)
{
    std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    unsigned char out[64];
    int n = EVP_EncodeBlock(out, digest, SHA_DIGEST_LENGTH);
    return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n));
}

} // namespace

// The WebSocket upgrade: its head, a 401 answered once with Digest
// credentials on a fresh connection, then the 101 whose accept matches the
// key; a second 401 after the credentials gives notify 6, then notify 2.
TEST_F(RtspTunnelTest, WebSocketUpgradeAnswersA401Once)
{
    for (bool second_401 : {false, true}) {
        SCOPED_TRACE(second_401 ? "401 twice" : "401 then 101");
        TunnelServer server([&](const std::string& head, int) -> std::string {
            if (head.find("Authorization:") == std::string::npos || second_401)
                return DIGEST_401;
            return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Protocol: rtsp.onvif.org\r\nSec-WebSocket-Accept: " +
                   accept_for(header(head, "Sec-WebSocket-Key")) + "\r\n\r\n";
        });
        vxtest::RtspObserver obs;
        CRtspClient client;
        obs.attach(client);
        std::string url = "ws://127.0.0.1:" + std::to_string(server.port()) + "/cam";
        ASSERT_EQ(1, client.rtsp_start(url.c_str(), "admin", "s3cret"));
        std::vector<std::string> heads;
        if (second_401) {
            EXPECT_TRUE(obs.wait_code(RTSP_EVE_CONNFAIL, 10));
            EXPECT_EQ(obs.codes(), (std::vector<int>{RTSP_EVE_CONNECTING, RTSP_EVE_AUTHFAILED, RTSP_EVE_CONNFAIL}));
            heads = server.heads();
        } else {
            // After the 101 the client's OPTIONS follows as a frame; the server keeps it.
            for (int i = 0; i < 500 && heads.size() < 2; i++) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                heads = server.heads();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_FALSE(obs.has(RTSP_EVE_CONNFAIL));
        }
        client.rtsp_close();
        ASSERT_EQ(heads.size(), 2u);
        EXPECT_TRUE(starts(heads[0], "GET /cam HTTP/1.1\r\n"));
        EXPECT_EQ(header(heads[0], "Upgrade"), "websocket");
        EXPECT_EQ(header(heads[0], "Connection"), "Upgrade");
        EXPECT_EQ(header(heads[0], "Sec-WebSocket-Protocol"), "rtsp.onvif.org");
        EXPECT_EQ(header(heads[0], "Sec-WebSocket-Version"), "13");
        EXPECT_EQ(header(heads[0], "Sec-WebSocket-Key").size(), 24u); // 16 random bytes
        EXPECT_NE(header(heads[0], "Sec-WebSocket-Key"), header(heads[1], "Sec-WebSocket-Key"));
        EXPECT_TRUE(starts(header(heads[1], "Authorization"), "Digest username=\"admin\""));
    }
}
