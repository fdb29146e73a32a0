// RTSP over HTTP tunnelling (the GET/POST pair with x-sessioncookie and Base64
// requests, as QuickTime introduced it): set-up, request writing and reading.
#include "media/rtsp/rtsp_tunnel_http.h"

#include "base/base64.h"
#include "base/http_cln_auth.h"
#include "base/sys_log.h"
#include "media/rtsp/rtsp_client.h"
#include "media/rtsp/rtsp_send.h"
#include "media/rtsp/rtsp_tunnel_conn.h"

#include <openssl/rand.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* TUNNEL_USER_AGENT = "Vextora rtsp client";
// Room for the POST head only; the GET head is built in the buffer that rtsp_tunnel_handshake
// supplies.
constexpr int HEAD_SIZE = 2048;

// Makes the session cookie from random bytes: it pairs the two connections,
// and a guessed one would let another client inject requests.
void make_cookie(char* dst, int size)
{
    uint32_t r[3] = {0, 0, 0};
    if (RAND_bytes(reinterpret_cast<unsigned char*>(r), sizeof(r)) != 1)
        r[2] = sys_os_get_ms();
    // The numbers are written without leading zeros, so the length varies from 3 to 24 hex digits:
    // 0x1a, 0x2b and 0x3c give "1a2b3c". A buffer of 25 bytes holds the longest one with its
    // terminator.
    snprintf(dst, static_cast<size_t>(size), "%x%x%x", r[0], r[1], r[2]);
}

} // namespace

int rtsp_http_get_head(http_req* conn, char* buf, int size, const char* cookie)
{
    char host[300];
    rtsp_uri_host(conn->host, host, sizeof(host));
    int n = snprintf(buf, static_cast<size_t>(size),
                     "GET %s HTTP/1.1\r\nHost: %s:%u\r\nUser-Agent: %s\r\nx-sessioncookie: %s\r\n"
                     "Accept: application/x-rtsp-tunnelled\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n",
                     conn->path, host, conn->port, TUNNEL_USER_AGENT, cookie);
    // snprintf returns the length it wanted to write, so a value of size or more means the head
    // was cut off.
    if (n < 0 || n >= size)
        return 0;
    // The Authorization line goes in here, before the blank line that closes the head. It is
    // written straight after the text so far, with only the remaining room offered.
    if (conn->flags & HTTP_REQ_USE_AUTH) {
        int a = http_build_auth_msg(conn, "GET", buf + n, size - n);
        if (a == 0)
            return 0;
        n += a;
    }
    // Two bytes for the line end and one for the terminator must fit. With size 2048, n = 2045
    // passes and fills the buffer exactly, while n = 2046 is refused.
    if (n + 2 >= size)
        return 0;
    // Three bytes are copied so that the text stays terminated; the returned length leaves the
    // terminator out.
    memcpy(buf + n, "\r\n", 3);
    return n + 2;
}

int rtsp_http_post_head(const http_req* conn, char* buf, int size, const char* cookie)
{
    char host[300];
    rtsp_uri_host(conn->host, host, sizeof(host));
    // The closing blank line is part of the format because no Authorization line has to be added
    // later. The Content-Length covers the whole stream of requests to come, not one request.
    int n = snprintf(buf, static_cast<size_t>(size),
                     "POST %s HTTP/1.1\r\nHost: %s:%u\r\nUser-Agent: %s\r\nx-sessioncookie: %s\r\n"
                     "Content-Type: application/x-rtsp-tunnelled\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n"
                     "Content-Length: %d\r\n\r\n",
                     conn->path, host, conn->port, TUNNEL_USER_AGENT, cookie, RCUA_HTTP_POST_LENGTH);
    return n > 0 && n < size ? n : 0;
}

int rcua_http_post_open(rtsp_client_user_agent* p_rua)
{
    http_req* post = &p_rua->http_post;
    const http_req* get = &p_rua->http_get;
    // Releasing the old connection first lets the same function serve the first opening and the
    // replacement of a used-up one.
    http_cln_free_req(post);
    snprintf(post->host, sizeof(post->host), "%s", get->host);
    snprintf(post->path, sizeof(post->path), "%s", get->path);
    // This is the port the GET handshake settled on, which may be the fallback, so both halves of
    // the tunnel reach the same server port.
    post->port = get->port;
    post->flags = get->flags & HTTP_REQ_USE_TLS; // credentials go on the GET connection only
    if (!rtsp_tunnel_open(post, p_rua->carrier_timeout_ms))
        return 0;
    char head[HEAD_SIZE];
    int len = rtsp_http_post_head(post, head, sizeof(head), p_rua->http_cookie);
    // Only the head is written; no answer is awaited here, since the body stays open for the
    // requests that follow.
    if (len == 0 || !rtsp_tunnel_send_head(post, head, len, p_rua->carrier_timeout_ms)) {
        http_cln_free_req(post);
        return 0;
    }
    // The count covers body bytes only, so it starts again at zero after the head.
    p_rua->http_post_sent = 0;
    // The release order lets a thread that reads the new count with acquire order also see the
    // writes made before it.
    __atomic_fetch_add(&p_rua->http_post_opens, 1, __ATOMIC_RELEASE);
    return 1;
}

int rcua_http_tunnel_send(rtsp_client_user_agent* p_rua, const char* text, int len)
{
    // Base64 turns each started group of 3 bytes into 4 characters, plus a terminator: 5 bytes
    // would need (5 + 2) / 3 * 4 + 1 = 9. A request may therefore be up to RCUA_TX_MAX bytes long.
    char encoded[(RCUA_TX_MAX + 2) / 3 * 4 + 1];
    uint32_t enc_len = base64_encode(reinterpret_cast<const unsigned char*>(text), static_cast<uint32_t>(len), encoded,
                                     sizeof(encoded));
    if (enc_len == 0 || p_rua->http_post.socket <= 0)
        return -1;
    // The check comes before writing, so a request is not split over two POST bodies. With a limit
    // of 1000 and 988 sent, 12 more characters still fit; with 990 sent, they open a new
    // connection.
    if (p_rua->http_post_sent + static_cast<int>(enc_len) > p_rua->http_post_limit) {
        log_ios_print(LL_INFO, "%s, POST body of %d bytes used up after %d; opening a fresh POST connection\r\n",
                      "rcua_http_tunnel_send", p_rua->http_post_limit, p_rua->http_post_sent);
        if (!rcua_http_post_open(p_rua))
            return -1;
    }
    // The carrier view is taken after the possible reopening, which gives http_post a new socket.
    if (!rtsp_conn_write_all(rtsp_tunnel_io(&p_rua->http_post), encoded, static_cast<int>(enc_len),
                             p_rua->carrier_timeout_ms)) {
        log_ios_print(LL_ERROR, "%s, http_cln_tx failed\r\n", "rcua_http_tunnel_send");
        return -1;
    }
    // Encoded characters are counted, as those are what the declared Content-Length measures,
    // whereas the caller gets back the length of its plain text.
    p_rua->http_post_sent += static_cast<int>(enc_len);
    return len;
}

int CRtspClient::rtsp_build_http_get_req(http_req* conn, char* buffer, int size, const char* cookie)
{
    return rtsp_http_get_head(conn, buffer, size, cookie);
}

int CRtspClient::rtsp_build_http_post_req(http_req* conn, char* buffer, int size, const char* cookie)
{
    return rtsp_http_post_head(conn, buffer, size, cookie);
}

int CRtspClient::rtsp_over_http_start()
{
    const int timeout_ms = m_conn_timeout_s * 1000;
    m_rua.carrier_timeout_ms = timeout_ms;
    // The cookie is made once per start. The GET head, its repeat after a 401 and each later POST
    // head use the same one, which keeps the pair together.
    make_cookie(m_rua.http_cookie, sizeof(m_rua.http_cookie));
    bool tls = strncasecmp(m_url, "https://", 8) == 0;
    bool own_url = tls || strncasecmp(m_url, "http://", 7) == 0;
    int tunnel_port = m_rua.http_port != 0 ? m_rua.http_port : 80;
    http_req* get = &m_rua.http_get;
    http_cln_free_req(get);
    get->flags = tls ? HTTP_REQ_USE_TLS : 0;
    snprintf(get->host, sizeof(get->host), "%s", m_host);
    // A request target needs a leading slash, so "live" becomes "/live" and "/live" stays as it
    // is.
    snprintf(get->path, sizeof(get->path), "%s%s", m_path[0] == '/' ? "" : "/", m_path);
    bool auth_refused = false;
    const rtsp_tunnel_outcome outcome = rtsp_tunnel_handshake(
        get, rtsp_tunnel_pick_ports(own_url, m_port, tunnel_port), timeout_ms,
        [&](char* head, int size) { return rtsp_build_http_get_req(get, head, size, m_rua.http_cookie); },
        m_rua.auth.username, m_rua.auth.password, &auth_refused);
    if (outcome == RTSP_TUNNEL_UNREACHABLE)
        return 0;
    if (auth_refused)
        send_notify(RTSP_EVE_AUTHFAILED);
    if (outcome == RTSP_TUNNEL_ANSWERED) {
        HTTPMSG* answer = get->rx_msg;
        // A 200 alone is not enough: an ordinary web page would also give that, so the content
        // type must name the RTSP tunnel too.
        if (answer->code != 200 || answer->ctt_type != CTT_RTSP_TUNNELLED) {
            log_ios_print(LL_ERROR, "%s, msg_sub_type=%d, ctt_type=%d\r\n", __FUNCTION__, answer->code,
                          answer->ctt_type);
        } else {
            // The lock is held from opening the POST connection to sending OPTIONS, so no other
            // holder of the lock can slip a request in before the sequence number and state are
            // set.
            rcua_tx_lock(&m_rua);
            int ok = rcua_http_post_open(&m_rua);
            if (ok) {
                m_rua.cseq = 0; // raised to 1 by the send
                m_rua.flags |= RCUA_FLAG_INTERLEAVED;
                rcua_set_state(&m_rua, 1);
                rcua_send_request_locked(&m_rua, RTSP_MT_OPTIONS, 0);
            }
            rcua_tx_unlock(&m_rua);
            if (ok)
                return 1;
        }
    }
    // Failures after a connection was opened end here. Closing under the lock keeps a sender that
    // holds it from losing the socket in the middle of a write.
    rcua_tx_lock(&m_rua);
    http_cln_free_req(get);
    http_cln_free_req(&m_rua.http_post);
    rcua_tx_unlock(&m_rua);
    return 0;
}

int CRtspClient::rtsp_over_http_rx()
{
    return rtsp_stream_rx(rtsp_tunnel_io(&m_rua.http_get), true);
}
