// Header look-ups of received RTSP messages (RFC 2326 sections 12.17, 12.33,
// 12.37, 12.39; Digest challenges as RFC 7616).
#include "media/rtsp/rtsp_hdr.h"

#include "base/http_cln_auth.h"
#include "base/http_digest.h"
#include "base/http_msg.h"
#include "base/sys_log.h"
#include "base/text_convert.h"
#include "base/word_analyse.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// The result points into the message and lives only as long as it does. A null message gives
// nullptr, through rtsp_find_headline.
const char* header_value(hrtsp_msg_content* msg, const char* name)
{
    HDRV* node = rtsp_find_headline(msg, name);
    return node != nullptr ? node->value_string : nullptr;
}

// A decimal number of at most max_digits digits at p, no larger than max_value.
// Returns the characters read (0 when there is no such number).
int read_number(const char* p, int max_digits, unsigned long max_value, unsigned long* value)
{
    int n = 0;
    unsigned long v = 0;
    while (p[n] >= '0' && p[n] <= '9') {
        // Too many digits refuse the number instead of cutting it: with a limit of 5, "123456"
        // gives 0 and not 12345.
        if (n == max_digits)
            return 0;
        v = v * 10 + static_cast<unsigned long>(p[n] - '0');
        n++;
    }
    // On failure *value is left untouched, so the caller must look at the return value first.
    if (n == 0 || v > max_value)
        return 0;
    *value = v;
    return n;
}

// The value of one Transport parameter, cut at 63 characters; 1 when present.
int transport_param(hrtsp_msg_content* msg, const char* name, char* value, int size)
{
    // An answer without a Transport header counts as one without the parameter.
    const char* transport = header_value(msg, "Transport");
    if (transport == nullptr)
        return 0;
    return GetNameValuePair(transport, static_cast<int>(strlen(transport)), name, value, size);
}

// The first number of a Transport parameter ("5000-5001" gives 5000).
int transport_first_number(hrtsp_msg_content* msg, const char* name, unsigned long max_value, uint16_t* out)
{
    char value[64];
    unsigned long number = 0;
    if (!transport_param(msg, name, value, sizeof(value)))
        return 0;
    const char* p = value;
    while (*p == ' ' || *p == '\t')
        p++;
    // Text behind the digits is ignored, which is how a range gives its first port. A number above
    // max_value, such as 70000 for a port, leaves *out unchanged.
    if (read_number(p, 5, max_value, &number) == 0)
        return 0;
    *out = static_cast<uint16_t>(number);
    return 1;
}

// Position of url's own entry in an RTP-Info value: the URL followed by the end
// of its text (';', ',', '?', a blank or the end), so that ".../track1" does not
// match ".../track10".
const char* find_url_entry(const char* value, const char* url, size_t url_len)
{
    const char* p = value;
    while ((p = strstr(p, url)) != nullptr) {
        char after = p[url_len];
        if (after == '\0' || after == ';' || after == ',' || after == '?' || after == ' ' || after == '\t')
            return p + url_len;
        // Moves on by one character only, so a rejected match, such as the one inside "track10",
        // does not hide a later one.
        p++;
    }
    return nullptr;
}

int rtptime_of(const char* value, const char* url)
{
    if (url == nullptr || url[0] == '\0')
        return -1;
    // The query is left out of the comparison, as servers may drop it from RTP-Info: "track1?a=b"
    // is looked up as "track1". The search is by substring, so a relative control also matches the
    // end of a full URL.
    size_t url_len = strcspn(url, "?");
    char wanted[512];
    if (url_len >= sizeof(wanted))
        return -1;
    memcpy(wanted, url, url_len);
    wanted[url_len] = '\0';
    const char* entry = find_url_entry(value, wanted, url_len);
    if (entry == nullptr)
        return -1;
    const char* rtptime = strstr(entry, "rtptime=");
    // A comma ends the stream's entry. In "url=track1;seq=5,url=track2;rtptime=100" the time
    // belongs to track2, so a query for track1 gives -1.
    const char* comma = strchr(entry, ',');
    if (rtptime == nullptr || (comma != nullptr && comma < rtptime))
        return -1;
    unsigned long number = 0;
    // 8 is the length of "rtptime=", and ten digits are enough for the largest 32-bit value,
    // 4294967295.
    if (read_number(rtptime + 8, 10, 0xFFFFFFFFul, &number) == 0)
        return -1;
    // Times above 2147483647 come back negative, 3000000000 as -1294967296; a cast to uint32_t
    // restores them.
    return static_cast<int>(static_cast<uint32_t>(number));
}

} // namespace

HDRV* rtsp_find_headline(hrtsp_msg_content* msg, const char* name)
{
    return msg != nullptr ? hdrv_ctx_find(&msg->hdr_ctx, name, nullptr) : nullptr;
}

HDRV* rtsp_find_headline_next(hrtsp_msg_content* msg, const char* name, HDRV* node)
{
    // Without a node to continue from, the search ends here instead of starting over at the first
    // header.
    if (msg == nullptr || node == nullptr)
        return nullptr;
    return hdrv_ctx_find(&msg->hdr_ctx, name, node);
}

int rtsp_get_headline_string(hrtsp_msg_content* msg, const char* name, char* dst, int size)
{
    const char* value = header_value(msg, name);
    if (value == nullptr || dst == nullptr || size < 1)
        return 0;
    int len = static_cast<int>(strlen(value));
    // A value that does not fit is refused whole and dst stays as it was; len == size fails too,
    // as the terminator needs a byte.
    if (len >= size) {
        log_ios_print(LL_ERROR, "%s, %s, value_string(%s) len(%d) > size(%d)\r\n", "rtsp_get_headline_string", name,
                      value, len, size);
        return 0;
    }
    memcpy(dst, value, static_cast<size_t>(len) + 1);
    return 1;
}

int rtsp_is_line_exist(hrtsp_msg_content* msg, const char* name, const char* word)
{
    const char* value = header_value(msg, name);
    if (value == nullptr || word == nullptr)
        return 0;
    // Both texts are lowered in local copies, so the message keeps its spelling. A value of 256
    // characters or more is reported as not containing the word.
    char text[256];
    char wanted[256];
    if (strlen(value) >= sizeof(text) || strlen(word) >= sizeof(wanted))
        return 0;
    strcpy(text, value);
    strcpy(wanted, word);
    return strstr(lowercase(text), lowercase(wanted)) != nullptr ? 1 : 0;
}

int rtsp_get_msg_cseq(hrtsp_msg_content* msg, char* dst, int size)
{
    const char* value = header_value(msg, "CSeq");
    if (value == nullptr || dst == nullptr || size < 1)
        return 0;
    char word[16];
    int next = 0;
    // The number is handed on as text; rtsp_play_res converts it to compare it with the CSeq of
    // the last PLAY.
    GetLineWord(value, 0, static_cast<int>(strlen(value)), word, sizeof(word), &next, WORD_TYPE_NUM);
    if (word[0] == '\0')
        return 0;
    snprintf(dst, static_cast<size_t>(size), "%s", word);
    return 1;
}

int rtsp_get_session_info(hrtsp_msg_content* msg, char* dst, int size, uint32_t* timeout)
{
    const char* value = header_value(msg, "Session");
    if (value == nullptr || dst == nullptr || size < 1)
        return 0;
    // The id ends at the first semicolon: "12345678;timeout=30" gives "12345678" and a timeout of
    // 30.
    snprintf(dst, static_cast<size_t>(size), "%.*s", static_cast<int>(strcspn(value, ";")), value);
    if (timeout != nullptr) {
        const char* p = strcasestr(value, "timeout=");
        // Without a timeout parameter *timeout keeps its earlier value.
        if (p != nullptr) {
            // A zero, negative or unreadable number becomes 60, the RTSP default, and 1 to 9
            // become 10, so keep-alives are not sent in a rush.
            long seconds = strtol(p + 8, nullptr, 10);
            if (seconds <= 0)
                seconds = 60;
            else if (seconds < 10)
                seconds = 10;
            else if (seconds > 86400)
                seconds = 86400; // a day: keeps the keep-alive arithmetic far from wrapping
            *timeout = static_cast<uint32_t>(seconds);
        }
    }
    return 1;
}

int rtsp_get_cbase_info(hrtsp_msg_content* msg, char* dst, int size)
{
    // Without the header dst is left alone, which lets callers pass the current URL directly and
    // keep it.
    const char* value = header_value(msg, "Content-Base");
    if (value == nullptr || dst == nullptr || size < 1)
        return 0;
    snprintf(dst, static_cast<size_t>(size), "%s", value);
    return 1;
}

int rtsp_get_rtp_info(hrtsp_msg_content* msg, const char* url1, int* rtptime1, const char* url2, int* rtptime2)
{
    // Both results are reset first, so no value of an earlier answer survives when the header is
    // missing.
    if (rtptime1 != nullptr)
        *rtptime1 = -1;
    if (rtptime2 != nullptr)
        *rtptime2 = -1;
    const char* value = header_value(msg, "RTP-Info");
    if (value == nullptr)
        return 0;
    if (rtptime1 != nullptr)
        *rtptime1 = rtptime_of(value, url1);
    if (rtptime2 != nullptr)
        *rtptime2 = rtptime_of(value, url2);
    // Says only that the header was there; a stream not listed in it still has -1.
    return 1;
}

int rtsp_get_tcp_transport_info(hrtsp_msg_content* msg, uint16_t* channel)
{
    // For "interleaved=4-5" this yields 4, the RTP id. The limit is 255 because the id is a single
    // byte in the interleaved frame.
    return channel != nullptr ? transport_first_number(msg, "interleaved", 255, channel) : 0;
}

int rtsp_get_backchannel_tcp_transport(hrtsp_msg_content* msg, uint16_t* channel)
{
    char value[64];
    if (channel == nullptr || !transport_param(msg, "interleaved", value, sizeof(value)))
        return 0;
    // The whole value must be well formed: "6" and "6-7" pass, while "6-", "6-6" and "6x" fail.
    // *channel is written only after every check.
    const char* p = value;
    unsigned long first = 0;
    int n = read_number(p, 3, 255, &first);
    if (n == 0)
        return 0;
    p += n;
    if (*p == '-') {
        unsigned long second = 0;
        n = read_number(p + 1, 3, 255, &second);
        // RTP and RTCP need different ids, or their packets could not be told apart.
        if (n == 0 || second == first)
            return 0;
        p += 1 + n;
    }
    while (*p == ' ' || *p == '\t')
        p++;
    if (*p != '\0')
        return 0;
    *channel = static_cast<uint16_t>(first);
    return 1;
}

int rtsp_get_udp_transport_info(hrtsp_msg_content* msg, uint16_t* client_port, uint16_t* server_port)
{
    uint16_t client = 0;
    uint16_t server = 0;
    // Each port is written only if it was found, and one of the two is enough for success, so a
    // caller's value may remain unchanged.
    int have_client = transport_first_number(msg, "client_port", 65535, &client);
    int have_server = transport_first_number(msg, "server_port", 65535, &server);
    if (have_client && client_port != nullptr)
        *client_port = client;
    if (have_server && server_port != nullptr)
        *server_port = server;
    return have_client || have_server ? 1 : 0;
}

int rtsp_get_mc_transport_info(hrtsp_msg_content* msg, char* dst, uint16_t* port)
{
    // The caller gives no size for dst, so dst must have room for the 32 bytes this copy can hold.
    char destination[32];
    uint16_t number = 0;
    int have_destination = transport_param(msg, "destination", destination, sizeof(destination));
    int have_port = transport_first_number(msg, "port", 65535, &number);
    if (have_destination && dst != nullptr)
        memcpy(dst, destination, strlen(destination) + 1);
    if (have_port && port != nullptr)
        *port = number;
    // Success may mean a port without an address; rtsp_get_transport_info checks the address
    // itself.
    return have_destination || have_port ? 1 : 0;
}

int rtsp_basic_offered(hrtsp_msg_content* msg)
{
    if (msg == nullptr)
        return 0;
    // A server may send one header line per scheme, so looking at the first alone could miss Basic
    // behind Digest.
    for (HDRV* line = rtsp_find_headline(msg, "WWW-Authenticate"); line != nullptr;
         line = rtsp_find_headline_next(msg, "WWW-Authenticate", line)) {
        if (http_is_basic_challenge(line->value_string))
            return 1;
    }
    return 0;
}

int rtsp_get_digest_info(hrtsp_msg_content* msg, http_digest_auth_info* auth)
{
    if (msg == nullptr || auth == nullptr)
        return 0;
    for (HDRV* line = rtsp_find_headline(msg, "WWW-Authenticate"); line != nullptr;
         line = rtsp_find_headline_next(msg, "WWW-Authenticate", line)) {
        // The first challenge that can be taken fills auth and ends the search; later lines are
        // not looked at.
        if (http_digest_take_challenge(line->value_string, auth))
            return 1;
    }
    return 0;
}
