// HTTP/1.1 client exchange (RFC 9112): one record per exchange holding the
// server address, the plain or TLS connection, the receive state and the
// authentication state. Callers build and send the request head themselves;
// this file sends, runs the TLS handshake and receives exactly one reply.
#pragma once

#include "base/http_digest.h"
#include "base/http_msg.h"
#include "base/sys_os.h"

#include <cstdint>

typedef struct ssl_st SSL;

// Bits of http_req::flags.
enum {
    HTTP_REQ_USE_AUTH = 1u << 0, // every request carries an Authorization line
    HTTP_REQ_USE_TLS = 1u << 1,  // the connection runs over TLS
    HTTP_REQ_DIGEST_ONLY = 1u << 2, // the caller chose Digest: a Basic challenge is refused
};

// Size of the inline receive buffer.
constexpr int HTTP_RX_INLINE_SIZE = 2048;

// How the body of the reply being received is delimited.
enum http_rx_framing {
    HTTP_RX_FRAME_LENGTH = 0,  // Content-Length (or no body)
    HTTP_RX_FRAME_CLOSE = 1,   // until the peer closes
    HTTP_RX_FRAME_CHUNKED = 2, // chunked transfer coding
};

// Why the last receive failed (http_req::rx_error).
enum http_rx_error {
    HTTP_RX_OK = 0,
    HTTP_RX_ERR_IDLE = 1,      // nothing arrived within the time-out
    HTTP_RX_ERR_DEADLINE = 2,  // bytes kept coming but the reply did not complete in time
    HTTP_RX_ERR_CLOSED = 3,    // the peer closed before the reply was complete
    HTTP_RX_ERR_TOO_LARGE = 4, // head, trailer or body beyond its limit
    HTTP_RX_ERR_MALFORMED = 5, // not an HTTP reply, or a bad Content-Length or chunk framing
    HTTP_RX_ERR_IO = 6,        // receive or wait error, or no memory
    HTTP_RX_ERR_STOPPED = 7,   // the thread's I/O gate was stopped
};

// Total time a reply may take, as a multiple of the receive time-out, when the
// owner does not set http_req::total_timeout_ms: a peer trickling bytes keeps the
// idle time-out from firing, so the whole reply has a deadline too.
constexpr int HTTP_TOTAL_TIMEOUT_FACTOR = 3;

// One HTTP exchange. Zeroed by its owner before each exchange.
struct http_req {
    uint32_t flags;                         // HTTP_REQ_*
    int32_t socket;                         // connected socket, > 0 while open
    uint32_t port;
    char host[256];                         // name or address (IPv6 may carry a zone)
    char path[256];                         // request path, also the Digest uri
    int16_t family;                         // AF_INET or AF_INET6, set by the owner
    char rx_inline[HTTP_RX_INLINE_SIZE + 1];
    char* rx_heap;                          // heap receive buffer for larger replies
    int32_t dlen;                           // bytes in rx_buf
    int32_t hdr_len;                        // reply head length; 0 until complete
    int32_t ctt_len;                        // body length expected (or decoded so far)
    char* rx_buf;                           // rx_inline or rx_heap; null before the first receive
    int32_t mlen;                           // capacity of rx_buf in data bytes
    HTTPMSG* rx_msg;                        // the reply once complete
    int32_t auth_method;                    // 0 Basic, 1 Digest
    http_digest_auth_info auth;
    SSL* tls;
    SYS_MUTEX tls_mutex;                    // serialises every use of tls
    // Receive limits and framing state:
    int32_t rx_limit;                       // longest body accepted; 0: HTTP_SOAP_REPLY_MAX
                                            // (downloads set HTTP_DOWNLOAD_MAX)
    int32_t rx_framing;                     // http_rx_framing of the reply
    int32_t chunk_state;                    // chunked decoder: where it stands
    int32_t chunk_in;                       // chunked decoder: next raw byte in rx_buf
    int64_t chunk_left;                     // chunked decoder: data bytes left in this chunk
    int32_t trailer_len;                    // chunked decoder: trailer bytes read (at most HTTP_HEAD_MAX)
    int32_t total_timeout_ms;               // deadline of a whole reply; 0: HTTP_TOTAL_TIMEOUT_FACTOR
                                            // × the receive time-out
    int32_t rx_error;                       // http_rx_error of the last failed receive
    int32_t tls_failure;                    // tls_failure of the last handshake (tls_client.h)
};

// Runs the TLS client handshake on socket (SNI, trust store, pinned
// fingerprints; see tls_client.h); 1, or 0 (logged) with tls_failure telling why.
int http_cln_ssl_conn(http_req* req, int timeout_ms);
// Sends all len bytes (blocking within the socket's send time-out); the count
// sent, -1 without a socket, 0 or less on failure.
int http_cln_tx(http_req* req, const char* data, int len);
// One receive step: 1 to go on or when rx_msg was filled, 0 on failure.
int http_cln_rx(http_req* req);
// Receives until rx_msg holds one complete reply (1), or failure or time-out (0,
// with rx_error telling why). timeout_ms bounds the silence (or, with an I/O gate,
// the whole wait); total_timeout_ms bounds the whole reply however bytes trickle in.
int http_cln_rx_timeout(http_req* req, int timeout_ms);
// Text of an http_rx_error ("reply head, body or trailer too large" ...).
const char* http_rx_error_text(int rx_error);
// Ends the exchange: TLS, socket, buffers and reply; flags, address and
// authentication state stay.
void http_cln_free_req(http_req* req);

// Writes the copy of a text reply body that the DEBUG log may hold into dst
// (size bytes, NUL included) and returns dst. A higher layer that knows which
// parts of its bodies are secret registers one at start-up; without one the
// body is logged as received. Not for use while requests run.
typedef char* (*http_log_body_fn)(const char* body, char* dst, int size);
void http_cln_set_log_body_filter(http_log_body_fn filter);
