// WS-Security UsernameToken headers (OASIS WSS UsernameToken Profile 1.0) and the
// WS-Addressing headers of the event operations.
#include "onvif/core/onvif_wsse.h"

#include "base/base64.h"
#include "base/sha1.h"
#include "onvif/core/xml_text_writer.h"
#include "onvif/model/onvif_util.h"

#include <openssl/rand.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Stands in until a hook is installed. It leaves timeType at 0, which makes onvif_get_created_time
// fall back to the host clock.
int fail_clock_reread(ONVIF_DEVICE*) { return 0; }

onvif_clock_reread_fn g_clock_reread = fail_clock_reread;
// Atomic so that two threads building tokens at once never share a counter value.
std::atomic<int> g_nonce_counter{0x1000};

const char kPasswordType[] =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
const char kNonceEncoding[] =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0#Base64Binary";

// Appends to a fixed buffer; what does not fit is cut, the text stays terminated.
struct Writer {
    char* buf;
    int size;
    int len = 0;

    void add(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        // len stays at or below size - 1. Once the buffer is full, later calls add nothing.
        if (buf == nullptr || size <= 0 || len >= size - 1)
            return;
        va_list ap;
        va_start(ap, fmt);
        int n = vsnprintf(buf + len, size_t(size - len), fmt, ap);
        va_end(ap);
        if (n < 0)
            return;
        // vsnprintf returns the length it wanted, not what it wrote. With size 10 and len 6, a
        // text of 7 does not fit the 4 bytes left, so len becomes 9, the place of the NUL.
        len = (n >= size - len) ? size - 1 : len + n;
    }
};

// The text values of one token. They belong together: the digest is valid only with this very
// nonce and creation time.
struct Token {
    char created[64];
    char nonce[100];
    char digest[100];
};

// The creation time comes first because fetching it may run the clock re-read, which changes the
// device record. The same string then goes into both the digest and the header.
void make_token(ONVIF_DEVICE* device, Token* t)
{
    onvif_get_created_time(device, t->created, sizeof(t->created));
    char nonce[20];
    int len = onvif_calc_nonce(nonce);
    base64_encode(reinterpret_cast<const unsigned char*>(nonce), uint32_t(len), t->nonce,
        sizeof(t->nonce));
    unsigned char sha[20];
    // Hashes the raw nonce, not its base64 form; the receiver decodes the nonce before it computes
    // its own digest.
    onvif_calc_digest(t->created, nonce, len, device->password, sha);
    base64_encode(sha, sizeof(sha), t->digest, sizeof(t->digest));
}

// Only the user name is escaped. The digest and nonce are base64 and the time is digits and
// punctuation, so they hold nothing that XML reserves.
void write_security(Writer& w, const ONVIF_DEVICE* device, const Token& t)
{
    // "&quot;" is the longest escape: six characters for each one of the name.
    char username[sizeof(device->username) * 6];
    xml_own_text_escape(username, sizeof(username), device->username);
    w.add("<wsse:Security><wsse:UsernameToken><wsse:Username>%s</wsse:Username>"
          "<wsse:Password Type=\"%s\">%s</wsse:Password>"
          "<wsse:Nonce EncodingType=\"%s\">%s</wsse:Nonce>"
          "<wsu:Created>%s</wsu:Created></wsse:UsernameToken></wsse:Security>",
        username, kPasswordType, t.digest, kNonceEncoding, t.nonce, t.created);
}

// A device set to WS-Security but without a user name gets no token, since there is no one to name
// in it.
bool with_token(const ONVIF_DEVICE* device)
{
    return device->wsSecurity != 0 && device->username[0] != '\0';
}

// Takes the date from dt but the time from the arguments, which the caller has already carried
// into range. Returns the length actually stored, also when the text was cut.
int write_datetime(const onvif_DateTime& dt, int hour, int minute, int second, char* buf, int size)
{
    int n = snprintf(buf, size_t(size), "%04d-%02d-%02dT%02d:%02d:%02dZ", dt.Date.Year,
        dt.Date.Month, dt.Date.Day, hour, minute, second);
    return n < 0 ? 0 : (n >= size ? size - 1 : n);
}

int write_host_utc(time_t now, char* buf, int size)
{
    onvif_format_datetime_str(now, 1, "%Y-%m-%dT%H:%M:%SZ", buf, size);
    return int(strlen(buf));
}

} // namespace

// Null brings back the default, so the pointer can be called without a check.
void onvif_set_clock_reread_hook(onvif_clock_reread_fn fn)
{
    g_clock_reread = fn ? fn : fail_clock_reread;
}

// Joins six hex digits of time, the counter and six random digits: 16 characters while the counter
// has four digits. buf must hold 20 bytes. The counter keeps nonces of the same second apart.
int onvif_calc_nonce(char* buf)
{
    unsigned char rnd[3] = {0, 0, 0};
    RAND_bytes(rnd, sizeof(rnd));
    // Packs the bytes high to low: 0x12, 0x34, 0x56 give 0x123456, which prints as exactly six
    // digits.
    unsigned rnd24 = (unsigned(rnd[0]) << 16) | (unsigned(rnd[1]) << 8) | rnd[2];
    unsigned now24 = unsigned(time(nullptr)) & 0xffffff;
    int n = snprintf(buf, 20, "%06x%04x%06x", now24, unsigned(g_nonce_counter.fetch_add(1)), rnd24);
    return n < 0 ? 0 : (n >= 20 ? 19 : n);
}

// The order nonce, creation time, password is fixed by the UsernameToken profile. The device
// repeats this hash, so another order or a differently formatted time makes it refuse the token.
void onvif_calc_digest(const char* created, const char* nonce, int length, const char* password,
    unsigned char* out)
{
    sha1_context ctx;
    sha1_starts(&ctx);
    sha1_update(&ctx, reinterpret_cast<const unsigned char*>(nonce), uint32_t(length));
    sha1_update(&ctx, reinterpret_cast<const unsigned char*>(created), uint32_t(strlen(created)));
    sha1_update(&ctx, reinterpret_cast<const unsigned char*>(password), uint32_t(strlen(password)));
    sha1_finish(&ctx, out);
}

int onvif_get_created_time(ONVIF_DEVICE* device, char* buf, int size)
{
    if (buf == nullptr || size <= 0)
        return 0;
    buf[0] = '\0';
    time_t now = time(nullptr);
    // Only timeType 2 marks a usable camera clock reading. Without one the host's UTC time is
    // used.
    if (device == nullptr || device->timeType != 2)
        return write_host_utc(now, buf, size);

    // A host clock set back since the read must not produce negative fields.
    long long elapsed = now > device->fetchTime ? (long long)(now - device->fetchTime) : 0;
    // Each division carries into the next field. A reading of 10:59:50 with 75 s elapsed gives 125
    // seconds, 61 minutes and hour 11, written as 11:01:05.
    long long seconds = device->devTime.Time.Second + elapsed;
    long long minutes = device->devTime.Time.Minute + seconds / 60;
    long long hour = device->devTime.Time.Hour + minutes / 60;
    if (hour < 24)
        return write_datetime(device->devTime, int(hour), int(minutes % 60), int(seconds % 60), buf, size);

    // Midnight on the camera: read its clock again rather than advance the date.
    // The re-read's own request takes its Created time from the host clock and goes
    // without a token; the token setting is restored afterwards.
    uint8_t ws = device->wsSecurity;
    // Also prevents recursion: a header built during the re-read comes back here, finds timeType 0
    // and returns the host time at once.
    device->timeType = 0;
    device->wsSecurity = 0;
    g_clock_reread(device);
    device->wsSecurity = ws;
    // The hook's return value is not used; success shows in timeType being 2 again. The reading is
    // fresh, so no elapsed time is added.
    if (device->timeType == 2) {
        const onvif_Time& t = device->devTime.Time;
        return write_datetime(device->devTime, t.Hour, t.Minute, t.Second, buf, size);
    }
    // A failed re-read leaves the camera clock unknown: the host clock is the
    // better guess than the stale reading.
    return write_host_utc(now, buf, size);
}

int build_onvif_req_header(char* buf, int size, ONVIF_DEVICE* device, const char* to, int action)
{
    if (buf == nullptr || size <= 0 || device == nullptr)
        return 0;
    buf[0] = '\0';
    // The first clock query goes without a header, since no camera time is known yet for a token.
    // Setting fetchTime makes later queries take the normal path below.
    if (action == kOnvifActionGetSystemDateAndTime && device->fetchTime == 0) {
        device->fetchTime = time(nullptr);
        return 0;
    }
    Writer w{buf, size};
    // Without a token and without an address the text stays empty and the length is 0, so no
    // header element appears at all.
    if (!with_token(device)) {
        if (to != nullptr)
            w.add("<s:Header><wsa:To>%s</wsa:To></s:Header>", to);
        return w.len;
    }
    Token t;
    make_token(device, &t);
    w.add("<s:Header>");
    if (to != nullptr)
        w.add("<wsa:To>%s</wsa:To>", to);
    write_security(w, device, t);
    w.add("</s:Header>");
    return w.len;
}

int build_onvif_req_header_ex(char* buf, int size, ONVIF_DEVICE* device, const char* to,
    const char* action, const char* params)
{
    if (buf == nullptr || size <= 0 || device == nullptr)
        return 0;
    buf[0] = '\0';
    bool token = with_token(device);
    // Returns an empty header even when action or params were given; they are written only along
    // with a token or an address.
    if (!token && to == nullptr)
        return 0;
    Token t;
    // t stays unset without a token, so the same flag guards its use further down.
    if (token)
        make_token(device, &t);
    char uuid[100];
    onvif_uuid_create(uuid, sizeof(uuid));
    Writer w{buf, size};
    w.add("<s:Header>");
    w.add("<wsa:Action>%s</wsa:Action>", action ? action : "");
    w.add("<wsa:MessageID>urn:uuid:%s</wsa:MessageID>", uuid);
    w.add("<wsa:ReplyTo><wsa:Address>http://www.w3.org/2005/08/addressing/anonymous</wsa:Address>"
          "</wsa:ReplyTo>");
    if (to != nullptr)
        w.add("<wsa:To>%s</wsa:To>", to);
    // Goes in as raw XML, so the caller must pass complete, already escaped elements.
    if (params != nullptr && params[0] != '\0')
        w.add("%s", params);
    if (token)
        write_security(w, device, t);
    w.add("</s:Header>");
    return w.len;
}
