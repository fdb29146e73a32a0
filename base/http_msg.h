// HTTP/1.x message records (RFC 9112): the record pool, the parser of start
// line, header lines and body, header look-up and header building. The parser
// works in place: values and the body point into the record's own text buffer.
#pragma once

#include "base/pps_pool.h"
#include "base/sys_buf.h"

#include <cstdarg>
#include <cstdint>

struct http_digest_auth_info;

// Method numbers of request start lines (0 for a method not in the table).
enum http_method {
    HTTP_MT_NULL = 0,
    HTTP_MT_GET = 1,
    HTTP_MT_HEAD = 2,
    HTTP_MT_MPOST = 3,
    HTTP_MT_MSEARCH = 4,
    HTTP_MT_NOTIFY = 5,
    HTTP_MT_POST = 6,
    HTTP_MT_SUBSCRIBE = 7,
    HTTP_MT_UNSUBSCRIBE = 8,
};

// Content types by the first word of Content-Type.
enum http_content_type {
    CTT_NULL = 0,
    CTT_SDP = 1,
    CTT_TXT = 2,
    CTT_HTM = 3,
    CTT_XML = 4,
    CTT_BIN = 5,
    CTT_JPG = 6,
    CTT_RTSP_TUNNELLED = 7,
    CTT_MULTIPART = 8,
    CTT_FLV = 9,
    CTT_JSON = 10,
};

// Message kinds.
enum { HTTP_KIND_NONE = -1, HTTP_KIND_REQUEST = 0, HTTP_KIND_RESPONSE = 1 };

// Body limits of one exchange: a SOAP reply (a recorder's GetProfiles or
// GetEventProperties can pass 1 MiB), a file download (snapshots, backups) and
// a request received by the HTTP server. Longer bodies fail the exchange.
constexpr int HTTP_SOAP_REPLY_MAX = 8 * 1024 * 1024;
constexpr int HTTP_DOWNLOAD_MAX = 64 * 1024 * 1024;
constexpr int HTTP_SERVER_REQUEST_MAX = 1024 * 1024;
// Longest message head (start line and header lines) accepted.
constexpr int HTTP_HEAD_MAX = 64 * 1024;

// Most header lines one message may hold, so that one message cannot drain the
// shared header-line pool.
constexpr int HTTP_MAX_HEADER_LINES = 128;

// Bytes of msg_data shared by the values appended with http_add_tx_line.
constexpr int HTTP_TX_LINE_SPACE = 1600;

// One HTTP message; units of the record pool.
struct _http_msg_content {
    int32_t kind;          // HTTP_KIND_*
    int32_t code;          // request: http_method; response: status code
    char start_word[32];   // method name or "HTTP/1.x" as received
    char* start_rest;      // after the first word: target and version, or status and reason
    PPSN_CTX headers;      // header-line nodes (HDRV) in message order
    PPSN_CTX contents;     // at most one body node: empty name, value = first body byte
    int32_t hdr_len;       // header lines and the blank line, without the start line
    int32_t ctt_len;       // body length (Content-Length, or the decoded length)
    int32_t ctt_type;      // http_content_type
    char boundary[256];    // multipart boundary without leading '-'
    int32_t keep_alive;    // first Connection header begins with "keep-alive"
    char* msg_data;        // text buffer owned by the record (network buffer or heap)
    int32_t msg_data_used; // bytes of msg_data taken by http_add_tx_line values
    // Framing found by http_ctt_parse:
    int32_t has_ctt_len;   // a valid Content-Length was present
    int32_t chunked;       // Transfer-Encoding ends in "chunked"
    int32_t framing_err;   // Content-Length malformed, too large or conflicting, or an
                           // unsupported transfer coding: the message must be refused
};
typedef _http_msg_content HTTPMSG;

// --- Record pool ---------------------------------------------------------

// Creates the record pool once; 1 when it exists afterwards.
int http_msg_buf_init(int n);
void http_msg_buf_deinit();
// A zeroed record with a text buffer of at least size bytes (a network buffer
// up to its size, else a heap block); null (logged) when none can be had.
HTTPMSG* http_get_msg_buf(int size);
// Releases nodes, buffer and record; null is ignored.
void http_free_msg(HTTPMSG* msg);
// The same without giving the record back.
void http_free_msg_content(HTTPMSG* msg);
// Releases only the header lines (which 0) or only the body entries (which 1).
void http_free_msg_ctx(HTTPMSG* msg, int which);
// Gives the record alone back to the pool.
void http_free_msg_buf(HTTPMSG* msg);
// Initialises the two lists of a record that did not come from the pool.
void http_msg_ctx_init(HTTPMSG* msg);
uint32_t http_idle_msg_buf_num();

// --- Recognition and framing ---------------------------------------------

// 1 when buf begins (exact case) with a known method or "HTTP/1.1" / "HTTP/1.0".
int http_is_http_msg(const char* buf);
// Offset just past the first empty line ("\n\n" or "\r\n\r\n"); 0 when none.
int http_pkt_find_end(const char* buf);

// --- Parsing (in place) --------------------------------------------------

// A complete message; start-line length + hdr_len + ctt_len, or -1.
int http_msg_parse(char* buf, int len, HTTPMSG* msg);
// Start line and header lines; start-line length + hdr_len, or -1 (also for a
// message whose framing headers must be refused).
int http_msg_parse_part1(char* buf, int len, HTTPMSG* msg);
// Adds the body that follows; its text length for the text types, len for the
// others, -1 when no node is left.
int http_msg_parse_part2(char* body, int len, HTTPMSG* msg);
// The steps: start line; header lines into list; content type, length and
// transfer coding (1 when both type and length are non-zero); Connection.
int http_headl_parse(char* line, int len, HTTPMSG* msg);
int http_line_parse(char* buf, int len, char separator, PPSN_CTX* list);
int http_ctt_parse(HTTPMSG* msg);
int http_cnt_parse(HTTPMSG* msg);
// Strict Content-Length value: optional blanks, decimal digits up to INT_MAX,
// optional blanks. 1 with the value, else 0.
int http_parse_content_length(const char* text, int* value);
// 1 for the text content types (their body is NUL-terminated text).
int http_is_text_ctt(int ctt_type);

// --- Look-up -------------------------------------------------------------

// First node of list whose name matches (any case), after the node after when
// given; null when none. Shared with the RTSP message records.
HDRV* hdrv_ctx_find(PPSN_CTX* list, const char* name, HDRV* after);
HDRV* http_find_headline(HTTPMSG* msg, const char* name);
HDRV* http_find_headline_next(HTTPMSG* msg, const char* name, HDRV* node);
char* http_get_headline(HTTPMSG* msg, const char* name);
HDRV* http_find_ctt_headline(HTTPMSG* msg, const char* name);
char* http_get_ctt(HTTPMSG* msg);
// Copies the request target; 0 when there is none or it needs size bytes or more.
int http_get_headline_uri(HTTPMSG* msg, char* dst, int size);
// Reads the Digest parameters of a request's Authorization header; 1 or 0.
int http_get_auth_digest_info(HTTPMSG* msg, http_digest_auth_info* out);

// --- Building and logging ------------------------------------------------

// Formats a value at data + *data_used (cut to the data_space - *data_used bytes
// left) and appends a line named name pointing at it to list; *data_used grows by
// the text and its NUL. 1, or 0 (logged) when no room or node is left or the
// format fails. Shared with the RTSP message records.
int hdrv_add_tx_line_v(PPSN_CTX* list, char* data, int32_t* data_used, int data_space, const char* name,
                       const char* fmt, va_list args);
// Formats a value into msg_data and appends a header line pointing at it.
void http_add_tx_line(HTTPMSG* msg, const char* name, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// Copies a message head for a log line with the values of Authorization and
// Proxy-Authorization replaced by "***"; returns dst.
char* http_head_for_log(const char* head, int len, char* dst, int size);
