// Bounded writer for media request bodies.
#include "onvif/media_body_out.h"

#include "onvif/onvif_util.h"
#include "onvif/xml_text_writer.h"

#include <cstdarg>
#include <cstdio>

// Appends formatted and escaped XML text to a caller's fixed buffer, with MB_OUT holding the
// position and a lasting overflow flag. mb_init must come first; after it, writers can be chained
// unchecked, because once overflow is set they write nothing and return 0, and mb_result gives -1
// at the end. While overflow is clear, len stays below size. Code that fills the buffer itself
// writes at mb_tail, within mb_room, and then calls mb_advance.
void mb_init(MB_OUT* out, char* buf, int size)
{
    out->buf = buf;
    out->size = size;
    out->len = 0;
    out->overflow = (buf == nullptr || size <= 0) ? 1 : 0;
    if (!out->overflow)
        buf[0] = '\0';
}

int mb_printf(MB_OUT* out, const char* fmt, ...)
{
    if (out->overflow)
        return 0;
    int room = out->size - out->len;
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(out->buf + out->len, size_t(room), fmt, ap);
    va_end(ap);
    // A piece is taken whole or not at all: with 10 bytes of room, 9 characters fit beside the
    // terminator and 10 do not. Ending the text at len again removes the part vsnprintf wrote.
    if (n < 0 || n >= room) {
        out->buf[out->len] = '\0';
        out->overflow = 1;
        return 0;
    }
    out->len += n;
    return 1;
}

int mb_text(MB_OUT* out, const char* text)
{
    if (out->overflow)
        return 0;
    if (text == nullptr)
        text = "";
    int need = xml_text_escaped_len(text);
    int room = out->size - out->len;
    // Measuring the escaped length beforehand keeps an escape sequence from being cut in the
    // middle.
    if (need >= room) {
        out->buf[out->len] = '\0';
        out->overflow = 1;
        return 0;
    }
    out->len += xml_text_escape(out->buf + out->len, room, text);
    return 1;
}

int mb_elem(MB_OUT* out, const char* tag, const char* text)
{
    // The first two results can be ignored: a failure in either makes the last call return 0.
    mb_printf(out, "<%s>", tag);
    mb_text(out, text);
    return mb_printf(out, "</%s>", tag);
}

int mb_attr(MB_OUT* out, const char* name, const char* value)
{
    mb_printf(out, " %s=\"", name);
    mb_text(out, value);
    return mb_printf(out, "\"");
}

int mb_elem_int(MB_OUT* out, const char* tag, int value)
{
    return mb_printf(out, "<%s>%d</%s>", tag, value, tag);
}

int mb_elem_bool(MB_OUT* out, const char* tag, int value)
{
    return mb_printf(out, "<%s>%s</%s>", tag, mb_bool(value), tag);
}

int mb_float(MB_OUT* out, float value, int n)
{
    char num[64];
    onvif_format_float_num(value, n, num, int(sizeof(num)));
    return mb_printf(out, "%s", num);
}

int mb_raw(MB_OUT* out, const char* xml)
{
    return mb_printf(out, "%s", xml ? xml : "");
}

void mb_fail(MB_OUT* out)
{
    out->overflow = 1;
}

int mb_result(const MB_OUT* out)
{
    return out->overflow ? -1 : out->len;
}

const char* mb_bool(int value)
{
    return value ? "true" : "false";
}

char* mb_tail(MB_OUT* out)
{
    return out->overflow ? nullptr : out->buf + out->len;
}

int mb_room(const MB_OUT* out)
{
    return out->overflow ? 0 : out->size - out->len;
}

int mb_advance(MB_OUT* out, int n)
{
    if (out->overflow)
        return 0;
    if (n < 0 || n >= out->size - out->len) {
        out->buf[out->len] = '\0';
        out->overflow = 1;
        return 0;
    }
    out->len += n;
    out->buf[out->len] = '\0';
    return 1;
}
