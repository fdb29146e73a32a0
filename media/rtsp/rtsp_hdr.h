// Header look-ups of received RTSP messages (RFC 2326 section 12): CSeq,
// Session, Content-Base, RTP-Info, Transport and WWW-Authenticate. Names match
// in any case; the first header of a name counts unless said otherwise. A
// look-up whose header is absent returns 0 and leaves its outputs unchanged
// unless said otherwise.
#pragma once

#include "media/rtsp/rtsp_msg.h"

#include <cstdint>

struct http_digest_auth_info;

// The first header called name, or the next one after node.
HDRV* rtsp_find_headline(hrtsp_msg_content* msg, const char* name);
HDRV* rtsp_find_headline_next(hrtsp_msg_content* msg, const char* name, HDRV* node);

// Copies the value when it is shorter than size; else logs and returns 0.
int rtsp_get_headline_string(hrtsp_msg_content* msg, const char* name, char* dst, int size);
// 1 when the value (shorter than 256 characters) contains word, both in lower case.
int rtsp_is_line_exist(hrtsp_msg_content* msg, const char* name, const char* word);
// The first word of CSeq when it is all digits (cut to size - 1 characters).
int rtsp_get_msg_cseq(hrtsp_msg_content* msg, char* dst, int size);
// Session id up to the first ';' (cut to size - 1 characters). With timeout:
// the number after "timeout=" (any case), 0 or less giving 60 and 1 to 9 giving
// 10; the timeout stays unchanged without "timeout=".
int rtsp_get_session_info(hrtsp_msg_content* msg, char* dst, int size, uint32_t* timeout);
// Content-Base (cut to size - 1 characters).
int rtsp_get_cbase_info(hrtsp_msg_content* msg, char* dst, int size);
// For each of two track URLs (each taken up to a '?'): the number behind
// "rtptime=" of that URL's own entry, else -1. Both are set to -1 first.
// 1 when the header exists.
int rtsp_get_rtp_info(hrtsp_msg_content* msg, const char* url1, int* rtptime1, const char* url2, int* rtptime2);

// Transport: the first number of "interleaved" (0 to 255).
int rtsp_get_tcp_transport_info(hrtsp_msg_content* msg, uint16_t* channel);
// Transport, strict "interleaved" of a back-channel: one to three digits below
// 256, optionally '-' and a different such number, then only blanks.
int rtsp_get_backchannel_tcp_transport(hrtsp_msg_content* msg, uint16_t* channel);
// Transport: first numbers of "client_port" and "server_port"; 1 when either is there.
int rtsp_get_udp_transport_info(hrtsp_msg_content* msg, uint16_t* client_port, uint16_t* server_port);
// Transport: "destination" (31 characters) and the first number of "port"; 1
// when either is there. dst holds at least 32 bytes.
int rtsp_get_mc_transport_info(hrtsp_msg_content* msg, char* dst, uint16_t* port);

// The first WWW-Authenticate Digest challenge this client can answer (no
// algorithm, MD5 or SHA-256 forms), read into auth; 0 when none qualifies.
int rtsp_get_digest_info(hrtsp_msg_content* msg, http_digest_auth_info* auth);
// 1 when one of the reply's WWW-Authenticate lines asks for Basic.
int rtsp_basic_offered(hrtsp_msg_content* msg);
