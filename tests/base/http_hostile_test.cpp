// The HTTP client against the hostile peer (tests/peers/hostile_http.py): every
// mode ends with the reply or a named error within its deadline, and a 401 that
// does not ask for Basic is never answered with the password in clear.
#include "base/http_cln.h"

#include "base/http_cln_auth.h"
#include "base/net_conn.h"
#include "base/xml_node.h"
#include "base/xml_parser.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Short time-outs keep each mode to a few seconds: one second of silence, two for
// the whole reply.
constexpr int kTimeoutMs = 1000;
constexpr int kTotalMs = 2000;

struct HostilePeer {
    vxtest::TempDir dir;
    vxtest::PeerProcess peer;
    std::string log;
    explicit HostilePeer(const char* mode)
    {
        log = dir.file("requests.jsonl");
        EXPECT_TRUE(peer.start("hostile_http.py", {"--mode", mode, "--log", log}));
    }
    std::string requests() const { return vxtest::read_file(log); }
};

std::unique_ptr<http_req> new_req(int port)
{
    auto req = std::make_unique<http_req>();
    memset(req.get(), 0, sizeof(http_req));
    snprintf(req->host, sizeof(req->host), "127.0.0.1");
    snprintf(req->path, sizeof(req->path), "/onvif/device_service");
    req->port = static_cast<uint32_t>(port);
    req->total_timeout_ms = kTotalMs;
    req->rx_limit = 256 * 1024;
    return req;
}

// Connects, sends a GET (with the Authorization line when use_auth is set) and
// receives, each wait at most silence_ms: 1 with the reply, 0 with rx_error set.
// Where the deadlines are not under test, a starved peer is given its time.
constexpr int kPatientMs = 30000;
int exchange(http_req* req, int silence_ms = kPatientMs)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(req->port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int fd = tcp_connect_timeout(reinterpret_cast<sockaddr*>(&a), silence_ms);
    if (fd <= 0)
        return 0;
    req->socket = fd;
    req->family = AF_INET;
    std::string head = "GET " + std::string(req->path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (req->flags & HTTP_REQ_USE_AUTH) {
        char line[1024];
        if (http_build_auth_msg(req, "GET", line, sizeof(line)) <= 0)
            return 0;
        head += line;
    }
    head += "Connection: close\r\n\r\n";
    if (http_cln_tx(req, head.data(), static_cast<int>(head.size())) != static_cast<int>(head.size()))
        return 0;
    return http_cln_rx_timeout(req, silence_ms);
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST(HttpHostilePeer, EveryFramingModeEndsWithANamedError)
{
    const struct {
        const char* mode;
        int rx_error;
    } rows[] = {
        {"ok", HTTP_RX_OK},
        {"trailer-flood", HTTP_RX_ERR_TOO_LARGE},
        {"endless-chunks", HTTP_RX_ERR_TOO_LARGE},
        {"endless-headers", HTTP_RX_ERR_TOO_LARGE},
        {"trickle-head", HTTP_RX_ERR_DEADLINE},
        {"trickle-body", HTTP_RX_ERR_DEADLINE},
        {"huge-length", HTTP_RX_ERR_MALFORMED},
        {"negative-length", HTTP_RX_ERR_MALFORMED},
        {"bad-chunk-size", HTTP_RX_ERR_MALFORMED},
        {"no-status-line", HTTP_RX_ERR_MALFORMED},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        HostilePeer peer(row.mode);
        auto req = new_req(peer.peer.port());
        auto start = std::chrono::steady_clock::now();
        int ok = exchange(req.get(), kTimeoutMs);
        double took = seconds_since(start);
        EXPECT_EQ(ok, row.rx_error == HTTP_RX_OK ? 1 : 0);
        EXPECT_EQ(req->rx_error, row.rx_error) << http_rx_error_text(req->rx_error);
        // Within the whole-reply deadline (and its last one-second wait), never unbounded.
        EXPECT_LT(took, kTotalMs / 1000.0 + 2.0);
        http_cln_free_req(req.get());
    }
}

TEST(HttpHostilePeer, BadXmlRepliesParseOrFailWithoutHarm)
{
    const struct {
        const char* mode;
        bool tree; // a tree comes back (else the parser refuses)
    } rows[] = {
        {"ok", true},
        {"truncated-xml", false},
        {"nested-xml", false},
        {"attribute-flood", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        HostilePeer peer(row.mode);
        auto req = new_req(peer.peer.port());
        req->rx_limit = HTTP_SOAP_REPLY_MAX;
        // The parse is under test here, not the deadlines: a starved peer may take
        // seconds to write the large replies.
        req->total_timeout_ms = 2 * kPatientMs;
        ASSERT_EQ(exchange(req.get()), 1) << http_rx_error_text(req->rx_error);
        char* body = http_get_ctt(req->rx_msg);
        ASSERT_NE(body, nullptr);
        XMLN* root = xxx_hxml_parse(body, req->rx_msg->ctt_len);
        EXPECT_EQ(root != nullptr, row.tree);
        xml_node_del(root);
        http_cln_free_req(req.get());
    }
}

TEST(HttpHostilePeer, NoPasswordInClearWithoutABasicChallenge)
{
    const struct {
        const char* mode;
        bool digest_only; // the caller chose Digest
        int auth_set;     // what http_cln_auth_set gives for the challenge
    } rows[] = {
        {"401-none", false, -1},        {"401-garbage", false, -1},   {"401-sha512", false, -1},
        {"401-bare-digest", false, -1}, {"401-unterminated", false, -1}, {"401-basic", true, -1},
        {"401-basic", false, 0}, // asked for Basic: answered with Basic, and refused again
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        HostilePeer peer(row.mode);
        auto req = new_req(peer.peer.port());
        req->total_timeout_ms = 2 * kPatientMs;
        if (row.digest_only)
            req->flags |= HTTP_REQ_DIGEST_ONLY;
        ASSERT_EQ(exchange(req.get()), 1);
        ASSERT_EQ(req->rx_msg->code, 401);
        EXPECT_EQ(http_cln_auth_set(req.get(), "admin", "s3cret"), row.auth_set);
        http_cln_free_req(req.get());
        if (row.auth_set >= 0) {
            EXPECT_TRUE(req->flags & HTTP_REQ_USE_AUTH);
            ASSERT_EQ(exchange(req.get()), 1);
            EXPECT_EQ(req->rx_msg->code, 401);
            http_cln_free_req(req.get());
        } else {
            EXPECT_FALSE(req->flags & HTTP_REQ_USE_AUTH);
        }
        std::string log = peer.requests();
        EXPECT_EQ(log.find("Basic") != std::string::npos, row.auth_set == 0) << log;
    }
}
