// URL text tools: percent encoding and decoding, and URL splitting.
#include "base/url_util.h"

#include "base/net_addr.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void copy_cut(char* dst, int dst_size, const char* src, size_t len)
{
    if (dst == nullptr || dst_size < 1)
        return;
    if (len > static_cast<size_t>(dst_size - 1))
        len = static_cast<size_t>(dst_size - 1);
    memcpy(dst, src, len);
    dst[len] = '\0';
}

// Percent-decodes src[0, len) into dst, cut to dst_size - 1 bytes.
void decode_cut(char* dst, int dst_size, const char* src, size_t len)
{
    if (dst == nullptr || dst_size < 1)
        return;
    int out = 0;
    for (size_t i = 0; i < len && out < dst_size - 1; i++) {
        char c = src[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%' && i + 2 < len) {
            int hi = hex_value(src[i + 1]);
            int lo = hex_value(src[i + 2]);
            if (hi >= 0 && lo >= 0) {
                c = static_cast<char>(hi << 4 | lo);
                i += 2;
            }
        }
        dst[out++] = c;
    }
    dst[out] = '\0';
}

// The decimal number at the start of [p, end), or -1 when there is none or it
// is no usable port.
int parse_port(const char* p, const char* end)
{
    int value = 0;
    int digits = 0;
    for (; p < end && *p >= '0' && *p <= '9'; p++) {
        value = value * 10 + (*p - '0');
        digits++;
        if (value > 65535)
            return -1;
    }
    return digits > 0 ? value : -1;
}

} // namespace

int url_encode(const char* source, int count, char* target, int size)
{
    static const char digits[] = "0123456789ABCDEF";
    if (source == nullptr || target == nullptr || count < 0 || size < 1)
        return 0;
    int out = 0;
    for (int i = 0; i < count; i++) {
        unsigned char c = static_cast<unsigned char>(source[i]);
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '*' || c == '-' || c == '.' || c == '_';
        int need = (plain || c == ' ') ? 1 : 3;
        if (out + need > size - 1) {
            target[0] = '\0';
            return 0;
        }
        if (plain) {
            target[out++] = static_cast<char>(c);
        } else if (c == ' ') {
            target[out++] = '+';
        } else {
            target[out++] = '%';
            target[out++] = digits[c >> 4];
            target[out++] = digits[c & 0x0F];
        }
    }
    target[out] = '\0';
    return out;
}

int url_decode(char* target, const char* source, int count)
{
    if (target == nullptr)
        return 0;
    if (source == nullptr || count < 0) {
        target[0] = '\0';
        return 0;
    }
    int out = 0;
    for (int i = 0; i < count; i++) {
        char c = source[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%' && i + 2 < count) {
            int hi = hex_value(source[i + 1]);
            int lo = hex_value(source[i + 2]);
            if (hi >= 0 && lo >= 0) {
                c = static_cast<char>(hi << 4 | lo);
                i += 2;
            }
        }
        target[out++] = c;
    }
    target[out] = '\0';
    return out;
}

void url_split(const char* url, char* scheme, int scheme_size, char* user, int user_size,
               char* password, int password_size, char* host, int host_size, int* port,
               char* path, int path_size)
{
    copy_cut(scheme, scheme_size, "", 0);
    copy_cut(user, user_size, "", 0);
    copy_cut(password, password_size, "", 0);
    copy_cut(host, host_size, "", 0);
    copy_cut(path, path_size, "", 0);
    if (port)
        *port = -1;
    if (url == nullptr)
        return;

    const char* url_end = url + strlen(url);
    const char* colon = strchr(url, ':');
    if (colon == nullptr) {
        copy_cut(path, path_size, url, url_end - url);
        return;
    }
    copy_cut(scheme, scheme_size, url, colon - url);

    const char* p = colon + 1;
    if (*p == '/')
        p++;
    if (*p == '/')
        p++;

    const char* auth_end = p + strcspn(p, "/?");
    copy_cut(path, path_size, auth_end, url_end - auth_end);

    // User information: each "...@" in the authority is looked at in turn.
    for (;;) {
        const char* at = static_cast<const char*>(memchr(p, '@', auth_end - p));
        if (at == nullptr)
            break;
        const char* sep = static_cast<const char*>(memchr(p, ':', at - p));
        if (sep) {
            decode_cut(user, user_size, p, sep - p);
            decode_cut(password, password_size, sep + 1, at - (sep + 1));
        }
        p = at + 1;
    }

    if (*p == '[') {
        const char* close = static_cast<const char*>(memchr(p, ']', auth_end - p));
        if (close) {
            // "[addr%25zone]" names the zone as "addr%zone" (RFC 6874).
            std::string literal(p + 1, close);
            decode_ipv6_uri_scope(literal.data());
            copy_cut(host, host_size, literal.c_str(), strlen(literal.c_str()));
            if (close + 1 < auth_end && close[1] == ':' && port)
                *port = parse_port(close + 2, auth_end);
            return;
        }
    }

    const char* host_colon = static_cast<const char*>(memchr(p, ':', auth_end - p));
    if (host_colon) {
        copy_cut(host, host_size, p, host_colon - p);
        if (port)
            *port = parse_port(host_colon + 1, auth_end);
    } else {
        copy_cut(host, host_size, p, auth_end - p);
    }
}

const char* url_for_log(const char* url, char* out, int size)
{
    if (out == nullptr || size < 1)
        return "";
    out[0] = '\0';
    if (url == nullptr)
        return out;
    const char* scheme_end = strstr(url, "://");
    const char* authority = scheme_end != nullptr ? scheme_end + 3 : url;
    const char* auth_end = authority + strcspn(authority, "/?#");
    // The last '@' ends the user information: a password may hold '@' itself.
    const char* at = nullptr;
    for (const char* p = authority; p < auth_end; p++)
        if (*p == '@')
            at = p;
    const char* colon = at != nullptr ? static_cast<const char*>(memchr(authority, ':', at - authority)) : nullptr;
    if (colon == nullptr) {
        snprintf(out, static_cast<size_t>(size), "%s", url);
        return out;
    }
    snprintf(out, static_cast<size_t>(size), "%.*s***%s", static_cast<int>(colon + 1 - url), url, at);
    return out;
}
