// RTSP over WebSocket (the ONVIF "rtsp.onvif.org" subprotocol over RFC 6455):
// the upgrade, frame writing, and the frames' payloads fed to the RTSP framing.
#pragma once

#include "base/http_cln.h"
#include "media/rtsp/rtsp_session.h"

// The WebSocket GUID of RFC 6455 section 4.2.2.
constexpr const char* RTSP_WS_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// Writes the upgrade request for conn with the key (Authorization when
// credentials are set on it) into buf; its length, or 0 when it does not fit.
int rtsp_ws_upgrade_head(http_req* conn, char* buf, int size, const char* key);

// The Sec-WebSocket-Accept value a server must answer to key: Base64 of the
// SHA-1 of key and the GUID. dst takes 29 bytes.
void rtsp_ws_accept_value(const char* key, char* dst, int size);

// Writes one masked frame of opcode with data as its payload on the session's
// WebSocket connection. The caller holds the request lock. len when all went,
// -1 otherwise (logged).
int rcua_ws_send_frame(rtsp_client_user_agent* p_rua, int opcode, const char* data, int len);
