// What the HTTP and WebSocket tunnels share: opening one tunnel connection
// (resolve, connect within the time-out, 2 MiB socket buffers, TLS through the
// shared helper), reading the HTTP answer head to a request, answering a 401,
// and the carrier view of a tunnel connection.
#pragma once

#include "base/http_cln.h"
#include "media/rtsp/rtsp_carrier.h"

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

// The carrier view of a tunnel connection.
rtsp_conn_io rtsp_tunnel_io(const http_req* req);
