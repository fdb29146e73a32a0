// Byte carriers of the RTSP control connection: plain and TLS reads and writes,
// the RTSPS handshake (RFC 2326 section 3.2, "rtsps"), and request dispatch.
#include "media/rtsp/rtsp_carrier.h"

#include "base/http_cln.h"
#include "base/net_conn.h"
#include "base/sys_log.h"
#include "base/tls_client.h"
#include "media/rtsp/rtsp_tunnel_http.h"
#include "media/rtsp/rtsp_tunnel_ws.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Moves bytes over plain or TLS connections and manages the life of a session's connections. The
// rtsp_conn functions work on a small rtsp_conn_io value and need not know which connection it
// came from; with a TLS session set they hold its mutex around the OpenSSL calls. The rcua
// functions work on the session record: they publish a finished handshake, choose the path of a
// request, and wake or close the sockets. Waking comes first and closing after the reading threads
// have ended, because closing destroys the mutex that readers use.
constexpr int SOCKET_BUF_SIZE = 2 * 1024 * 1024;

} // namespace

int rtsp_conn_wait(const rtsp_conn_io& io, int ms)
{
    if (io.fd <= 0)
        return -1;
    // Decrypted bytes held inside OpenSSL do not make the socket readable, so poll alone could
    // wait although data is there.
    if (io.tls != nullptr) {
        sys_os_mutex_enter(io.tls_mutex);
        bool pending = SSL_pending(io.tls) > 0;
        sys_os_mutex_leave(io.tls_mutex);
        if (pending)
            return 1;
    }
    struct pollfd pfd = {io.fd, POLLIN, 0};
    int r;
    do {
        r = poll(&pfd, 1, ms);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        return -1;
    // A hang-up or socket error also ends the poll with r > 0; the read that follows then reports
    // it.
    return r > 0 ? 1 : 0;
}

int rtsp_conn_read(const rtsp_conn_io& io, char* dst, int size, int* tls_status)
{
    if (tls_status != nullptr)
        *tls_status = 0;
    if (io.fd <= 0 || size <= 0)
        return -1;
    if (io.tls != nullptr) {
        sys_os_mutex_enter(io.tls_mutex);
        // SSL_get_error also looks at this thread's error queue, so an old entry could make a good
        // session look failed. It is called under the mutex, before another thread can use the
        // session.
        ERR_clear_error();
        int n = SSL_read(io.tls, dst, size);
        int err = n > 0 ? SSL_ERROR_NONE : SSL_get_error(io.tls, n);
        sys_os_mutex_leave(io.tls_mutex);
        if (n > 0)
            return n;
        if (tls_status != nullptr)
            *tls_status = err;
        return err == SSL_ERROR_ZERO_RETURN ? 0 : -1;
    }
    int n;
    do {
        n = static_cast<int>(recv(io.fd, dst, static_cast<size_t>(size), 0));
    } while (n < 0 && errno == EINTR);
    return n;
}

int rtsp_conn_read_ready(const rtsp_conn_io& io, char* dst, int size, int ms, int* tls_status)
{
    // Whether this thread's last read filled all its room.
    static thread_local bool s_more_waiting = false;
    if (tls_status != nullptr)
        *tls_status = 0;
    if (io.fd <= 0 || size <= 0)
        return -1;
    int n = RTSP_CONN_IDLE;
    // A read that filled its room suggests that more is waiting, so the poll is saved. With
    // nothing there, n becomes RTSP_CONN_IDLE and the wait below follows; a 0 from a closed peer
    // is not RTSP_CONN_IDLE and is returned as it is.
    if (io.tls == nullptr && s_more_waiting) {
        do {
            n = static_cast<int>(recv(io.fd, dst, static_cast<size_t>(size), MSG_DONTWAIT));
        } while (n < 0 && errno == EINTR);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            n = -1;
        else if (n < 0)
            n = RTSP_CONN_IDLE;
    }
    if (n == RTSP_CONN_IDLE) {
        int w = rtsp_conn_wait(io, ms);
        n = w <= 0 ? (w == 0 ? RTSP_CONN_IDLE : -1) : rtsp_conn_read(io, dst, size, tls_status);
    }
    s_more_waiting = n == size;
    return n;
}

bool rtsp_conn_write_all(const rtsp_conn_io& io, const char* data, int len, int timeout_ms)
{
    if (io.fd <= 0 || data == nullptr || len < 0)
        return false;
    if (io.tls != nullptr) {
        // Blocking socket with the send time-out of the handshake: SSL_write
        // writes the whole buffer or fails.
        sys_os_mutex_enter(io.tls_mutex);
        ERR_clear_error();
        int n = len > 0 ? SSL_write(io.tls, data, len) : 0;
        sys_os_mutex_leave(io.tls_mutex);
        return n == len;
    }
    // One deadline covers the whole message, so a peer that takes a few bytes at a time cannot
    // stretch the limit. The TLS branch above does not use timeout_ms.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int offset = 0;
    while (offset < len) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE,
        // which by default ends the process.
        ssize_t n = send(io.fd, data + offset, static_cast<size_t>(len - offset), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            offset += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            struct pollfd pfd = {io.fd, POLLOUT, 0};
            if (poll(&pfd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
                break;
            continue;
        }
        break;
    }
    // A false can follow a partial write, so repeating the message on this connection would put it
    // behind its own fragment.
    return offset == len;
}

int rtsp_tcp_open(const char* host, int port, int timeout_ms, ZR_SOCKADDR* addr, int* fd)
{
    ZR_SOCKADDR resolved;
    *fd = 0;
    if (!get_address_by_name(host, ZR_LOOKUP_TCP, &resolved))
        return 0;
    const sockaddr* sa;
    // IPv4 wins when the name has both kinds of address; the port is set in the chosen one alone.
    if (resolved.has_ipv4) {
        resolved.addr4.sin_port = htons(static_cast<uint16_t>(port));
        sa = reinterpret_cast<const sockaddr*>(&resolved.addr4);
    } else {
        resolved.addr6.sin6_port = htons(static_cast<uint16_t>(port));
        sa = reinterpret_cast<const sockaddr*>(&resolved.addr6);
    }
    if (addr != nullptr)
        *addr = resolved;
    int s = tcp_connect_timeout(sa, timeout_ms);
    if (s <= 0)
        return -1;
    int size = SOCKET_BUF_SIZE;
    if (setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size)) != 0)
        log_ios_print(LL_WARN, "%s, setsockopt SO_RCVBUF error!\n", "rtsp_tcp_open");
    if (setsockopt(s, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size)) != 0)
        log_ios_print(LL_WARN, "%s, setsockopt SO_SNDBUF error!\n", "rtsp_tcp_open");
    *fd = s;
    return 1;
}

void rtsp_uri_host(const char* host, char* dst, int size)
{
    if (strchr(host, ':') != nullptr)
        snprintf(dst, static_cast<size_t>(size), "[%s]", host);
    else
        snprintf(dst, static_cast<size_t>(size), "%s", host);
}

rtsp_conn_io rcua_direct_io(const rtsp_client_user_agent* p_rua)
{
    return rtsp_conn_io{p_rua->fd, p_rua->tls, p_rua->tls_mutex};
}

// The tunnels are tested first because their TLS sessions belong to their own connections, not to
// p_rua->tls. When both tunnel flags are set, the HTTP tunnel is used.
int rcua_carrier_send(rtsp_client_user_agent* p_rua, const char* text, int len)
{
    if (p_rua->flags & RCUA_FLAG_OVER_HTTP)
        return rcua_http_tunnel_send(p_rua, text, len);
    if (p_rua->flags & RCUA_FLAG_OVER_WS)
        return rcua_ws_send_frame(p_rua, 2, text, len);
    if (p_rua->tls == nullptr) {
        // RTSPS before (or after) its handshake: never a request in the clear.
        log_ios_print(LL_ERROR, "%s, RTSPS connection has no TLS session; request not sent\r\n", "rcua_carrier_send");
        return -1;
    }
    if (!rtsp_conn_write_all(rcua_direct_io(p_rua), text, len, p_rua->carrier_timeout_ms)) {
        log_ios_print(LL_ERROR, "%s, slen=%d, send message failed!!!\r\n", "rcua_carrier_send", len);
        return -1;
    }
    return len;
}

int rcua_tls_connect(rtsp_client_user_agent* p_rua, const char* host, int port, int timeout_ms)
{
    char error[512] = "";
    int failure = TLS_FAIL_NONE;
    SSL* tls = tls_client_connect(p_rua->fd, host, port, timeout_ms, error, sizeof(error), &failure);
    // Stored on success as well, so rcua_cert_changed no longer sees an earlier refusal of this
    // connection.
    p_rua->tls_failure = failure;
    if (tls == nullptr) {
        log_ios_print(LL_ERROR, "%s, SSL_connect failed!, %s:%d: %s\r\n", "rtsp_ssl_conn", host, port, error);
        return 0;
    }
    SYS_MUTEX mutex = sys_os_create_mutex();
    if (mutex == nullptr) {
        tls_client_close(tls);
        return 0;
    }
    // Mutex and session are published together under the request lock, once the handshake is
    // complete, so a sender holding that lock finds either both or neither.
    rcua_tx_lock(p_rua);
    p_rua->tls_mutex = mutex;
    p_rua->tls = tls;
    rcua_tx_unlock(p_rua);
    return 1;
}

int rcua_cert_changed(const rtsp_client_user_agent* p_rua)
{
    for (int failure : {p_rua->tls_failure, p_rua->http_get.tls_failure, p_rua->http_post.tls_failure,
                        p_rua->ws_http.tls_failure}) {
        if (failure == TLS_FAIL_CERT_CHANGED)
            return 1;
    }
    return 0;
}

void rcua_wake_carriers(rtsp_client_user_agent* p_rua)
{
    rcua_tx_lock(p_rua);
    // The lock keeps rcua_close_carriers from closing a descriptor between the test and the
    // shutdown, after which its number could belong to another socket.
    for (int fd : {p_rua->fd, p_rua->http_get.socket, p_rua->http_post.socket, p_rua->ws_http.socket})
        if (fd > 0)
            shutdown(fd, SHUT_RDWR);
    rcua_tx_unlock(p_rua);
}

void rcua_close_carriers(rtsp_client_user_agent* p_rua)
{
    rcua_tx_lock(p_rua);
    if (p_rua->tls != nullptr) {
        sys_os_mutex_enter(p_rua->tls_mutex);
        tls_client_close(p_rua->tls);
        p_rua->tls = nullptr;
        sys_os_mutex_leave(p_rua->tls_mutex);
    }
    if (p_rua->tls_mutex != nullptr) {
        sys_os_destroy_sig_mutex(p_rua->tls_mutex);
        p_rua->tls_mutex = nullptr;
    }
    if (p_rua->fd > 0)
        close(p_rua->fd);
    // Zeroed like the pointers above, so a second call finds nothing to close.
    p_rua->fd = 0;
    http_cln_free_req(&p_rua->http_get);
    http_cln_free_req(&p_rua->http_post);
    http_cln_free_req(&p_rua->ws_http);
    free(p_rua->ws_buf);
    p_rua->ws_buf = nullptr;
    p_rua->ws_dlen = 0;
    rcua_tx_unlock(p_rua);
}
