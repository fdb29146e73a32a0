// The byte carriers of an RTSP control connection: plain TCP or TLS reads and
// writes (shared by the direct connection and both tunnels), the RTSPS
// handshake, and the dispatch of a serialised request to the session's carrier
// (direct, TLS, HTTP tunnel or WebSocket tunnel).
#pragma once

#include "base/net_conn.h"
#include "base/sys_os.h"
#include "media/rtsp/rtsp_session.h"

typedef struct ssl_st SSL;

// One connection as the reader and writer see it: a socket, and a TLS session
// with the mutex that serialises every use of it (null for plain TCP).
struct rtsp_conn_io {
    int fd;
    SSL* tls;
    SYS_MUTEX tls_mutex;
};

// Waits up to ms for something to read; bytes TLS has already decrypted count
// at once. 1 readable, 0 nothing within ms, -1 on a socket error.
int rtsp_conn_wait(const rtsp_conn_io& io, int ms);
// Reads at most size bytes. The count; 0 when the peer closed; -1 on failure
// with the TLS error code (SSL_get_error, 0 for plain TCP) in *tls_status.
int rtsp_conn_read(const rtsp_conn_io& io, char* dst, int size, int* tls_status);
// Result of rtsp_conn_read_ready when nothing arrived within the wait.
constexpr int RTSP_CONN_IDLE = -2;
// Reads at most size bytes, waiting up to ms for the first. After a read that
// filled all its room (more is likely waiting) a plain socket is read at once
// without blocking and waited on only when it has nothing: one system call per
// read on a busy stream. Otherwise, and always for TLS (whose decrypted bytes
// count as readable), it waits first. That hint is kept per calling thread: a
// session's control connection is read by its control thread alone. The count;
// 0 when the peer closed; RTSP_CONN_IDLE when nothing came within ms; -1 on
// failure, *tls_status as for rtsp_conn_read.
int rtsp_conn_read_ready(const rtsp_conn_io& io, char* dst, int size, int ms, int* tls_status);
// Writes every byte within timeout_ms in all (a plain socket waits for room;
// TLS writes whole records within the socket's send time-out). true when all
// len bytes went; a short write is a failure, never half a request.
bool rtsp_conn_write_all(const rtsp_conn_io& io, const char* data, int len, int timeout_ms);

// Resolves host and connects to port within timeout_ms; sets 2 MiB receive and
// send buffers (failures are warnings). The socket in *fd and the address in
// *addr (when given). 1; 0 when the host does not resolve; -1 when the connect
// fails (both logged by the caller, who knows the texts).
int rtsp_tcp_open(const char* host, int port, int timeout_ms, ZR_SOCKADDR* addr, int* fd);

// A host as written in a URI or a Host line: IPv6 literals in brackets.
void rtsp_uri_host(const char* host, char* dst, int size);

// The session's control connection as reader and writer see it (direct TCP
// or RTSPS).
rtsp_conn_io rcua_direct_io(const rtsp_client_user_agent* p_rua);

// Writes a serialised request over the session's carrier: TLS for RTSPS,
// Base64 on the POST connection of the HTTP tunnel, one masked binary frame on
// the WebSocket. The caller holds the request lock. The bytes of the request
// (len) when all of them went, -1 otherwise (logged).
int rcua_carrier_send(rtsp_client_user_agent* p_rua, const char* text, int len);

// TLS handshake of an RTSPS connection on p_rua->fd through the shared TLS
// helper (SNI, trust store, trust on first use). The socket's receive and send
// time-outs stay at timeout_ms. 1, or 0 (logged) with p_rua->tls_failure telling why.
int rcua_tls_connect(rtsp_client_user_agent* p_rua, const char* host, int port, int timeout_ms);
// 1 when the last handshake of any carrier (RTSPS, the HTTPS tunnel's two
// connections, the secure WebSocket) was refused because the server's
// certificate differs from the one pinned for it.
int rcua_cert_changed(const rtsp_client_user_agent* p_rua);

// Closes the control connection and every carrier of the session: TLS shut
// down and freed before its socket is closed, tunnel connections freed. Takes
// the request lock. Safe to call twice.
void rcua_close_carriers(rtsp_client_user_agent* p_rua);
// Wakes a thread blocked on any carrier of the session (shutdown of the
// sockets without closing them); the owner closes them later.
void rcua_wake_carriers(rtsp_client_user_agent* p_rua);
