// HTTP/1.x message parser and record pool (RFC 9112 message syntax and framing).
#include "base/http_msg.h"

#include "base/http_digest.h"
#include "base/sys_log.h"
#include "base/word_analyse.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace {

// Null until http_msg_buf_init succeeds; the functions that pop, push or count records test for
// null first, so they can be called without a pool.
PPSN_CTX* msg_buf_fl = nullptr;
// Held while the pool is created or released, so two threads calling http_msg_buf_init at once
// create one pool, not two.
std::mutex msg_buf_init_mutex;

struct NameValue {
    const char* name;
    int value;
};

// Searched by lookup without regard to case. A method missing here still parses as a request, with
// code HTTP_MT_NULL.
const NameValue req_mtvs[] = {
    {"GET", HTTP_MT_GET},           {"HEAD", HTTP_MT_HEAD},           {"M-POST", HTTP_MT_MPOST},
    {"M-SEARCH", HTTP_MT_MSEARCH},  {"NOTIFY", HTTP_MT_NOTIFY},       {"POST", HTTP_MT_POST},
    {"SUBSCRIBE", HTTP_MT_SUBSCRIBE}, {"UNSUBSCRIBE", HTTP_MT_UNSUBSCRIBE},
};

// Several names may share one number: three of them give CTT_XML. A type missing here becomes
// CTT_NULL, and http_msg_parse then attaches no body node.
const NameValue ctt_types[] = {
    {"application/sdp", CTT_SDP},
    {"text/plain", CTT_TXT},
    {"text/html", CTT_HTM},
    {"application/soap+xml", CTT_XML},
    {"text/xml", CTT_XML},
    {"application/xml", CTT_XML},
    {"application/octet-stream", CTT_BIN},
    {"image/jpeg", CTT_JPG},
    {"application/x-rtsp-tunnelled", CTT_RTSP_TUNNELLED},
    {"multipart/x-mixed-replace", CTT_MULTIPART},
    {"video/x-flv", CTT_FLV},
    {"application/json", CTT_JSON},
};

// Start-line prefixes recognised as HTTP, exact case.
const char* const http_prefixes[] = {"GET",    "POST",   "HEAD",        "M-POST",   "M-SEARCH",
                                     "NOTIFY", "SUBSCRIBE", "UNSUBSCRIBE", "HTTP/1.1", "HTTP/1.0"};

// Linear search in any case. The 0 for "not found" equals both HTTP_MT_NULL and CTT_NULL, so no
// table entry may use 0 as its value.
int lookup(const NameValue* table, size_t count, const char* name)
{
    for (size_t i = 0; i < count; i++) {
        if (strcasecmp(table[i].name, name) == 0)
            return table[i].value;
    }
    return 0;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

int http_parse_content_length(const char* text, int* value)
{
    const char* p = text;
    if (text == nullptr || value == nullptr)
        return 0;
    while (is_blank(*p))
        p++;
    // At least one digit is required here, which refuses an empty value and any sign, such as "+5"
    // or "-1".
    if (!isdigit(static_cast<unsigned char>(*p)))
        return 0;
    long long v = 0;
    while (isdigit(static_cast<unsigned char>(*p))) {
        v = v * 10 + (*p - '0');
        // Tested after each digit, so v is at most INT_MAX before the next multiplication and
        // cannot overflow long long. "2147483647" passes; "2147483648" is refused at its last
        // digit.
        if (v > INT_MAX)
            return 0;
        p++;
    }
    while (is_blank(*p))
        p++;
    // Anything left after the trailing blanks fails the whole value, so "42 " gives 42 while "42,
    // 42" and "42abc" are refused. *value is written only on success.
    if (*p != '\0')
        return 0;
    *value = static_cast<int>(v);
    return 1;
}

namespace {

// Transfer-Encoding list: 1 when it is chunked (after any identity), 0 for
// identity alone, -1 for any other coding or chunked not last.
int transfer_coding(const char* value)
{
    // Stays 0 until "chunked" is read. "identity, chunked" gives 1, "chunked, identity" gives -1
    // because a coding follows, "gzip, chunked" gives -1 at its first word, and an empty list
    // gives 0.
    int result = 0;
    const char* p = value;
    while (*p != '\0') {
        while (is_blank(*p) || *p == ',')
            p++;
        if (*p == '\0')
            break;
        const char* start = p;
        // A coding name ends at a comma, a semicolon or a blank; the length is compared together
        // with the text so that "chunkedx" does not pass as "chunked".
        while (*p != '\0' && *p != ',' && *p != ';' && !is_blank(*p))
            p++;
        size_t len = static_cast<size_t>(p - start);
        if (result < 0)
            return -1;
        if (result == 1)
            return -1; // chunked must be the last coding
        if (len == 7 && strncasecmp(start, "chunked", 7) == 0)
            result = 1;
        else if (len != 8 || strncasecmp(start, "identity", 8) != 0)
            return -1; // a coding this client cannot undo (identity is none at all)
        while (*p != '\0' && *p != ',')
            p++; // parameters of the coding
    }
    return result;
}

// Copies the boundary without an opening quote and without its leading dashes: boundary="--frame"
// is stored as frame. When the parameter is absent msg->boundary keeps its content.
void copy_boundary(HTTPMSG* msg, const char* value)
{
    const char* p = strstr(value, "boundary=");
    if (p == nullptr)
        return;
    p += 9;
    if (*p == '"')
        p++;
    while (*p == '-')
        p++;
    size_t n = 0;
    // Stops one byte short of the field so that the NUL always fits; a longer boundary is cut.
    while (p[n] != '\0' && p[n] != ';' && p[n] != '"' && !is_blank(p[n]) && n < sizeof(msg->boundary) - 1)
        n++;
    memcpy(msg->boundary, p, n);
    msg->boundary[n] = '\0';
}

void set_content_type(HTTPMSG* msg, const char* value)
{
    const char* p = value;
    while (is_blank(*p))
        p++;
    char word[64];
    size_t n = 0;
    // Only the media type is looked up, without its parameters: "text/html; charset=utf-8" is
    // searched as "text/html". The full value still goes to copy_boundary, which needs the
    // parameters.
    while (p[n] != '\0' && p[n] != ';' && !is_blank(p[n]) && n < sizeof(word) - 1)
        n++;
    memcpy(word, p, n);
    word[n] = '\0';
    msg->ctt_type = lookup(ctt_types, sizeof(ctt_types) / sizeof(ctt_types[0]), word);
    if (msg->ctt_type == CTT_MULTIPART)
        copy_boundary(msg, value);
}

// True for an empty string as well. The cast to unsigned char matters because isxdigit is
// undefined for negative char values.
bool all_hex(const char* text)
{
    for (const char* p = text; *p != '\0'; p++) {
        if (!isxdigit(static_cast<unsigned char>(*p)))
            return false;
    }
    return true;
}

} // namespace

// --- Record pool -----------------------------------------------------------

int http_msg_buf_init(int n)
{
    std::lock_guard<std::mutex> lock(msg_buf_init_mutex);
    // A later call leaves the existing pool at its first size and ignores n.
    if (msg_buf_fl != nullptr)
        return 1;
    if (n < 1)
        return 0;
    msg_buf_fl = pps_ctx_fl_init(static_cast<unsigned long>(n), sizeof(HTTPMSG), 1);
    return msg_buf_fl != nullptr ? 1 : 0;
}

void http_msg_buf_deinit()
{
    std::lock_guard<std::mutex> lock(msg_buf_init_mutex);
    if (msg_buf_fl != nullptr)
        msg_buf_fl = pps_fl_free(msg_buf_fl);
}

HTTPMSG* http_get_msg_buf(int size)
{
    HTTPMSG* msg = msg_buf_fl != nullptr ? static_cast<HTTPMSG*>(pps_fl_pop(msg_buf_fl)) : nullptr;
    if (msg == nullptr) {
        log_ios_print(LL_ERROR, "%s, pop null!!!\r\n", "http_get_msg_buf");
        return nullptr;
    }
    // Pool units are reused, so whatever the previous message left is wiped. The kind must then be
    // set by hand, because 0 means HTTP_KIND_REQUEST.
    memset(msg, 0, sizeof(*msg));
    msg->kind = HTTP_KIND_NONE;
    // Sizes up to that of a network buffer take one from the shared buffers; only larger ones go
    // to the heap. http_free_msg_content hands either sort to net_buf_free.
    if (size <= static_cast<int>(net_buf_get_size()))
        msg->msg_data = net_buf_get_idle();
    else
        msg->msg_data = static_cast<char*>(malloc(static_cast<size_t>(size)));
    if (msg->msg_data == nullptr) {
        log_ios_print(LL_ERROR, "%s, net_buf_get_idle failed\r\n", "http_get_msg_buf");
        // Without a text buffer the record is useless, so it goes back to the pool here; otherwise
        // each failure would lose one unit.
        pps_fl_push(msg_buf_fl, msg);
        return nullptr;
    }
    http_msg_ctx_init(msg);
    return msg;
}

void http_msg_ctx_init(HTTPMSG* msg)
{
    if (msg == nullptr)
        return;
    // Both lists are tied to the shared header-line pool hdrv_buf_fl, the one their HDRV nodes are
    // to come from.
    pps_ctx_ul_init_nm(hdrv_buf_fl, &msg->headers);
    pps_ctx_ul_init_nm(hdrv_buf_fl, &msg->contents);
}

void http_free_msg_ctx(HTTPMSG* msg, int which)
{
    if (msg == nullptr)
        return;
    // Any non-zero value of which selects the body entries. Only nodes are released; the text they
    // point to belongs to msg_data.
    hdrv_ctx_free(which == 0 ? &msg->headers : &msg->contents);
}

void http_free_msg_content(HTTPMSG* msg)
{
    if (msg == nullptr)
        return;
    // The nodes go before the buffer because their value strings point into it. Clearing msg_data
    // afterwards leaves no pointer to the released buffer in the record.
    http_free_msg_ctx(msg, 0);
    http_free_msg_ctx(msg, 1);
    net_buf_free(msg->msg_data);
    msg->msg_data = nullptr;
}

void http_free_msg_buf(HTTPMSG* msg)
{
    if (msg != nullptr && msg_buf_fl != nullptr)
        pps_fl_push(msg_buf_fl, msg);
}

void http_free_msg(HTTPMSG* msg)
{
    if (msg == nullptr)
        return;
    // The content must be released first: once pushed, the record can be popped by another caller
    // and zeroed, and its nodes and buffer would be lost.
    http_free_msg_content(msg);
    http_free_msg_buf(msg);
}

uint32_t http_idle_msg_buf_num()
{
    return msg_buf_fl != nullptr ? msg_buf_fl->unit_num : 0;
}

// --- Recognition and framing -----------------------------------------------

int http_is_http_msg(const char* buf)
{
    if (buf == nullptr)
        return 0;
    for (const char* prefix : http_prefixes) {
        // A prefix test only, so the rest of the line is not examined. A buffer holding just "GE"
        // does not match yet, since its NUL differs from the third letter.
        if (strncmp(buf, prefix, strlen(prefix)) == 0)
            return 1;
    }
    return 0;
}

int http_pkt_find_end(const char* buf)
{
    if (buf == nullptr)
        return 0;
    // buf must be NUL-terminated. The earlier of the two endings wins: in "A\r\n\r\nB\n\n" they
    // end at 5 and 8, and 5 is returned, so an empty line inside the body is not taken for the end
    // of the head. No real end is below 2, which leaves 0 free for "none".
    const char* crlf = strstr(buf, "\r\n\r\n");
    const char* lf = strstr(buf, "\n\n");
    int crlf_end = crlf != nullptr ? static_cast<int>(crlf - buf) + 4 : 0;
    int lf_end = lf != nullptr ? static_cast<int>(lf - buf) + 2 : 0;
    if (crlf_end == 0)
        return lf_end;
    if (lf_end == 0)
        return crlf_end;
    return crlf_end < lf_end ? crlf_end : lf_end;
}

// --- Parsing -----------------------------------------------------------------

int http_headl_parse(char* line, int len, HTTPMSG* msg)
{
    if (line == nullptr || msg == nullptr)
        return 0;
    char word[256];
    int next = 0;
    GetLineWord(line, 0, len, word, sizeof(word), &next, WORD_TYPE_STRING);
    size_t word_len = strlen(word);
    // The limit keeps the word and its NUL inside start_word, which has 32 bytes.
    if (word_len == 0 || word_len > 30)
        return 0;
    memcpy(msg->start_word, word, word_len + 1);
    while (next < len && is_blank(line[next]))
        next++;
    // Points into the caller's line, not to a copy, so it is valid only as long as that buffer.
    // For "GET /a HTTP/1.1" it is "/a HTTP/1.1"; for "HTTP/1.1 200 OK" it is "200 OK".
    msg->start_rest = line + next;

    if (strcasecmp(word, "HTTP/1.1") == 0 || strcasecmp(word, "HTTP/1.0") == 0) {
        if (next >= len || line[next] == '\0')
            return 0;
        char status[10];
        int after = next;
        GetLineWord(line, next, len, status, sizeof(status), &after, WORD_TYPE_NUM);
        // A response needs a numeric status. Returning here leaves kind untouched, which is how
        // parse_head notices the failure.
        if (status[0] == '\0')
            return 0;
        msg->kind = HTTP_KIND_RESPONSE;
        msg->code = atoi(status);
    } else {
        msg->kind = HTTP_KIND_REQUEST;
        msg->code = lookup(req_mtvs, sizeof(req_mtvs) / sizeof(req_mtvs[0]), word);
    }
    return 1;
}

// Cuts the text into lines in place and appends one node per header line. Returns the bytes
// consumed, including the empty line, or the bytes up to len when no empty line comes. On -1 the
// nodes already appended stay in list, and the owner of the list must release them.
int http_line_parse(char* buf, int len, char separator, PPSN_CTX* list)
{
    if (buf == nullptr || list == nullptr || len <= 0)
        return -1;
    int total = 0;
    while (total < len) {
        char* line = buf + total;
        int consumed = 0;
        int more = 0;
        if (!GetSipLine(line, len - total, &consumed, &more) || consumed <= 0) {
            log_ios_print(LL_ERROR, "%s, get sip line error!!!\r\n", "http_line_parse");
            return -1;
        }
        total += consumed;
        if (line[0] == '\0')
            return total; // the empty line that ends the head

        // Relies on GetSipLine having ended the line with a NUL inside buf; that NUL also ends the
        // value string stored below.
        int line_len = static_cast<int>(strlen(line));
        char name[256];
        int next = 0;
        GetLineWord(line, 0, line_len, name, sizeof(name), &next, WORD_TYPE_STRING);
        while (next < line_len && is_blank(line[next]))
            next++;
        // Blanks between name and separator are tolerated, but a line without a name or without
        // the separator fails the whole head, not just that line.
        if (name[0] == '\0' || (strlen(name) == 1 && name[0] == separator) || line[next] != separator) {
            log_ios_print(LL_ERROR, "%s, format error!!!\r\n", "http_line_parse");
            return -1;
        }
        next++;
        while (next < line_len && is_blank(line[next]))
            next++;

        // Counts what list already holds, not only the lines of this call, and is tested before a
        // node is taken so that nothing has to be given back.
        if (pps_node_count(list) >= static_cast<uint32_t>(HTTP_MAX_HEADER_LINES)) {
            log_ios_print(LL_ERROR, "%s, more than %d header lines!!!\r\n", "http_line_parse", HTTP_MAX_HEADER_LINES);
            return -1;
        }
        HDRV* node = hdrv_buf_get_idle();
        if (node == nullptr) {
            log_ios_print(LL_ERROR, "%s, hdrv_buf_get_idle return NULL!!!\r\n", "http_line_parse");
            return -1;
        }
        // Names are cut to 31 characters, so a look-up for a longer name finds nothing. The value
        // is not copied: it points into buf, which must outlive the node.
        snprintf(node->header, sizeof(node->header), "%.31s", name);
        node->value_string = line + next;
        pps_ctx_ul_add(list, node);
    }
    return total;
}

int http_ctt_parse(HTTPMSG* msg)
{
    if (msg == nullptr)
        return 0;
    // All framing fields are reset first, so parsing into the same record again does not inherit
    // an earlier length or error.
    msg->ctt_len = 0;
    msg->ctt_type = CTT_NULL;
    msg->has_ctt_len = 0;
    msg->chunked = 0;
    msg->framing_err = 0;
    for (HDRV* node = static_cast<HDRV*>(pps_lookup_start(&msg->headers)); node != nullptr;
         node = static_cast<HDRV*>(pps_lookup_next(&msg->headers, node))) {
        // A missing value counts as empty text, which makes a Content-Length without a value a
        // framing error.
        const char* value = node->value_string != nullptr ? node->value_string : "";
        if (strcasecmp(node->header, "Content-Length") == 0) {
            int length = 0;
            if (!http_parse_content_length(value, &length)) {
                log_ios_print(LL_ERROR, "%s, invalid Content-Length [%.32s]\r\n", "http_ctt_parse", value);
                msg->framing_err = 1;
            } else if (msg->has_ctt_len && length != msg->ctt_len) {
                log_ios_print(LL_ERROR, "%s, conflicting Content-Length [%d] and [%d]\r\n", "http_ctt_parse",
                              msg->ctt_len, length);
                msg->framing_err = 1;
            } else {
                msg->ctt_len = length;
                msg->has_ctt_len = 1;
            }
        } else if (strcasecmp(node->header, "Content-Type") == 0) {
            set_content_type(msg, value);
        } else if (strcasecmp(node->header, "Transfer-Encoding") == 0) {
            int coding = transfer_coding(value);
            if (coding < 0) {
                log_ios_print(LL_ERROR, "%s, unsupported Transfer-Encoding [%.64s]\r\n", "http_ctt_parse", value);
                msg->framing_err = 1;
            } else if (coding == 1) {
                msg->chunked = 1;
            }
        }
    }
    // Each pps_lookup_start in these functions is paired with a pps_lookup_end on the same list,
    // also when the walk stops early; keep the pair when adding an exit.
    pps_lookup_end(&msg->headers);
    if (msg->chunked) {
        // The transfer coding frames the body; a Content-Length beside it is ignored.
        msg->ctt_len = 0;
        // framing_err is left as it is, so a malformed Content-Length still refuses the message
        // even beside a chunked coding.
        msg->has_ctt_len = 0;
    }
    return msg->ctt_type != CTT_NULL && msg->ctt_len != 0 ? 1 : 0;
}

int http_cnt_parse(HTTPMSG* msg)
{
    if (msg == nullptr)
        return 0;
    HDRV* node = http_find_headline(msg, "Connection");
    // Compares only the first ten characters, so "keep-alive, Upgrade" counts too. Without the
    // header the result is 0, whatever the HTTP version.
    msg->keep_alive = node != nullptr && node->value_string != nullptr &&
                              strncasecmp(node->value_string, "keep-alive", 10) == 0
                          ? 1
                          : 0;
    return 1;
}

int http_is_text_ctt(int ctt_type)
{
    // Depends on CTT_SDP to CTT_XML being consecutive numbers that are all text; a new type placed
    // between them would be treated as text.
    return (ctt_type >= CTT_SDP && ctt_type <= CTT_XML) || ctt_type == CTT_JSON ? 1 : 0;
}

namespace {

// Start line and header lines; start-line length + hdr_len, or -1.
int parse_head(char* buf, int len, HTTPMSG* msg)
{
    // Set before any early return, so a failed parse never shows the kind of a previous message.
    // The result of http_headl_parse is ignored below because kind tells the same.
    msg->kind = HTTP_KIND_NONE;
    if (buf == nullptr || len <= 0)
        return -1;
    int consumed = 0;
    int more = 0;
    if (!GetSipLine(buf, len, &consumed, &more) || consumed <= 0)
        return -1;
    http_headl_parse(buf, static_cast<int>(strlen(buf)), msg);
    if (msg->kind == HTTP_KIND_NONE)
        return -1;
    // Starts right after the start line. Input that ends there fails too, since http_line_parse
    // returns -1 for a length of 0.
    int hdr = http_line_parse(buf + consumed, len - consumed, ':', &msg->headers);
    if (hdr <= 0)
        return -1;
    msg->hdr_len = hdr;
    http_ctt_parse(msg);
    if (msg->framing_err)
        return -1;
    return consumed + hdr;
}

} // namespace

int http_msg_parse(char* buf, int len, HTTPMSG* msg)
{
    if (msg == nullptr)
        return -1;
    int head = parse_head(buf, len, msg);
    if (head < 0)
        return -1;
    if (msg->ctt_type != CTT_NULL && msg->ctt_len > 0) {
        // The whole body must already be in buf; a caller that reads it in pieces uses
        // http_msg_parse_part1 and http_msg_parse_part2 instead.
        if (msg->ctt_len > len - head) {
            log_ios_print(LL_ERROR, "%s, body cut short [%d] < ctx len[%d]!!!\r\n", "http_msg_parse", len - head,
                          msg->ctt_len);
            return -1;
        }
        HDRV* node = hdrv_buf_get_idle();
        if (node == nullptr) {
            log_ios_print(LL_ERROR, "%s, hdrv_buf_get_idle return NULL!!!\r\n", "http_msg_parse");
            return -1;
        }
        node->header[0] = '\0';
        // The body is not copied, so buf must stay in place while the message is used. The empty
        // name set above marks the node as body, not header.
        node->value_string = buf + head;
        pps_ctx_ul_add(&msg->contents, node);
        if (http_is_text_ctt(msg->ctt_type)) {
            // A NUL inside a text body only produces a log line; the message is still accepted
            // with its full ctt_len.
            int text_len = static_cast<int>(strnlen(buf + head, static_cast<size_t>(msg->ctt_len)));
            if (text_len != msg->ctt_len)
                log_ios_print(LL_ERROR, "%s, text len[%d] != ctx len[%d]!!!\r\n", "http_msg_parse", text_len,
                              msg->ctt_len);
        }
    }
    // For a chunked message ctt_len is 0 here, so the result covers the head alone and no body
    // node is attached.
    return head + msg->ctt_len;
}

int http_msg_parse_part1(char* buf, int len, HTTPMSG* msg)
{
    if (msg == nullptr)
        return -1;
    int head = parse_head(buf, len, msg);
    if (head < 0)
        return -1;
    // Fills keep_alive, which http_msg_parse does not do; its callers must call http_cnt_parse
    // themselves if they need it.
    http_cnt_parse(msg);
    return head;
}

int http_msg_parse_part2(char* body, int len, HTTPMSG* msg)
{
    if (body == nullptr || msg == nullptr || len < 0)
        return -1;
    HDRV* node = hdrv_buf_get_idle();
    if (node == nullptr) {
        log_ios_print(LL_ERROR, "%s, hdrv_buf_get_idle return NULL!!!\r\n", "http_msg_parse_part2");
        return -1;
    }
    node->header[0] = '\0';
    node->value_string = body;
    pps_ctx_ul_add(&msg->contents, node);
    if (!http_is_text_ctt(msg->ctt_type))
        return len;
    // For text types body must have len + 1 readable bytes with a NUL at body[len]. An earlier NUL
    // shortens the result: 5 bytes holding "abc", a NUL and one more byte return 3.
    int text_len = static_cast<int>(strnlen(body, static_cast<size_t>(len) + 1));
    if (text_len != len)
        log_ios_print(LL_ERROR, "%s, text len[%d] != ctx len[%d]!!!\r\n", "http_msg_parse_part2", text_len, len);
    return text_len;
}

// --- Look-up -------------------------------------------------------------------

HDRV* hdrv_ctx_find(PPSN_CTX* list, const char* name, HDRV* after)
{
    if (list == nullptr || name == nullptr)
        return nullptr;
    // With after given, nodes are skipped up to and including it, so passing each result back in
    // walks through repeated headers. If after is not in the list the result is null.
    bool searching = after == nullptr;
    HDRV* found = nullptr;
    for (HDRV* node = static_cast<HDRV*>(pps_lookup_start(list)); node != nullptr;
         node = static_cast<HDRV*>(pps_lookup_next(list, node))) {
        if (!searching) {
            searching = node == after;
            continue;
        }
        if (strcasecmp(node->header, name) == 0) {
            found = node;
            break;
        }
    }
    pps_lookup_end(list);
    return found;
}

HDRV* http_find_headline(HTTPMSG* msg, const char* name)
{
    if (msg == nullptr || name == nullptr)
        return nullptr;
    return hdrv_ctx_find(&msg->headers, name, nullptr);
}

HDRV* http_find_headline_next(HTTPMSG* msg, const char* name, HDRV* node)
{
    if (msg == nullptr || name == nullptr || node == nullptr)
        return nullptr;
    return hdrv_ctx_find(&msg->headers, name, node);
}

char* http_get_headline(HTTPMSG* msg, const char* name)
{
    HDRV* node = http_find_headline(msg, name);
    // The text lies in the parsed buffer and belongs to the message, so the caller must not free
    // it or keep it after the message is released.
    return node != nullptr ? node->value_string : nullptr;
}

HDRV* http_find_ctt_headline(HTTPMSG* msg, const char* name)
{
    if (msg == nullptr || name == nullptr)
        return nullptr;
    return hdrv_ctx_find(&msg->contents, name, nullptr);
}

char* http_get_ctt(HTTPMSG* msg)
{
    if (msg == nullptr)
        return nullptr;
    // The list holds at most one body node, so the first is the body; an empty list gives null.
    HDRV* node = static_cast<HDRV*>(pps_lookup_start(&msg->contents));
    pps_lookup_end(&msg->contents);
    return node != nullptr ? node->value_string : nullptr;
}

int http_get_headline_uri(HTTPMSG* msg, char* dst, int size)
{
    if (msg == nullptr || msg->start_rest == nullptr || dst == nullptr || size < 1)
        return 0;
    const char* p = msg->start_rest;
    int n = 0;
    while (p[n] != '\0' && p[n] != ' ' && p[n] != '\t' && p[n] != '\r' && p[n] != '\n')
        n++;
    // The target is never cut: "/a/b" needs a size of at least 5, and with 4 the result is 0 and
    // dst is unchanged.
    if (n >= size)
        return 0;
    memcpy(dst, p, static_cast<size_t>(n));
    dst[n] = '\0';
    return 1;
}

int http_get_auth_digest_info(HTTPMSG* msg, http_digest_auth_info* out)
{
    if (msg == nullptr || out == nullptr)
        return 0;
    char* params = nullptr;
    int params_len = 0;
    if (!http_digest_scheme_params(http_get_headline(msg, "Authorization"), &params, &params_len))
        return 0;

    // These five are required. They are read straight into out, so after a 0 some fields may
    // already have been overwritten. The password is not touched, as the header does not carry it.
    if (!GetNameValuePair(params, params_len, "username", out->username, sizeof(out->username)) ||
        !GetNameValuePair(params, params_len, "realm", out->realm, sizeof(out->realm)) ||
        !GetNameValuePair(params, params_len, "nonce", out->nonce, sizeof(out->nonce)) ||
        !GetNameValuePair(params, params_len, "uri", out->uri, sizeof(out->uri)) ||
        !GetNameValuePair(params, params_len, "response", out->response, sizeof(out->response)))
        return 0;
    if (!GetNameValuePair(params, params_len, "algorithm", out->algorithm, sizeof(out->algorithm)))
        out->algorithm[0] = '\0';
    if (GetNameValuePair(params, params_len, "qop", out->qop, sizeof(out->qop))) {
        if (!GetNameValuePair(params, params_len, "cnonce", out->cnonce, sizeof(out->cnonce)))
            out->cnonce[0] = '\0';
        if (!GetNameValuePair(params, params_len, "nc", out->nc_text, sizeof(out->nc_text)))
            out->nc_text[0] = '\0';
        // nc is hexadecimal text: "0000001a" becomes 26. strtoul stops quietly at a wrong
        // character, so all_hex decides whether the text is accepted.
        out->nc = static_cast<int>(strtoul(out->nc_text, nullptr, 16));
        return all_hex(out->nc_text) ? 1 : 0;
    }
    // Without qop the fields that go with it are cleared, so no values from an earlier request
    // remain in out.
    out->qop[0] = '\0';
    out->cnonce[0] = '\0';
    out->nc_text[0] = '\0';
    out->nc = 0;
    return 1;
}

// --- Building and logging ------------------------------------------------------

int hdrv_add_tx_line_v(PPSN_CTX* list, char* data, int32_t* data_used, int data_space, const char* name,
                       const char* fmt, va_list args)
{
    if (list == nullptr || data == nullptr || data_used == nullptr || name == nullptr || fmt == nullptr)
        return 0;
    // With data_space 1600 and 1590 bytes used, 10 remain: the text is cut to 9 characters plus
    // NUL, the count reaches 1600, and the next call fails for lack of room.
    int space = data_space - *data_used;
    if (space < 1) {
        log_ios_print(LL_ERROR, "%s, no room left for [%.31s]\r\n", "hdrv_add_tx_line_v", name);
        return 0;
    }
    // Taken before formatting, so when no node is left neither data nor *data_used has changed.
    HDRV* node = hdrv_buf_get_idle();
    if (node == nullptr) {
        log_ios_print(LL_ERROR, "%s, hdrv_buf_get_idle return NULL!!!\r\n", "hdrv_add_tx_line_v");
        return 0;
    }
    char* value = data + *data_used;
    // The return value is the length the uncut text would have had, so it serves only to detect
    // failure; the count below uses strlen of what was really stored.
    int r = vsnprintf(value, static_cast<size_t>(space), fmt, args);
    if (r < 0) {
        log_ios_print(LL_ERROR, "%s, vsnprintf return %d !!!\r\n", "hdrv_add_tx_line_v", r);
        value[0] = '\0';
        hdrv_buf_free(node);
        return 0;
    }
    snprintf(node->header, sizeof(node->header), "%.31s", name);
    node->value_string = value;
    *data_used += static_cast<int>(strlen(value)) + 1;
    pps_ctx_ul_add(list, node);
    return 1;
}

void http_add_tx_line(HTTPMSG* msg, const char* name, const char* fmt, ...)
{
    if (msg == nullptr)
        return;
    va_list args;
    va_start(args, fmt);
    // msg_data must have at least HTTP_TX_LINE_SPACE bytes. The result is dropped, so a line that
    // did not fit is missing from the message and shows only in the log.
    hdrv_add_tx_line_v(&msg->headers, msg->msg_data, &msg->msg_data_used, HTTP_TX_LINE_SPACE, name, fmt, args);
    va_end(args);
}

char* http_head_for_log(const char* head, int len, char* dst, int size)
{
    if (dst == nullptr || size < 1)
        return dst;
    dst[0] = '\0';
    if (head == nullptr || len <= 0)
        return dst;
    static const char* const secret_headers[] = {"Authorization", "Proxy-Authorization"};
    int in = 0;
    int out = 0;
    // Handles one line per pass, bounded by len as well as by a NUL, so head need not be
    // terminated. One byte of dst is kept for the final NUL.
    while (in < len && head[in] != '\0' && out < size - 1) {
        int end = in;
        while (end < len && head[end] != '\0' && head[end] != '\n')
            end++;
        int line_end = end < len && head[end] == '\n' ? end + 1 : end; // keep the line end
        const char* secret = nullptr;
        for (const char* name : secret_headers) {
            size_t n = strlen(name);
            // The length test keeps head[in + n] inside the line, and the colon must follow the
            // name directly, so a header that merely begins with "Authorization" is copied
            // unchanged.
            if (static_cast<size_t>(end - in) > n && strncasecmp(head + in, name, n) == 0 && head[in + n] == ':')
                secret = name;
        }
        int written;
        if (secret != nullptr) {
            // The original line end is put back after the mask, so "Authorization: Digest x\r\n"
            // becomes "Authorization: ***\r\n" and the next header still starts on its own line.
            const char* eol = line_end > 0 && head[line_end - 1] == '\n'
                                  ? (line_end >= 2 && head[line_end - 2] == '\r' ? "\r\n" : "\n")
                                  : "";
            written = snprintf(dst + out, static_cast<size_t>(size - out), "%s: ***%s", secret, eol);
        } else {
            written = snprintf(dst + out, static_cast<size_t>(size - out), "%.*s", line_end - in, head + in);
        }
        if (written < 0)
            break;
        out += written;
        // snprintf reports the uncut length, so out could pass the end of dst after a cut line.
        // Limiting it to size - 1 ends the loop and keeps the final NUL in range.
        if (out > size - 1)
            out = size - 1;
        in = line_end;
    }
    dst[out] = '\0';
    return dst;
}
