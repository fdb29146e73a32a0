// ONVIF value utilities (URLs per RFC 3986, IPv6 zones per RFC 6874).
#include "onvif/model/onvif_util.h"

#include "base/net_addr.h"
#include "base/sys_log.h"

#include <openssl/rand.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Splits service addresses into host, port and path, unescapes URIs, and turns floats, uuids,
// times and time zones into text. The list parser cuts out one entry at a time, lets the
// single-URL parser fill the caller's buffers and then judges the host, so those buffers may hold
// an entry that was passed over. The only state kept between calls is two static buffers, lent to
// uuid and date callers that bring none; the next such call overwrites them.
char g_uuid_buf[100];
char g_date_buf[100];

} // namespace

int onvif_parse_xaddr_(const char* url, char* host, int hostsize, char* path, int pathsize,
    int* port, int* https)
{
    static const char kFunc[] = "onvif_parse_xaddr_";
    if (url == nullptr || host == nullptr || path == nullptr || port == nullptr || https == nullptr
        || hostsize < 1 || pathsize < 1)
        return 0;
    // The texts and the port get their defaults before the URL is examined, so a refused URL
    // leaves no older host behind. https is written only once a scheme is recognised, so callers
    // should initialise it.
    host[0] = '\0';
    path[0] = '\0';
    *port = 80;
    if (strlen(url) < 8)
        return 0;
    // Control characters (CR, LF, tab...) are refused: the parts go into requests.
    for (const char* c = url; *c != '\0'; c++) {
        if ((unsigned char)*c < 0x20 || *c == 0x7f) {
            log_ios_print(LL_ERROR, "%s, control character in address\r\n", kFunc);
            return 0;
        }
    }

    const char* p;
    if (strncasecmp(url, "https://", 8) == 0) {
        *https = 1;
        *port = 443;
        p = url + 8;
    } else if (strncasecmp(url, "http://", 7) == 0) {
        *https = 0;
        p = url + 7;
    } else {
        return 0;
    }

    // Every character read, brackets included, counts against the host size.
    int read = 0, stored = 0;
    // Stopping at hostsize - 1 characters leaves room for the NUL: with hostsize 10, "[fe80::1]"
    // just fits, its nine characters being counted though only seven are stored.
    auto take = [&](char c, bool keep) {
        if (++read >= hostsize) {
            log_ios_print(LL_ERROR, "%s, URL is too long\r\n", kFunc);
            host[0] = '\0';
            return false;
        }
        if (keep)
            host[stored++] = c;
        return true;
    };
    if (*p == '[') {
        if (!take('[', false))
            return 0;
        p++;
        while (*p != ']') {
            if (*p == '\0') {
                host[0] = '\0';
                return 0;
            }
            if (!take(*p++, true))
                return 0;
        }
        if (!take(']', false))
            return 0;
        p++;
        host[stored] = '\0';
        decode_ipv6_uri_scope(host);
    } else {
        while (*p != '\0' && *p != '/' && *p != ':') {
            if (!take(*p++, true))
                return 0;
        }
        host[stored] = '\0';
    }

    if (*p == ':') {
        p++;
        if (!isdigit((unsigned char)*p)) {
            log_ios_print(LL_ERROR, "%s, No port number follows ':'\r\n", kFunc);
            host[0] = '\0';
            return 0;
        }
        long value = 0;
        while (isdigit((unsigned char)*p)) {
            // The value stops growing once it passes 65535, so it cannot overflow, yet every digit
            // is consumed and p ends where the path starts. "99999999999" stops at 99999 and is
            // refused below.
            if (value <= 65535)
                value = value * 10 + (*p - '0');
            p++;
        }
        if (value < 1 || value > 65535) {
            log_ios_print(LL_ERROR, "%s, Bad port number\r\n", kFunc);
            host[0] = '\0';
            return 0;
        }
        *port = int(value);
    }

    snprintf(path, size_t(pathsize), "%s", p);
    return host[0] != '\0' ? 1 : 0;
}

int onvif_parse_xaddr(const char* xaddrs, char* host, int hostsize, char* path, int pathsize,
    int* port, int* https)
{
    if (xaddrs == nullptr)
        return 0;
    // Any XML white space separates entries: a line break must never stay inside
    // an address (it would end up in the request line).
    static const char kSeparators[] = " \t\r\n";
    const char* p = xaddrs;
    for (;;) {
        const size_t len = strcspn(p, kSeparators);
        if (p[len] == '\0')
            return onvif_parse_xaddr_(p, host, hostsize, path, pathsize, port, https);
        char one[256];
        const size_t kept = len > sizeof(one) - 1 ? sizeof(one) - 1 : len;
        memcpy(one, p, kept);
        one[kept] = '\0';
        if (onvif_parse_xaddr_(one, host, hostsize, path, pathsize, port, https)
            && is_ip_address(host) && strncmp(host, "169.254.", 8) != 0)
            return 1;
        p += len;
        p += strspn(p, kSeparators);
    }
}

int onvif_parse_xaddr_rec(const char* xaddrs, onvif_XAddr* xaddr)
{
    if (xaddr == nullptr)
        return 0;
    // Seeded from the record because the parser can return before writing them; the write-back
    // then keeps the old values.
    int port = xaddr->port, https = xaddr->https;
    int ok = onvif_parse_xaddr(xaddrs, xaddr->host, sizeof(xaddr->host), xaddr->path,
        sizeof(xaddr->path), &port, &https);
    xaddr->port = port;
    xaddr->https = https;
    return ok;
}

int onvif_parse_uri(const char* src, char* dst, int size)
{
    if (src == nullptr || dst == nullptr)
        return -1;
    size_t len = strlen(src);
    if (len < 8 || size <= 0 || len >= size_t(size))
        return -1;
    if (dst != src)
        memmove(dst, src, len + 1);
    char* p = dst;
    while ((p = strstr(p, "&amp;")) != nullptr) {
        memmove(p + 1, p + 5, strlen(p + 5) + 1);
        // Steps past the "&" just kept, so "&amp;amp;" becomes "&amp;" and is not unescaped a
        // second time.
        p++;
    }
    return 0;
}

char* onvif_format_float_num(float value, int n, char* buf, int size)
{
    if (buf == nullptr || size <= 0)
        return buf;
    if (n < 0)
        n = 0;
    if (n > 9)
        n = 9;
    // NaN and the infinities are written as zero, since casting them to an integer is undefined.
    if (!std::isfinite(value))
        value = 0.0f;
    bool negative = value < 0.0f;
    float magnitude = std::fabs(value);
    long long whole = (long long)magnitude;
    float fraction = magnitude - float(whole);
    long long scale = 1;
    for (int i = 0; i < n; i++)
        scale *= 10;
    // Adding 0.5 before the cast rounds the magnitude to the nearest digit. With 1.96 and n 1, 9.6
    // + 0.5 is cut to 10, which reaches the scale of 10: whole becomes 2, digits 0, and the text
    // is "2.0".
    long long digits = (long long)(fraction * float(scale) + 0.5f);
    if (digits >= scale) { // rounds up to a whole unit
        whole++;
        digits -= scale;
    }
    if (n == 0)
        snprintf(buf, size_t(size), "%s%lld", negative ? "-" : "", whole);
    else
        snprintf(buf, size_t(size), "%s%lld.%0*lld", negative ? "-" : "", whole, n, digits);
    return buf;
}

char* onvif_uuid_create(char* buf, int size)
{
    if (buf == nullptr || size == 0) {
        buf = g_uuid_buf;
        size = sizeof(g_uuid_buf);
    }
    unsigned char rnd[16] = {};
    RAND_bytes(rnd, sizeof(rnd));
    unsigned g[8];
    // Each pair of random bytes forms one 16-bit group; the remainder changes only ffff, which
    // becomes 0000.
    for (int i = 0; i < 8; i++)
        g[i] = ((unsigned(rnd[2 * i]) << 8) | rnd[2 * i + 1]) % 0xffff; // never ffff
    snprintf(buf, size_t(size), "%04x%04x-%04x-%04x-%04x-%04x%04x%04x", g[0], g[1], g[2], g[3],
        g[4], g[5], g[6], g[7]);
    return buf;
}

char* onvif_get_time_str_s(char* buf, int size, time_t t, int offset)
{
    if (buf == nullptr || size <= 0)
        return buf;
    buf[0] = '\0';
    // The offset moves the time itself while the text still ends in "Z": t 0 with offset 3600
    // gives "1970-01-01T01:00:00Z".
    time_t when = t + offset;
    struct tm tm;
    if (gmtime_r(&when, &tm) == nullptr)
        return buf;
    snprintf(buf, size_t(size), "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1,
        tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

char* onvif_get_time_str(char* buf, int size, int offset)
{
    return onvif_get_time_str_s(buf, size, time(nullptr), offset);
}

char* onvif_format_datetime_str(time_t t, int utc, const char* fmt, char* buf, int size)
{
    if (buf == nullptr || size == 0) {
        buf = g_date_buf;
        size = sizeof(g_date_buf);
        memset(g_date_buf, 0, sizeof(g_date_buf));
    }
    if (size < 0 || fmt == nullptr)
        return buf;
    struct tm tm;
    if ((utc == 1 ? gmtime_r(&t, &tm) : localtime_r(&t, &tm)) == nullptr)
        return buf;
    // strftime returns 0 when the text does not fit and leaves the buffer's content unspecified,
    // so it is emptied.
    if (strftime(buf, size_t(size), fmt, &tm) == 0)
        buf[0] = '\0';
    return buf;
}

time_t onvif_timegm(struct tm* tm)
{
    if (tm == nullptr)
        return -1;
    return timegm(tm);
}

int onvif_time_t_to_datetime(time_t t, onvif_DateTime* out)
{
    struct tm tm;
    if (out == nullptr || gmtime_r(&t, &tm) == nullptr)
        return 0;
    out->Date.Year = tm.tm_year + 1900;
    out->Date.Month = tm.tm_mon + 1;
    out->Date.Day = tm.tm_mday;
    out->Time.Hour = tm.tm_hour;
    out->Time.Minute = tm.tm_min;
    out->Time.Second = tm.tm_sec;
    return 1;
}

time_t onvif_datetime_to_time_t(const onvif_DateTime* dt)
{
    if (dt == nullptr)
        return -1;
    struct tm tm = {};
    tm.tm_year = dt->Date.Year - 1900;
    tm.tm_mon = dt->Date.Month - 1;
    tm.tm_mday = dt->Date.Day;
    tm.tm_hour = dt->Time.Hour;
    tm.tm_min = dt->Time.Minute;
    tm.tm_sec = dt->Time.Second;
    // A negative value makes mktime work out daylight saving for the date; 0 would claim standard
    // time and shift summer times. As mktime reads local time, this reverses
    // onvif_time_t_to_datetime only on a host running on UTC.
    tm.tm_isdst = -1;
    return mktime(&tm);
}

int onvif_get_timezone(char* buf, int size, char* dst)
{
    if (buf == nullptr || size <= 0)
        return 0;
    buf[0] = '\0';
    time_t now = time(nullptr);
    struct tm local, utc;
    if (localtime_r(&now, &local) == nullptr || gmtime_r(&now, &utc) == nullptr)
        return 0;
    int hours = local.tm_hour - utc.tm_hour;
    int minutes = local.tm_min - utc.tm_min;
    // Compare the two broken-down times as whole values (day wrap included).
    struct tm l = local, u = utc;
    // Copies are used because timegm may rewrite its argument, and local.tm_isdst is still needed
    // below.
    l.tm_isdst = 0;
    u.tm_isdst = 0;
    bool behind = timegm(&l) < timegm(&u);
    if (!behind) {
        if (minutes < 0) {
            minutes += 60;
            hours -= 1;
        }
        // One hour ahead of UTC at 23:30 UTC, the local clock shows 00:30: 0 - 23 is -23, and
        // adding 24 gives 1.
        if (hours < 0) // the day wrapped
            hours += 24;
    } else {
        // Five hours behind at 02:00 UTC, the local clock shows 21:00: 21 - 2 is 19, and taking
        // off 24 gives -5.
        if (hours > 0)
            hours -= 24;
        if (minutes < 0)
            minutes += 60;
    }
    // The text carries the standard offset, so a zone two hours ahead in summer is written as 1,
    // with *dst set to 1.
    if (local.tm_isdst > 0)
        hours -= 1;
    if (dst != nullptr)
        *dst = local.tm_isdst > 0 ? 1 : 0;
    int n;
    // A POSIX zone offset is what must be added to local time to reach UTC, hence the reversed
    // sign of the last number.
    if (hours > 0)
        n = snprintf(buf, size_t(size), "&lt;UTC+%02d:%02d&gt;%d", hours, minutes, -hours);
    else
        n = snprintf(buf, size_t(size), "&lt;UTC%02d:%02d&gt;%d", hours, minutes, -hours);
    // snprintf returns the full length even when it cuts the text, so the result is limited to
    // what was stored.
    return n < 0 ? 0 : (n >= size ? size - 1 : n);
}

int onvif_is_valid_hostname(const char* s)
{
    if (s == nullptr)
        return 0;
    for (; *s; s++) {
        // Looks at single characters only, not at labels or their lengths. The cast is needed
        // because isalnum is undefined for negative char values.
        if (!isalnum((unsigned char)*s) && *s != '.' && *s != '-')
            return 0;
    }
    return 1;
}

int onvif_is_valid_timezone(const char* s)
{
    if (s == nullptr)
        return 0;
    for (; *s; s++) {
        if (isdigit((unsigned char)*s))
            return 1;
    }
    return 0;
}
