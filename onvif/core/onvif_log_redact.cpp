// Redaction of secret element texts in SOAP text written to the log.
#include "onvif/core/onvif_log_redact.h"

#include <cstring>
#include <strings.h>

namespace {

// Copies XML tag by tag and replaces the text after a secret element's start tag with "***", so
// "<tt:Key>abc</tt:Key>" becomes "<tt:Key>***</tt:Key>". onvif_xml_for_log does the scanning and
// asks secret_tag about each start tag, which compares the end of the local name through
// ends_with_nocase. It is a plain text scan, not an XML parse, and works on text that is cut off.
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
    // Moves past the last colon, so "wsse:Password" is compared as "Password".
    const char* local = tag;
    for (int i = 0; i < len; i++)
        if (tag[i] == ':')
            local = tag + i + 1;
    int local_len = int(tag + len - local);
    static const char* const secrets[] = {"Password", "Passphrase", "Key", "PSK"};
    for (const char* s : secrets)
        if (ends_with_nocase(local, local_len, s))
            return true;
    return false;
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
    auto put = [&](const char* s, size_t n) {
        // One byte stays reserved for the NUL: with size 10 and 6 bytes written, at most 3 more
        // are copied.
        size_t room = size_t(size - 1 - out);
        if (n > room)
            n = room;
        memcpy(dst + out, s, n);
        out += int(n);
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
        // End tags, declarations, comments and self-closing elements have no text of their own to
        // hide.
        bool start_tag = lt[1] != '/' && lt[1] != '?' && lt[1] != '!' && gt[-1] != '/';
        if (start_tag && secret_tag(lt + 1)) {
            // Text that runs to the end of the input without another tag is masked too.
            const char* next = strchr(p, '<');
            if (next == nullptr)
                next = p + strlen(p);
            // An empty element stays empty, so the log still shows that no value was sent.
            if (next != p)
                put("***", 3);
            // Resumes at the next tag, skipping the secret text without copying it.
            p = next;
        }
    }
    dst[out] = '\0';
    return dst;
}
