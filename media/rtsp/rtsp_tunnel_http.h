// RTSP over HTTP tunnelling: a GET connection that carries the server's
// answers and interleaved media, and a POST connection that carries the
// client's requests as Base64 text, paired by an x-sessioncookie.
#pragma once

#include "base/http_cln.h"
#include "media/rtsp/rtsp_session.h"

// Writes the GET head for conn (path, host and port of conn; Authorization when
// credentials are set on it) into buf; its length, or 0 when it does not fit.
int rtsp_http_get_head(http_req* conn, char* buf, int size, const char* cookie);
// Writes the POST head (no Authorization, Content-Length RCUA_HTTP_POST_LENGTH).
int rtsp_http_post_head(const http_req* conn, char* buf, int size, const char* cookie);

// Opens the POST connection of the session (address, port and TLS as the GET
// connection), writes its head and starts counting its body. The caller holds
// the request lock. 1, or 0 (logged).
int rcua_http_post_open(rtsp_client_user_agent* p_rua);

// Writes one serialised request on the POST connection as one Base64 text.
// The POST body was declared with a fixed length: before a request would pass
// it, the POST connection is replaced by a fresh one with the same cookie (the
// GET side stays). The caller holds the request lock. len when all went, -1
// otherwise (logged).
int rcua_http_tunnel_send(rtsp_client_user_agent* p_rua, const char* text, int len);
