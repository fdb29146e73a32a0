// One tunnel connection of RTSP over HTTP or WebSocket: open, request head,
// answer head and the 401 step (RFC 9110 section 11).
#include "media/rtsp/rtsp_tunnel_conn.h"

#include "base/http_cln_auth.h"
#include "base/http_msg.h"
#include "base/sys_log.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/socket.h>

namespace {

// Longest answer head a tunnel accepts.
constexpr int TUNNEL_HEAD_MAX = 8192;
// Room for the request head of a tunnel's opening exchange.
constexpr int TUNNEL_REQUEST_HEAD_MAX = 2048;

// True when one of the answer's WWW-Authenticate lines offers Basic.
bool offers_basic(HTTPMSG* msg)
{
    // Each WWW-Authenticate line is checked, because a server may offer Digest on one line and
    // Basic on another.
    for (HDRV* line = http_find_headline(msg, "WWW-Authenticate"); line != nullptr;
         line = http_find_headline_next(msg, "WWW-Authenticate", line)) {
        const char* v = line->value_string;
        while (*v == ' ' || *v == '\t')
            v++;
        // Scheme names compare without case. The byte after the name must be a blank or the end,
        // so a longer scheme name that merely begins with these letters does not count. v[5] is
        // read only once five characters have matched, so the test stays inside the string.
        if (strncasecmp(v, "Basic", 5) == 0 && (v[5] == '\0' || v[5] == ' ' || v[5] == '\t'))
            return true;
    }
    return false;
}

} // namespace

// The view holds the socket and TLS state req has at the moment of the call. After req is closed
// and opened again, a view made earlier is stale and a new one must be taken.
rtsp_conn_io rtsp_tunnel_io(const http_req* req)
{
    return rtsp_conn_io{req->socket, req->tls, req->tls_mutex};
}

int rtsp_tunnel_open(http_req* req, int timeout_ms)
{
    int fd = 0;
    // The result has three cases: 0 for a host that cannot be used, negative for a failed connect,
    // and positive with the descriptor in fd.
    int r = rtsp_tcp_open(req->host, static_cast<int>(req->port), timeout_ms, nullptr, &fd);
    if (r == 0) {
        log_ios_print(LL_ERROR, "%s, invalid host: %s\r\n", "rtsp_tunnel_open", req->host);
        return 0;
    }
    if (r < 0) {
        log_ios_print(LL_ERROR, "%s, %s:%d connect failed\r\n", "rtsp_tunnel_open", req->host,
                      static_cast<int>(req->port));
        return 0;
    }
    // The socket goes into req before the TLS handshake, which works on req; if the handshake
    // fails, http_cln_free_req can then release the connection.
    req->socket = fd;
    if ((req->flags & HTTP_REQ_USE_TLS) && !http_cln_ssl_conn(req, timeout_ms)) {
        http_cln_free_req(req);
        return 0;
    }
    return 1;
}

int rtsp_tunnel_send_head(http_req* req, const char* head, int len, int timeout_ms)
{
    char logged[2048];
    log_ios_print(LL_DEBUG, "TX >> %s\r\n\r\n", http_head_for_log(head, len, logged, sizeof(logged)));
    if (!rtsp_conn_write_all(rtsp_tunnel_io(req), head, len, timeout_ms)) {
        log_ios_print(LL_ERROR, "%s, http_cln_tx failed\r\n", "rtsp_tunnel_send_head");
        return 0;
    }
    return 1;
}

int rtsp_tunnel_read_head(http_req* req, int timeout_ms)
{
    // The earlier answer is dropped and the pointer cleared first, so a failed read leaves rx_msg
    // null instead of pointing at freed or outdated data.
    http_free_msg(req->rx_msg);
    req->rx_msg = nullptr;
    char head[TUNNEL_HEAD_MAX + 1];
    int len = 0;
    // One deadline covers the whole head: each wait below gets only the time still left, so a
    // server that trickles bytes does not restart the time-out.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    rtsp_conn_io io = rtsp_tunnel_io(req);
    // The head ends at the first blank line. The length test comes first because with fewer than
    // four bytes memcmp would start before the buffer.
    while (len < 4 || memcmp(head + len - 4, "\r\n\r\n", 4) != 0) {
        if (len >= TUNNEL_HEAD_MAX) {
            log_ios_print(LL_ERROR, "%s, answer head from %s exceeds %d bytes\r\n", "http_cln_rx_timeout", req->host,
                          TUNNEL_HEAD_MAX);
            return 0;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || rtsp_conn_wait(io, static_cast<int>(left.count())) <= 0) {
            log_ios_print(LL_ERROR, "%s, http_cln_rx_timeout failed\r\n", "rtsp_tunnel_read_head");
            return 0;
        }
        int status = 0;
        int n = rtsp_conn_read(io, head + len, 1, &status);
        if (n <= 0) {
            log_ios_print(LL_ERROR, "%s, http_cln_rx_timeout failed (connection ended, TLS status %d)\r\n",
                          "rtsp_tunnel_read_head", status);
            return 0;
        }
        len += n;
        // Reads are one byte long, so len passes through 8 exactly once. A peer that speaks
        // another protocol is turned away here instead of being read until the size limit or the
        // deadline.
        if (len == 8 && !http_is_http_msg(head)) {
            head[len] = '\0';
            log_ios_print(LL_ERROR, "%s, the answer from %s is not HTTP\r\n", "rtsp_tunnel_read_head", req->host);
            return 0;
        }
    }
    head[len] = '\0';
    char logged[2048];
    log_ios_print(LL_DEBUG, "RX from %s << %s\r\n", req->host, http_head_for_log(head, len, logged, sizeof(logged)));
    HTTPMSG* msg = http_get_msg_buf(len + 1);
    if (msg == nullptr)
        return 0;
    // The extra byte copies the terminator set above.
    memcpy(msg->msg_data, head, static_cast<size_t>(len) + 1);
    // The parser must consume exactly the len bytes read, and the message must be a response; a
    // request head arriving here is refused as well.
    if (http_msg_parse_part1(msg->msg_data, len, msg) != len || msg->kind != HTTP_KIND_RESPONSE) {
        log_ios_print(LL_ERROR, "%s, unreadable answer head from %s\r\n", "rtsp_tunnel_read_head", req->host);
        http_free_msg(msg);
        return 0;
    }
    // From here req owns the message; the next read on req frees it.
    req->rx_msg = msg;
    return 1;
}

int rtsp_tunnel_take_challenge(http_req* req, const char* user, const char* password)
{
    // Credentials already on req mean that this 401 rejects them. Stopping here is also what ends
    // the retry loop in rtsp_tunnel_handshake.
    if (req->flags & HTTP_REQ_USE_AUTH)
        return 0;
    if (user == nullptr || user[0] == '\0') {
        log_ios_print(LL_ERROR, "%s, the tunnel asks for credentials and none are set\r\n", "rtsp_tunnel_auth");
        return 0;
    }
    // The challenge is parsed into a copy, so req->auth stays as it was if neither method turns
    // out to be usable.
    http_digest_auth_info probe = req->auth;
    bool digest = http_get_digest_info(req->rx_msg, &probe) != 0;
    if (!digest && !offers_basic(req->rx_msg)) {
        log_ios_print(LL_ERROR, "%s, the tunnel's challenge offers neither Digest nor Basic\r\n", "rtsp_tunnel_auth");
        return 0;
    }
    return http_cln_auth_set(req, user, password) >= 0 ? 1 : 0;
}

rtsp_tunnel_ports rtsp_tunnel_pick_ports(bool own_scheme, int url_port, int tunnel_port)
{
    if (own_scheme)
        return {url_port, 0};
    if (url_port == 554)
        return {tunnel_port, 0};
    return {url_port, url_port != tunnel_port ? tunnel_port : 0};
}

rtsp_tunnel_outcome rtsp_tunnel_handshake(http_req* req, rtsp_tunnel_ports ports, int timeout_ms,
                                          const std::function<int(char* head, int size)>& build_head,
                                          const char* user, const char* password, bool* auth_refused)
{
    *auth_refused = false;
    int port = ports.first;
    bool fallback = ports.fallback != 0;
    // The loop is bounded: the fallback port is taken at most once, and a second 401 is refused by
    // rtsp_tunnel_take_challenge.
    for (;;) {
        req->port = static_cast<uint32_t>(port);
        if (!rtsp_tunnel_open(req, timeout_ms)) {
            if (fallback) {
                fallback = false;
                port = ports.fallback;
                continue;
            }
            return RTSP_TUNNEL_UNREACHABLE;
        }
        // An opened connection settles the port. A later failure on it does not move on to the
        // fallback, and the reopening after a 401 uses the same port.
        fallback = false;
        char head[TUNNEL_REQUEST_HEAD_MAX];
        // The head is built anew for each connection, so it names the port in use and, after a
        // 401, carries the credentials.
        const int len = build_head(head, sizeof(head));
        if (len == 0 || !rtsp_tunnel_send_head(req, head, len, timeout_ms) || !rtsp_tunnel_read_head(req, timeout_ms))
            return RTSP_TUNNEL_FAILED;
        if (req->rx_msg->code != 401)
            return RTSP_TUNNEL_ANSWERED;
        // This must be read before the challenge is taken, because that step puts credentials on
        // req and would hide whether the refused request had carried any.
        const bool had_credentials = (req->flags & HTTP_REQ_USE_AUTH) != 0;
        if (!rtsp_tunnel_take_challenge(req, user, password)) {
            *auth_refused = had_credentials;
            return RTSP_TUNNEL_FAILED;
        }
        http_cln_free_req(req); // keeps address, flags and credentials
    }
}
