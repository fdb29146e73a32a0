// RTSP 1.0 message records, receive parser and line builders (RFC 2326 sections
// 4 and 6-7). Header lines are read by the kit's HTTP line parser, which has the
// same shape.
#include "media/rtsp/rtsp_msg.h"

#include "base/http_msg.h"
#include "base/sys_log.h"
#include "base/word_analyse.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

namespace {

// The one record pool. Creating and freeing it take the mutex below, but the functions that take,
// return or count records read this pointer without it, so the pool has to be set up before other
// threads use it and freed after they stop.
PPSN_CTX* msg_buf_fl = nullptr;
std::mutex msg_buf_init_mutex;

struct MethodName {
    const char* name;
    uint32_t code;
};

// Serves two look-ups: method_code turns a whole name into its code, and rtsp_is_rtsp_msg compares
// the names with the head of a receive buffer. A method added here is known to both.
const MethodName rtsp_req_mtvs[] = {
    {"DESCRIBE", RTSP_MT_DESCRIBE},   {"ANNOUNCE", RTSP_MT_ANNOUNCE},
    {"OPTIONS", RTSP_MT_OPTIONS},     {"PAUSE", RTSP_MT_PAUSE},
    {"PLAY", RTSP_MT_PLAY},           {"RECORD", RTSP_MT_RECORD},
    {"REDIRECT", RTSP_MT_REDIRECT},   {"SETUP", RTSP_MT_SETUP},
    {"SET_PARAMETER", RTSP_MT_SET_PARAMETER}, {"GET_PARAMETER", RTSP_MT_GET_PARAMETER},
    {"TEARDOWN", RTSP_MT_TEARDOWN},
};

// Compares the whole name in any case: "play" gives RTSP_MT_PLAY, "PLAYX" gives RTSP_MT_NULL.
uint32_t method_code(const char* name)
{
    for (const MethodName& m : rtsp_req_mtvs) {
        if (strcasecmp(m.name, name) == 0)
            return m.code;
    }
    return RTSP_MT_NULL;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// First line: a request line or a status line. 1, or 0 with the kind left -1.
int parse_first_line(char* line, int len, hrtsp_msg_content* msg)
{
    char word[32];
    int next = 0;
    GetLineWord(line, 0, len, word, sizeof(word), &next, WORD_TYPE_STRING);
    size_t word_len = strlen(word);
    // At most 30 characters and the NUL go into first_word, which has 32 bytes.
    if (word_len == 0 || word_len > 30)
        return 0;
    memcpy(msg->first_word, word, word_len + 1);
    while (next < len && is_blank(line[next]))
        next++;
    // Points into the caller's line and is no copy, so it lives only as long as that text. For
    // "RTSP/1.0 200 OK" it is "200 OK".
    msg->first_rest = line + next;

    if (strcasecmp(word, "RTSP/1.0") == 0) {
        char status[10];
        int after = next;
        GetLineWord(line, next, len, status, sizeof(status), &after, WORD_TYPE_NUM);
        // kind is set only after this test, so a status line without a number leaves it at
        // RTSP_KIND_NONE.
        if (status[0] == '\0')
            return 0;
        msg->kind = RTSP_KIND_RESPONSE;
        msg->code = static_cast<uint32_t>(strtoul(status, nullptr, 10));
    } else {
        msg->kind = RTSP_KIND_REQUEST;
        // An unknown method is still a request; its code is RTSP_MT_NULL and its name stays in
        // first_word.
        msg->code = method_code(word);
    }
    return 1;
}

// Content-Length (-1 when any is malformed or two disagree) and Content-Type.
void parse_content_headers(hrtsp_msg_content* msg)
{
    // Tells a first Content-Length from a repeated one, since ctt_len is 0 before either. Two
    // lines of 10 are accepted; 10 and then 12 give -1.
    bool have_length = false;
    for (HDRV* node = static_cast<HDRV*>(pps_lookup_start(&msg->hdr_ctx)); node != nullptr;
         node = static_cast<HDRV*>(pps_lookup_next(&msg->hdr_ctx, node))) {
        const char* value = node->value_string != nullptr ? node->value_string : "";
        if (strcasecmp(node->header, "Content-Length") == 0) {
            int length = 0;
            if (!http_parse_content_length(value, &length) || (have_length && length != msg->ctt_len)) {
                log_ios_print(LL_ERROR, "%s, bad Content-Length [%.32s]\r\n", "rtsp_msg_parse", value);
                msg->ctt_len = -1;
                // Leaves the loop so that a later line cannot replace the -1. A return here would
                // skip pps_lookup_end, which closes the walk begun by pps_lookup_start.
                break;
            }
            msg->ctt_len = length;
            have_length = true;
        } else if (strcasecmp(node->header, "Content-Type") == 0) {
            char word[64];
            int next = 0;
            GetLineWord(value, 0, static_cast<int>(strlen(value)), word, sizeof(word), &next, WORD_TYPE_STRING);
            // The last Content-Type counts: a later line of another type sets this back to 0.
            msg->ctt_type = strcasecmp(word, "application/sdp") == 0 ? RTSP_CTT_SDP : 0;
        }
    }
    pps_lookup_end(&msg->hdr_ctx);
}

int add_line_v(hrtsp_msg_content* msg, PPSN_CTX* list, const char* name, const char* fmt, va_list args)
{
    // The record inside an RtspStreamMessage has no msg_buf, so the builders leave received
    // messages alone.
    if (msg == nullptr || msg->msg_buf == nullptr)
        return 0;
    // Header and body lines share one buffer and one fill count, so each line shortens the space
    // left for the next, whichever list it joins.
    return hdrv_add_tx_line_v(list, msg->msg_buf, &msg->buf_used, RTSP_TX_TEXT_SPACE, name, fmt, args);
}

} // namespace

// --- Record pool -----------------------------------------------------------

int rtsp_parse_buf_init(int n)
{
    std::lock_guard<std::mutex> lock(msg_buf_init_mutex);
    // Tested before n, so a later call succeeds whatever n it passes and the pool keeps its first
    // size.
    if (msg_buf_fl != nullptr)
        return 1;
    if (n < 1)
        return 0;
    msg_buf_fl = pps_ctx_fl_init(static_cast<unsigned long>(n), sizeof(hrtsp_msg_content), 1);
    if (msg_buf_fl == nullptr)
        log_ios_print(LL_ERROR, "%s, pps_ctx_fl_init failed\r\n", "rtsp_parse_buf_init");
    return msg_buf_fl != nullptr ? 1 : 0;
}

int rtsp_msg_buf_init(int n)
{
    return rtsp_parse_buf_init(n);
}

void rtsp_parse_buf_deinit()
{
    std::lock_guard<std::mutex> lock(msg_buf_init_mutex);
    if (msg_buf_fl != nullptr)
        msg_buf_fl = pps_fl_free(msg_buf_fl);
}

void rtsp_msg_buf_deinit()
{
    rtsp_parse_buf_deinit();
}

hrtsp_msg_content* rtsp_get_msg_buf()
{
    auto* msg = msg_buf_fl != nullptr ? static_cast<hrtsp_msg_content*>(pps_fl_pop(msg_buf_fl)) : nullptr;
    if (msg == nullptr)
        return nullptr;
    memset(msg, 0, sizeof(*msg));
    // Needed after the memset because 0 is RTSP_KIND_REQUEST.
    msg->kind = RTSP_KIND_NONE;
    msg->msg_buf = net_buf_get_idle();
    if (msg->msg_buf == nullptr) {
        log_ios_print(LL_ERROR, "%s, net_buf_get_idle return NULL!!!\r\n", "rtsp_get_msg_buf");
        // Without a buffer the record goes straight back, else the pool would lose one record at
        // each such failure.
        pps_fl_push(msg_buf_fl, msg);
        return nullptr;
    }
    msg->msg_buf[0] = '\0';
    // The lists are set up after the memset, which would otherwise wipe their state.
    hdrv_ctx_ul_init(&msg->hdr_ctx);
    hdrv_ctx_ul_init(&msg->sdp_ctx);
    return msg;
}

void rtsp_free_msg(hrtsp_msg_content* msg)
{
    if (msg == nullptr)
        return;
    // The lines go first because their values lie in msg_buf, and the record goes last because it
    // holds the lists and the buffer pointer. Only records from rtsp_get_msg_buf belong here; the
    // one inside an RtspStreamMessage is no pool unit.
    hdrv_ctx_free(&msg->hdr_ctx);
    hdrv_ctx_free(&msg->sdp_ctx);
    net_buf_free(msg->msg_buf);
    msg->msg_buf = nullptr;
    rtsp_free_msg_buf(msg);
}

void rtsp_free_msg_buf(hrtsp_msg_content* msg)
{
    if (msg != nullptr && msg_buf_fl != nullptr)
        pps_fl_push(msg_buf_fl, msg);
}

uint32_t rtsp_idle_msg_buf_num()
{
    return msg_buf_fl != nullptr ? msg_buf_fl->unit_num : 0;
}

// --- Receiving -----------------------------------------------------------

int rtsp_is_rtsp_msg(const char* buf)
{
    if (buf == nullptr)
        return 0;
    for (const MethodName& m : rtsp_req_mtvs) {
        // Tests the beginning only, so "PLAYING" passes too and the real check is left to parse.
        // The longest name has 13 characters, so buf needs a NUL or at least that many bytes.
        if (strncmp(buf, m.name, strlen(m.name)) == 0)
            return 1;
    }
    return strncmp(buf, "RTSP/1.0", 8) == 0 ? 1 : 0;
}

int rtsp_pkt_find_end(const char* buf, int len)
{
    if (buf == nullptr)
        return 0;
    // i + 3 < len keeps all four bytes inside the data. In "A", CR LF CR LF (5 bytes) the match is
    // at i = 1 and gives 5.
    for (int i = 0; i + 3 < len; i++) {
        if (buf[i] == '\0' || buf[i + 1] == '\0' || buf[i + 2] == '\0')
            return 0;
        if (buf[i] == '\r' && buf[i + 1] == '\n' && buf[i + 2] == '\r' && buf[i + 3] == '\n')
            return i + 4;
    }
    return 0;
}

RtspStreamMessage::RtspStreamMessage()
{
    memset(&msg, 0, sizeof(msg));
    msg.kind = RTSP_KIND_NONE;
    hdrv_ctx_ul_init(&msg.hdr_ctx);
    hdrv_ctx_ul_init(&msg.sdp_ctx);
    text_[0] = '\0';
}

RtspStreamMessage::~RtspStreamMessage()
{
    clear();
}

void RtspStreamMessage::clear()
{
    // Gives the nodes back to the shared pool. The destructor and the start of each parse both
    // come through here, so no lines are left behind by a message that was abandoned or read
    // again.
    hdrv_ctx_free(&msg.hdr_ctx);
    hdrv_ctx_free(&msg.sdp_ctx);
    msg.kind = RTSP_KIND_NONE;
    msg.code = 0;
    msg.first_word[0] = '\0';
    msg.first_rest = nullptr;
    msg.hdr_len = 0;
    msg.body_parsed = 0;
    msg.ctt_type = 0;
    msg.ctt_len = 0;
}

int RtspStreamMessage::parse(const char* data, int len)
{
    // A parse that asked for more bytes before must not keep its lines.
    clear();
    // The limit is on the bytes offered, not on the message found in them, so a caller holding
    // more than RTSP_RX_MSG_MAX bytes must pass no more than that.
    if (data == nullptr || len > RTSP_RX_MSG_MAX)
        return -1;
    if (len < 4)
        return 0;

    int head_len = rtsp_pkt_find_end(data, len);
    // A full window without the empty line can never become a valid message, so waiting for more
    // bytes would not end.
    if (head_len == 0)
        return len < RTSP_RX_MSG_MAX ? 0 : -1;

    // The parsers write into the text they read, so they work on a copy. data stays as received
    // and can be parsed again when more bytes arrive. text_ has 4 bytes to spare, which leaves
    // room for the NUL at full size.
    memcpy(text_, data, static_cast<size_t>(head_len));
    text_[head_len] = '\0';
    int line_len = 0;
    int more = 0;
    if (!GetSipLine(text_, head_len, &line_len, &more) || line_len <= 0)
        return -1;
    if (!parse_first_line(text_, static_cast<int>(strlen(text_)), &msg))
        return -1;
    int lines = line_len < head_len ? http_line_parse(text_ + line_len, head_len - line_len, ':', &msg.hdr_ctx) : 0;
    // The header parser must use up the rest of the head exactly. With a head of 60 bytes and a
    // first line of 17, line end included, it has to report 43.
    if (lines < 0 || line_len + lines != head_len)
        return -1;
    msg.hdr_len = head_len;

    parse_content_headers(&msg);
    int body_len = msg.ctt_len;
    // Head and body share text_: a head of 400 bytes leaves 15984 for the body. The -1 of a bad
    // Content-Length ends here as well.
    if (body_len < 0 || body_len > RTSP_RX_MSG_MAX - head_len)
        return -1;
    if (len - head_len < body_len)
        return 0;

    char* body = text_ + head_len;
    memcpy(body, data + head_len, static_cast<size_t>(body_len));
    body[body_len] = '\0';
    // ctt_type is 0 both for another type and for no Content-Type at all. Only in the second case
    // may a body beginning with "v=" pass as SDP; a body of another type is not parsed but still
    // counts in the result.
    bool has_type = hdrv_ctx_find(&msg.hdr_ctx, "Content-Type", nullptr) != nullptr;
    if (body_len > 0 && (msg.ctt_type == RTSP_CTT_SDP || (!has_type && strncmp(body, "v=", 2) == 0))) {
        int parsed = http_line_parse(body, body_len, '=', &msg.sdp_ctx);
        if (parsed < 0) {
            // Read again as "name: value" lines, from the bytes as received.
            hdrv_ctx_free(&msg.sdp_ctx);
            // The first attempt may have changed the text, so the second needs fresh bytes.
            memcpy(body, data + head_len, static_cast<size_t>(body_len));
            parsed = http_line_parse(body, body_len, ':', &msg.sdp_ctx);
            if (parsed < 0)
                return -1;
        }
        msg.body_parsed = parsed;
    }
    return head_len + body_len;
}

// --- Building ------------------------------------------------------------

int rtsp_add_tx_msg_fline(hrtsp_msg_content* msg, const char* name, const char* fmt, ...)
{
    if (msg == nullptr || msg->msg_buf == nullptr || name == nullptr || fmt == nullptr)
        return 0;
    // The name is cut to 31 characters, and the code below is looked up from the stored form.
    snprintf(msg->first_word, sizeof(msg->first_word), "%s", name);
    msg->code = method_code(msg->first_word);
    msg->kind = RTSP_KIND_REQUEST;
    int space = RTSP_TX_TEXT_SPACE - msg->buf_used;
    if (space < 1)
        return 0;
    char* text = msg->msg_buf + msg->buf_used;
    va_list args;
    va_start(args, fmt);
    int r = vsnprintf(text, static_cast<size_t>(space), fmt, args);
    va_end(args);
    if (r < 0) {
        log_ios_print(LL_ERROR, "%s, vsnprintf return %d !!!\r\n", "rtsp_add_tx_msg_fline", r);
        text[0] = '\0';
        return 0;
    }
    // vsnprintf returns the length it wanted, not what it wrote. With 10 bytes of space and a text
    // of 25 characters r is 25, but 9 are stored, so the length is measured and buf_used grows by
    // 10.
    int n = static_cast<int>(strlen(text));
    msg->first_rest = text;
    msg->buf_used += n + 1;
    return n;
}

void rtsp_add_tx_msg_line(hrtsp_msg_content* msg, const char* name, const char* fmt, ...)
{
    // Tested here because the address of the list is taken from msg before add_line_v can look at
    // it.
    if (msg == nullptr)
        return;
    va_list args;
    va_start(args, fmt);
    add_line_v(msg, &msg->hdr_ctx, name, fmt, args);
    va_end(args);
}

void rtsp_add_tx_msg_sdp_line(hrtsp_msg_content* msg, const char* name, const char* fmt, ...)
{
    if (msg == nullptr)
        return;
    va_list args;
    va_start(args, fmt);
    add_line_v(msg, &msg->sdp_ctx, name, fmt, args);
    va_end(args);
}

void rtsp_copy_msg_line(hrtsp_msg_content* from, hrtsp_msg_content* to, const char* name)
{
    if (from == nullptr || name == nullptr)
        return;
    HDRV* node = hdrv_ctx_find(&from->hdr_ctx, name, nullptr);
    // The value is formatted into the buffer of the target, so it outlives the source message.
    // Passing it through "%s" keeps a '%' in received text from acting as a format.
    if (node != nullptr && node->value_string != nullptr)
        rtsp_add_tx_msg_line(to, node->header, "%s", node->value_string);
}
