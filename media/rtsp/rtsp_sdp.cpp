// SDP look-ups of a received RTSP message (RFC 8866 media descriptions, RFC 2326
// appendix C attributes: control, range, type:broadcast).
#include "media/rtsp/rtsp_sdp.h"

#include "base/sys_log.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Answers questions about the SDP body of a received message by walking its list of lines, each
// holding a type in header and its text in value_string. Lines before the first "m" line belong to
// the session; an "m" line opens a section that runs to the next one. The look-ups for formats,
// raw lines and control locate their section through rtsp_find_mdesc_point and walk on from there,
// while range and broadcast stop at the first "m" line. No state is kept between calls.
HDRV* first_line(hrtsp_msg_content* msg)
{
    return static_cast<HDRV*>(pps_get_head_node(&msg->sdp_ctx));
}

HDRV* next_line(hrtsp_msg_content* msg, HDRV* node)
{
    return static_cast<HDRV*>(pps_get_next_node(&msg->sdp_ctx, node));
}

// A line without a value never matches, so callers may use value_string after this test without a
// null check of their own.
bool is_type(const HDRV* node, const char* type)
{
    return strcmp(node->header, type) == 0 && node->value_string != nullptr;
}

// 1 when the "m" value's first word equals media, in any case.
bool media_matches(const char* value, const char* media)
{
    // The length test keeps a mere prefix from matching: for "audio 5004 RTP/AVP 0" len is 5, so
    // the media "aud" fails before any characters are compared.
    size_t len = strcspn(value, " \t");
    return len == strlen(media) && strncasecmp(value, media, len) == 0;
}

// 1 when the section after the "m" node holds an "a" line beginning with attr.
bool section_has_attr(hrtsp_msg_content* msg, HDRV* m_node, const char* attr)
{
    // An attribute behind the next "m" line describes another section, so the walk must end there.
    for (HDRV* node = next_line(msg, m_node); node != nullptr && !is_type(node, "m"); node = next_line(msg, node)) {
        if (is_type(node, "a") && strncmp(node->value_string, attr, strlen(attr)) == 0)
            return true;
    }
    return false;
}

// Next blank-separated word of text at *pos into word; false when none or too long.
bool next_word(const char* text, size_t* pos, char* word, size_t size)
{
    size_t p = *pos;
    while (text[p] == ' ' || text[p] == '\t')
        p++;
    size_t len = strcspn(text + p, " \t");
    // On failure *pos and word stay as they were: an overlong word is refused whole rather than
    // cut.
    if (len == 0 || len >= size)
        return false;
    memcpy(word, text + p, len);
    word[len] = '\0';
    *pos = p + len;
    return true;
}

// SAVP kind of a transport word, or -1 when the profile is not one of RTP/AVP,
// RTP/AVPF, RTP/SAVP, RTP/SAVPF (each optionally followed by /TCP or /UDP).
int profile_kind(const char* transport)
{
    char profile[32];
    // The offset skips "RTP/", so the caller must have checked that prefix first. A profile cut to
    // 31 characters still matches none of the names below.
    snprintf(profile, sizeof(profile), "%s", transport + 4);
    size_t len = strlen(profile);
    // Example: "RTP/SAVP/TCP" leaves "SAVP/TCP", 8 characters; ending it at index 4 gives "SAVP",
    // kind 1. The suffix may be in any case, the profile name may not.
    if (len > 4 && (strcasecmp(profile + len - 4, "/TCP") == 0 || strcasecmp(profile + len - 4, "/UDP") == 0))
        profile[len - 4] = '\0';
    if (strcmp(profile, "AVP") == 0 || strcmp(profile, "AVPF") == 0)
        return 0;
    if (strcmp(profile, "SAVP") == 0)
        return 1;
    if (strcmp(profile, "SAVPF") == 0)
        return 2;
    return -1;
}

// One npt value in milliseconds: decimal seconds, not negative, within int range.
bool npt_ms(const char* text, size_t len, int* ms)
{
    char value[32];
    // text may be a slice of a longer string with no terminator at len, so blanks are trimmed by
    // moving the pointer and shrinking len. A slice of nothing but blanks reaches len 0 and is
    // refused.
    while (len > 0 && (*text == ' ' || *text == '\t')) {
        text++;
        len--;
    }
    while (len > 0 && (text[len - 1] == ' ' || text[len - 1] == '\t'))
        len--;
    if (len == 0 || len >= sizeof(value))
        return false;
    memcpy(value, text, len);
    value[len] = '\0';
    // strtod alone would also accept signs, exponents, hex, "inf" and "nan". Allowing just digits
    // and dots leaves plain decimals, so "now" and clock forms such as "0:10:00" fail here.
    for (size_t i = 0; i < len; i++) {
        if (!isdigit(static_cast<unsigned char>(value[i])) && value[i] != '.')
            return false;
    }
    char* end = nullptr;
    double seconds = strtod(value, &end);
    // The end test catches what the digit test lets through, such as "1.2.3", where strtod stops
    // at the second dot. The limit must be checked before the cast, because converting a double
    // outside int range is undefined.
    if (end == value || *end != '\0' || !std::isfinite(seconds) || seconds * 1000.0 > INT_MAX)
        return false;
    *ms = static_cast<int>(seconds * 1000.0);
    return true;
}

} // namespace

int rtsp_msg_with_sdp(hrtsp_msg_content* msg)
{
    return msg != nullptr && pps_node_count(&msg->sdp_ctx) > 0 ? 1 : 0;
}

HDRV* rtsp_find_mdesc_point(hrtsp_msg_content* msg, HDRV* start, const char* media, const char* attr)
{
    if (msg == nullptr || media == nullptr)
        return nullptr;
    // start itself is tested too, so a caller looking for the next match must pass the node after
    // the one it already has.
    for (HDRV* node = start != nullptr ? start : first_line(msg); node != nullptr; node = next_line(msg, node)) {
        if (!is_type(node, "m") || !media_matches(node->value_string, media))
            continue;
        if (attr == nullptr || section_has_attr(msg, node, attr))
            return node;
    }
    return nullptr;
}

int rtsp_get_remote_cap(hrtsp_msg_content* msg, const char* media, int* count, uint8_t* types, uint16_t* port,
                        const char* attr, int* savp)
{
    // Cleared before the look-up so that a missing section leaves no old values behind. port is
    // not cleared: it is written on success only.
    if (count != nullptr)
        *count = 0;
    if (savp != nullptr)
        *savp = 0;
    HDRV* m_node = rtsp_find_mdesc_point(msg, nullptr, media, attr);
    if (m_node == nullptr || count == nullptr || types == nullptr)
        return 0;

    const char* value = m_node->value_string;
    size_t pos = 0;
    char word[64];
    char port_word[16];
    char transport[32];
    if (!next_word(value, &pos, word, sizeof(word)) || !next_word(value, &pos, port_word, sizeof(port_word)) ||
        !next_word(value, &pos, transport, sizeof(transport)))
        return 0;
    if (strncmp(transport, "RTP/", 4) != 0) {
        log_ios_print(LL_ERROR, "%s, unsupport type %s\r\n", "rtsp_get_remote_cap", transport);
        return 0;
    }
    int kind = profile_kind(transport);
    if (kind < 0) {
        log_ios_print(LL_ERROR, "%s: Unsupported SDP media profile\r\n", "rtsp_get_remote_cap");
        return 0;
    }
    if (savp != nullptr)
        *savp = kind;

    // *count is both the running total and the write index, so types needs room for RTSP_CAP_NUM
    // entries; formats beyond that are ignored.
    while (*count < RTSP_CAP_NUM && next_word(value, &pos, word, sizeof(word))) {
        char* end = nullptr;
        long type = strtol(word, &end, 10);
        // The first bad word ends the list but keeps the formats before it: "0 8 x 97" gives 0 and
        // 8. The leading digit test refuses "-1" and "+8", which strtol would accept.
        if (!isdigit(static_cast<unsigned char>(word[0])) || *end != '\0' || type > 127)
            break;
        types[(*count)++] = static_cast<uint8_t>(type);
    }
    if (*count == 0)
        return 0;
    // A port outside 0 to 65535 is stored as 0 and the call still succeeds.
    if (port != nullptr) {
        long number = strtol(port_word, nullptr, 10); // "5000/2" gives the first port
        *port = number >= 0 && number <= 65535 ? static_cast<uint16_t>(number) : 0;
    }
    return 1;
}

int rtsp_get_remote_cap_desc(hrtsp_msg_content* msg, const char* media, char (*slots)[RTSP_CAP_DESC_LEN],
                             const char* attr)
{
    HDRV* m_node = rtsp_find_mdesc_point(msg, nullptr, media, attr);
    if (m_node == nullptr || slots == nullptr)
        return 0;
    int copied = 0;
    // Slots past the last copied line keep their old content and the number copied is not
    // returned, so a caller that reads them all has to clear them first.
    for (HDRV* node = next_line(msg, m_node); node != nullptr && copied < RTSP_CAP_NUM && !is_type(node, "m");
         node = next_line(msg, node)) {
        snprintf(slots[copied], RTSP_CAP_DESC_LEN, "%s=%s", node->header,
                 node->value_string != nullptr ? node->value_string : "");
        copied++;
    }
    return copied > 0 ? 1 : 0;
}

int rtsp_find_sdp_control(hrtsp_msg_content* msg, char* dst, const char* media, int size, const char* attr)
{
    HDRV* m_node = rtsp_find_mdesc_point(msg, nullptr, media, attr);
    if (m_node == nullptr || dst == nullptr || size < 1)
        return 0;
    // Starting behind the "m" line leaves out a session-level control: a section without one of
    // its own returns 0 and dst stays unchanged.
    for (HDRV* node = next_line(msg, m_node); node != nullptr && !is_type(node, "m"); node = next_line(msg, node)) {
        if (!is_type(node, "a") || strncmp(node->value_string, "control:", 8) != 0)
            continue;
        const char* p = node->value_string + 8;
        while (*p == ' ' || *p == '\t')
            p++;
        snprintf(dst, static_cast<size_t>(size), "%s", p);
        return 1;
    }
    return 0;
}

int rtsp_get_sdp_range(hrtsp_msg_content* msg, int* start_ms, int* end_ms)
{
    if (start_ms != nullptr)
        *start_ms = 0;
    if (end_ms != nullptr)
        *end_ms = 0;
    if (msg == nullptr)
        return 0;
    for (HDRV* node = first_line(msg); node != nullptr && !is_type(node, "m"); node = next_line(msg, node)) {
        if (!is_type(node, "a") || strncmp(node->value_string, "range:", 6) != 0)
            continue;
        const char* p = node->value_string + 6;
        while (*p == ' ' || *p == '\t')
            p++;
        // The first range line decides. One in another unit, such as "clock=", ends the search
        // with 0 instead of trying later lines.
        if (strncmp(p, "npt", 3) != 0)
            return 0;
        p += 3;
        while (*p == ' ' || *p == '\t')
            p++;
        if (*p != '=')
            return 0;
        p++;
        // The first '-' splits start from end: "0-12.5" gives 0 and 12500, "5-" gives 5000 and 0.
        // A range without a start, such as "-20", is refused because npt_ms rejects empty text.
        const char* dash = strchr(p, '-');
        if (dash == nullptr)
            return 0;
        int start = 0;
        int end = 0;
        if (!npt_ms(p, static_cast<size_t>(dash - p), &start))
            return 0;
        const char* end_text = dash + 1;
        size_t end_len = strlen(end_text);
        if (end_len >= 32)
            return 0;
        if (strspn(end_text, " \t") != end_len && !npt_ms(end_text, end_len, &end))
            return 0;
        // Stored only after both halves were read, so a malformed end does not leave a start
        // behind.
        if (start_ms != nullptr)
            *start_ms = start;
        if (end_ms != nullptr)
            *end_ms = end;
        return 1;
    }
    return 0;
}

int rtsp_is_support_mcast(hrtsp_msg_content* msg)
{
    if (msg == nullptr)
        return 0;
    for (HDRV* node = first_line(msg); node != nullptr && !is_type(node, "m"); node = next_line(msg, node)) {
        if (is_type(node, "a") && strstr(node->value_string, "type:broadcast") != nullptr)
            return 1;
    }
    return 0;
}
