// SDES inline keys (RFC 4568 section 9.1) and MIKEY key-mgmt values (RFC 4567
// section 3) of an SDP media section.
#include "media/srtp/srtp_sdp.h"

#include "base/base64.h"

#include <openssl/crypto.h>

#include <cstring>
#include <strings.h>

namespace {

// Reads key attributes in one left-to-right pass over a NUL-terminated string, checking each field
// before moving past it. Both readers measure the Base64 text first, refuse trailing characters
// other than blanks, and only then decode. The SDES reader returns the raw key bytes, while the
// MIKEY reader hands its decoded bytes to the message parser and wipes them.
constexpr int SDES_KEY_TEXT_MAX = 136;
constexpr int MIKEY_TEXT_MIN = 4;
constexpr int MIKEY_TEXT_MAX = 1024;
// 1024 Base64 characters decode to at most 1024 / 4 * 3 = 768 bytes, so this must grow together
// with MIKEY_TEXT_MAX.
constexpr int MIKEY_AREA = 768;

// CR and LF do not count as blanks, so a value still carrying its line ending is refused.
bool blank(char c) { return c == ' ' || c == '\t'; }

bool base64_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

const char* skip_blanks(const char* p)
{
    while (blank(*p))
        p++;
    return p;
}

bool only_blanks(const char* p) { return *skip_blanks(p) == '\0'; }

} // namespace

srtp_sdes_result srtp_read_sdes(const char* value, char* suite, int suite_size, uint8_t* key, int key_size,
                                int* key_len)
{
    *key_len = 0;
    if (suite_size > 0)
        suite[0] = '\0';
    const char* p = skip_blanks(value);
    const char* tag = p;
    while (*p >= '0' && *p <= '9')
        p++;
    // Takes 1 to 10 digits, and a blank must follow: "1 AES..." passes, "1AES..." does not.
    if (p == tag || p - tag > 10 || !blank(*p))
        return SRTP_SDES_BAD_FORMAT;
    p = skip_blanks(p);
    const char* name = p;
    while (*p != '\0' && !blank(*p))
        p++;
    int name_len = static_cast<int>(p - name);
    // The test against suite_size leaves room for the terminating NUL: 39 characters fit a 40-byte
    // buffer.
    if (name_len < 1 || name_len > 39 || name_len >= suite_size || !blank(*p))
        return SRTP_SDES_BAD_FORMAT;
    p = skip_blanks(p);
    if (strncmp(p, "inline:", 7) != 0)
        return SRTP_SDES_BAD_FORMAT;
    p += 7;
    const char* text = p;
    while (base64_letter(*p) || *p == '=')
        p++;
    int text_len = static_cast<int>(p - text);
    // A "|" before lifetime or MKI parameters stops the scan above, so such a value ends here as a
    // bad key.
    if (text_len < 1 || text_len > SDES_KEY_TEXT_MAX || !only_blanks(p))
        return SRTP_SDES_BAD_KEY;
    int n = base64_decode(text, static_cast<uint32_t>(text_len), key, static_cast<uint32_t>(key_size));
    if (n < 0)
        return SRTP_SDES_BAD_KEY;
    if (n == 0)
        return SRTP_SDES_NOT_DECODED;
    // Copied only after decoding succeeded, so on every failure suite stays empty.
    memcpy(suite, name, static_cast<size_t>(name_len));
    suite[name_len] = '\0';
    *key_len = n;
    return SRTP_SDES_OK;
}

bool srtp_read_mikey(const char* value, vextora::mikey::TrafficKey& key)
{
    memset(&key, 0, sizeof(key));
    const char* p = skip_blanks(value);
    if (strncasecmp(p, "mikey", 5) != 0 || !blank(p[5]))
        return false;
    p = skip_blanks(p + 5);
    const char* text = p;
    while (base64_letter(*p))
        p++;
    int pad = 0;
    while (*p == '=' && pad < 2) {
        p++;
        pad++;
    }
    int text_len = static_cast<int>(p - text);
    // The padding counts towards the multiple of 4. A third "=" is left unread and fails
    // only_blanks.
    if (text_len < MIKEY_TEXT_MIN || text_len > MIKEY_TEXT_MAX || text_len % 4 != 0 || !only_blanks(p))
        return false;
    unsigned char area[MIKEY_AREA];
    int n = base64_decode(text, static_cast<uint32_t>(text_len), area, sizeof(area));
    bool ok = n > 0 && vextora::mikey::parse(area, static_cast<size_t>(n), key);
    // Runs whether or not parsing succeeded, as the buffer may hold the master key. Unlike a plain
    // memset, OPENSSL_cleanse is not optimised away.
    OPENSSL_cleanse(area, sizeof(area));
    return ok;
}
