// RTSP 1.0 message records (RFC 2326): the record pool, the receive parser of
// status or request line, header lines and SDP body, and the line builders of
// requests. Header and body lines are nodes of the kit's shared header-line pool.
#pragma once

#include "base/pps_pool.h"
#include "base/sys_buf.h"

#include <cstdint>

// Method codes of request lines (0 for a method not in the table).
enum rtsp_method {
    RTSP_MT_NULL = 0,
    RTSP_MT_DESCRIBE = 1,
    RTSP_MT_ANNOUNCE = 2,
    RTSP_MT_OPTIONS = 3,
    RTSP_MT_PAUSE = 4,
    RTSP_MT_PLAY = 5,
    RTSP_MT_RECORD = 6,
    RTSP_MT_REDIRECT = 7,
    RTSP_MT_SETUP = 8,
    RTSP_MT_SET_PARAMETER = 9,
    RTSP_MT_GET_PARAMETER = 10,
    RTSP_MT_TEARDOWN = 11,
};

// Message kinds.
enum { RTSP_KIND_NONE = -1, RTSP_KIND_REQUEST = 0, RTSP_KIND_RESPONSE = 1 };

// Content type of a message whose Content-Type is "application/sdp".
constexpr int RTSP_CTT_SDP = 2;

// Longest received message (head and body together).
constexpr int RTSP_RX_MSG_MAX = 16384;
// Bytes of a built message's buffer shared by its texts (each with its NUL).
constexpr int RTSP_TX_TEXT_SPACE = 1600;

// One RTSP message; units of the record pool, or the head of an RtspStreamMessage.
struct hrtsp_msg_content {
    int32_t kind;         // RTSP_KIND_*
    uint32_t code;        // request: rtsp_method; response: status code
    char first_word[32];  // method name, or "RTSP/1.0" of a response
    char* first_rest;     // the first line after the first word (and its spaces)
    PPSN_CTX hdr_ctx;     // header lines (HDRV) in order, no lock
    PPSN_CTX sdp_ctx;     // body lines: SDP type letter and the text after '='
    int32_t hdr_len;      // first line, header lines and the empty line
    int32_t body_parsed;  // bytes consumed by the body line parser
    int32_t ctt_type;     // RTSP_CTT_SDP or 0
    int32_t ctt_len;      // Content-Length; -1 when invalid or conflicting
    char* msg_buf;        // built message: network buffer holding its texts
    int32_t buf_used;     // bytes of msg_buf taken by texts
};

// --- Record pool -----------------------------------------------------------

// Creates the guarded pool of n records unless it exists (later calls keep the
// first). 1 when the pool exists afterwards, else 0. Thread-safe.
int rtsp_parse_buf_init(int n);
int rtsp_msg_buf_init(int n);
void rtsp_parse_buf_deinit();
void rtsp_msg_buf_deinit();

// A zeroed record with a network buffer and empty line lists; null (logged) when
// no record or no buffer is free. Free it with rtsp_free_msg.
hrtsp_msg_content* rtsp_get_msg_buf();
// Returns the lines, the buffer and the record; null is ignored.
void rtsp_free_msg(hrtsp_msg_content* msg);
// Gives the record back without touching its lines or buffer.
void rtsp_free_msg_buf(hrtsp_msg_content* msg);
uint32_t rtsp_idle_msg_buf_num();

// --- Receiving -----------------------------------------------------------

// Nonzero when buf begins (exact case) with a method name or "RTSP/1.0": tells
// a control message from interleaved media at the head of a receive buffer.
int rtsp_is_rtsp_msg(const char* buf);
// Offset just past the first CR LF CR LF within len bytes (a NUL ends the
// search); 0 when none.
int rtsp_pkt_find_end(const char* buf, int len);

// A received message parsed into its own text area; lives on the receiving
// thread's stack for the time its handler runs. Node values point into text,
// so nothing of it may be kept after it goes.
class RtspStreamMessage {
public:
    RtspStreamMessage();
    ~RtspStreamMessage();
    RtspStreamMessage(const RtspStreamMessage&) = delete;
    RtspStreamMessage& operator=(const RtspStreamMessage&) = delete;

    // Parses the message at the head of data[0, len). Returns the bytes the
    // complete message occupies, 0 when more bytes are needed, -1 when the bytes
    // cannot be a valid message. Each call starts again from nothing.
    int parse(const char* data, int len);

    hrtsp_msg_content msg;

private:
    void clear();

    char text_[RTSP_RX_MSG_MAX + 4];
};

// --- Building ------------------------------------------------------------
// All return without effect for a null record or one without buffer.

// Stores name as the first word and formats the rest of the first line into
// the buffer; returns the length of that text (0 when nothing was stored).
int rtsp_add_tx_msg_fline(hrtsp_msg_content* msg, const char* name, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
// Appends a header line (or a body line) whose value is formatted into the
// buffer; a value that does not fit is cut to the space left.
void rtsp_add_tx_msg_line(hrtsp_msg_content* msg, const char* name, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
void rtsp_add_tx_msg_sdp_line(hrtsp_msg_content* msg, const char* name, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
// Copies the first header called name of from into to.
void rtsp_copy_msg_line(hrtsp_msg_content* from, hrtsp_msg_content* to, const char* name);
