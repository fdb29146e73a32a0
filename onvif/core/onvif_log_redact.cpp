// Redaction of secret element texts in SOAP text written to the log.
#include "onvif/core/onvif_log_redact.h"

#include <cstring>
#include <strings.h>

namespace {

bool ends_with_nocase(const char* name, int len, const char* suffix)
{
    int n = int(strlen(suffix));
    return len >= n && strncasecmp(name + len - n, suffix, size_t(n)) == 0;
}

// Whether the start tag at tag (just after '<') names a secret element.
bool secret_tag(const char* tag)
{
    int len = 0;
    while (tag[len] != '\0' && tag[len] != '>' && tag[len] != ' ' && tag[len] != '/' && tag[len] != '\t' &&
           tag[len] != '\r' && tag[len] != '\n')
        len++;
    const char* local = tag;
    for (int i = 0; i < len; i++)
        if (tag[i] == ':')
            local = tag + i + 1;
    int local_len = int(tag + len - local);
    // Credential identifier values (card numbers, PINs) of the credential service.
    if (local - tag == 4 && strncmp(tag, "tcr:", 4) == 0 && local_len == 5 && strncmp(local, "Value", 5) == 0)
        return true;
    static const char* const secrets[] = {"Password", "Passphrase", "Key", "PSK"};
    for (const char* s : secrets)
        if (ends_with_nocase(local, local_len, s))
            return true;
    return false;
}

// Where the password of a "scheme://user:password@host" address inside text
// starts and ends (the "@"), or false when the text at uri holds none. The
// address ends at the first character that cannot be part of its authority.
bool uri_password(const char* text, const char* end, const char** pass, const char** at)
{
    const char* p = text;
    const char* colon = nullptr;
    for (; p < end; p++) {
        char c = *p;
        if (c == '@')
            break;
        if (c == '/' || c == '?' || c == '#' || c == '<' || c == '"' || c == '\'' || c == ' ' || c == '\t' ||
            c == '\r' || c == '\n')
            return false;
        if (c == ':' && colon == nullptr)
            colon = p;
    }
    if (p >= end || colon == nullptr)
        return false;
    *pass = colon + 1;
    *at = p;
    return true;
}

} // namespace

char* onvif_xml_for_log(const char* xml, char* dst, int size)
{
    if (dst == nullptr || size < 1)
        return dst;
    dst[0] = '\0';
    if (xml == nullptr)
        return dst;
    int out = 0;
    const char* p = xml;
    auto put_raw = [&](const char* s, size_t n) {
        size_t room = size_t(size - 1 - out);
        if (n > room)
            n = room;
        memcpy(dst + out, s, n);
        out += int(n);
    };
    // Copies a piece with the password of every "scheme://user:password@"
    // address in it written as "***".
    auto put = [&](const char* s, size_t n) {
        const char* end = s + n;
        const char* from = s;
        for (const char* q = s; q + 3 <= end; q++) {
            if (q[0] != ':' || q[1] != '/' || q[2] != '/')
                continue;
            const char* pass = nullptr;
            const char* at = nullptr;
            if (!uri_password(q + 3, end, &pass, &at))
                continue;
            put_raw(from, size_t(pass - from));
            put_raw("***", 3);
            from = at;
            q = at;
        }
        put_raw(from, size_t(end - from));
    };
    while (*p != '\0' && out < size - 1) {
        const char* lt = strchr(p, '<');
        if (lt == nullptr) {
            put(p, strlen(p));
            break;
        }
        const char* gt = strchr(lt, '>');
        if (gt == nullptr) {
            put(p, strlen(p));
            break;
        }
        put(p, size_t(gt + 1 - p));
        p = gt + 1;
        bool start_tag = lt[1] != '/' && lt[1] != '?' && lt[1] != '!' && gt[-1] != '/';
        if (start_tag && secret_tag(lt + 1)) {
            const char* next = strchr(p, '<');
            if (next == nullptr)
                next = p + strlen(p);
            if (next != p)
                put_raw("***", 3);
            p = next;
        }
    }
    dst[out] = '\0';
    return dst;
}
