// Escaping of text written into XML request bodies (XML 1.0 section 2.4).
#include "onvif/core/xml_text_writer.h"

#include <cctype>
#include <cstring>

namespace {

// Turns text into XML-safe text in a caller's buffer and measures how long that text would be. The
// writing loop and the measuring loop both ask replacement() about each character, so their counts
// agree whenever the buffer is large enough. The uri flag decides whether an "&" that already
// begins a reference is kept or escaped again, and the exported functions differ only in the flag
// they pass.
bool name_start(char c) { return isalpha((unsigned char)c) || c == '_' || c == ':'; }
bool name_char(char c) { return name_start(c) || isdigit((unsigned char)c) || c == '.' || c == '-'; }

// True when p (at "&") begins "&name;", "&#N;" or "&#xH;".
bool is_reference(const char* p)
{
    const char* q = p + 1;
    if (*q == '#') {
        q++;
        bool hex = (*q == 'x');
        if (hex)
            q++;
        const char* digits = q;
        // A NUL matches neither digit class, so a reference cut off by the end of the text stops
        // here and then fails the ';' test.
        while (hex ? isxdigit((unsigned char)*q) : isdigit((unsigned char)*q))
            q++;
        // At least one digit is required, so "&#;" and "&#x;" are not references and their "&"
        // gets escaped.
        return q > digits && *q == ';';
    }
    if (!name_start(*q))
        return false;
    while (name_char(*q))
        q++;
    return *q == ';';
}

const char* replacement(const char* p, bool uri)
{
    switch (*p) {
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '&':
        // Null means the character is copied as it is. "a&amp;b" stays 7 characters as text but
        // becomes "a&amp;amp;b", 11 characters, as a URI.
        return (uri || !is_reference(p)) ? "&amp;" : nullptr;
    default:
        return nullptr;
    }
}

int escape(char* dst, int size, const char* text, bool uri)
{
    if (dst == nullptr || size <= 0)
        return 0;
    int len = 0;
    if (text != nullptr) {
        for (const char* p = text; *p; p++) {
            const char* rep = replacement(p, uri);
            int n = rep ? int(strlen(rep)) : 1;
            // One byte stays reserved for the NUL: "<" needs 4 characters, so it fits in size 5
            // but not in size 4. Stopping instead of skipping keeps the output an unbroken
            // beginning of the text.
            if (len + n > size - 1)
                break;
            if (rep)
                memcpy(dst + len, rep, size_t(n));
            else
                dst[len] = *p;
            len += n;
        }
    }
    dst[len] = '\0';
    return len;
}

int escaped_len(const char* text, bool uri)
{
    int len = 0;
    if (text == nullptr)
        return 0;
    for (const char* p = text; *p; p++) {
        const char* rep = replacement(p, uri);
        len += rep ? int(strlen(rep)) : 1;
    }
    return len;
}

} // namespace

int xml_text_escape(char* dst, int size, const char* text) { return escape(dst, size, text, false); }
int xml_text_escaped_len(const char* text) { return escaped_len(text, false); }
int xml_uri_escape(char* dst, int size, const char* uri) { return escape(dst, size, uri, true); }
int xml_uri_escaped_len(const char* uri) { return escaped_len(uri, true); }
