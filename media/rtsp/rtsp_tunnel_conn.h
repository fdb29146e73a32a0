// What the HTTP and WebSocket tunnels share: opening one tunnel connection
// (resolve, connect within the time-out, 2 MiB socket buffers, TLS through the
// shared helper), reading the HTTP answer head to a request, answering a 401,
// the opening exchange with its port choice, and the carrier view of a tunnel
// connection.
#pragma once

#include "base/http_cln.h"
#include "media/rtsp/rtsp_carrier.h"

#include <functional>

// Opens req (host, port, and HTTP_REQ_USE_TLS in flags set by the caller):
// resolve, connect within timeout_ms, socket buffers, TLS handshake when
// asked. 1, or 0 (logged; nothing left open).
int rtsp_tunnel_open(http_req* req, int timeout_ms);

// Writes a request head on req, all of it within timeout_ms, and logs it at
// debug level with any Authorization value written as "***". 1 or 0.
int rtsp_tunnel_send_head(http_req* req, const char* head, int len, int timeout_ms);

// Reads the HTTP answer head on req (byte by byte, so that nothing after the
// head is taken from the connection) within timeout_ms and parses it into
// req->rx_msg (replacing an earlier one). 1, or 0 (logged).
int rtsp_tunnel_read_head(http_req* req, int timeout_ms);

// The 401 step of a tunnel: with no credentials sent yet on req, takes user and
// password and the challenge of req->rx_msg (Digest first; Basic only when the
// server offered Basic) and returns 1 to open the connection again; 0 when
// credentials were already sent, none are known, the challenge offers no
// method this client answers, or the credentials cannot go into a header line
// (a control character in the user name; logged).
int rtsp_tunnel_take_challenge(http_req* req, const char* user, const char* password);

// The ports a tunnel connection tries (fallback 0: none). A URL of the tunnel's
// own scheme keeps its port; an rtsp:// URL on 554 goes to the tunnel port at
// once; on any other port that port is tried first, then the tunnel port.
struct rtsp_tunnel_ports {
    int first;
    int fallback;
};
rtsp_tunnel_ports rtsp_tunnel_pick_ports(bool own_scheme, int url_port, int tunnel_port);

// How rtsp_tunnel_handshake ended.
enum rtsp_tunnel_outcome {
    RTSP_TUNNEL_UNREACHABLE, // no connection opened on either port (nothing left open)
    RTSP_TUNNEL_FAILED,      // no head written, no answer head, or a 401 left unanswered
    RTSP_TUNNEL_ANSWERED,    // req->rx_msg holds an answer other than 401
};

// The opening exchange of a tunnel connection on req (host, path and flags set by
// the caller): opens it on ports.first, or on ports.fallback when that fails;
// writes the head build_head makes (it returns the length, 0 when the head does
// not fit or cannot be made) and reads the answer head. A 401 is answered through
// rtsp_tunnel_take_challenge with user and password on a fresh connection to the
// same port. *auth_refused is set when the exchange ends on a 401 to credentials
// already sent. The caller frees req on every outcome but UNREACHABLE.
rtsp_tunnel_outcome rtsp_tunnel_handshake(http_req* req, rtsp_tunnel_ports ports, int timeout_ms,
                                          const std::function<int(char* head, int size)>& build_head,
                                          const char* user, const char* password, bool* auth_refused);

// The carrier view of a tunnel connection.
rtsp_conn_io rtsp_tunnel_io(const http_req* req);
