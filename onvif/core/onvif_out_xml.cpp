// The element writer of request bodies.
#include "onvif/core/onvif_out_xml.h"

#include "base/sys_log.h"
#include "onvif/core/xml_text_writer.h"
#include "onvif/model/onvif_util.h"

#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstring>

namespace {

// The float's shortest decimal text that reads back as the same float, padded to
// n decimals ("76.44" as 76.440000, never 76.440002: the float nearest 76.44 lies
// a little above it). False when that text needs more than n decimals, or for
// zero and values that are no number: those are rounded as before.
bool format_float_shortest(float value, int n, char* buf, size_t size)
{
    // n stops at 9 because the padding below is cut from a string of nine zeros.
    if (n < 0 || n > 9 || value == 0.0f || !std::isfinite(value))
        return false;
    char digits[64];
    // Without a precision argument to_chars gives the shortest digits that read back as the same
    // float. It writes no NUL, so one byte of the array is held back for it.
    const auto [end, error] = std::to_chars(digits, digits + sizeof(digits) - 1, value, std::chars_format::fixed);
    if (error != std::errc())
        return false;
    *end = '\0';
    const char* dot = strchr(digits, '.');
    const int decimals = dot != nullptr ? int(end - dot - 1) : 0;
    // 0.125 with n = 2 needs three decimals, so it is left to the caller's rounding.
    if (decimals > n)
        return false;
    // The precision in "%.*s" takes just the missing zeros, and the point is added only when
    // digits has none: with n = 6, "76.44" has 2 decimals and gets four zeros, 76.440000; with n =
    // 2, "5" becomes 5.00.
    const int written = snprintf(buf, size, "%s%s%.*s", digits, dot == nullptr && n > 0 ? "." : "", n - decimals,
        "000000000");
    return written > 0 && size_t(written) < size;
}

// Escaped text at the tail; a text that would be cut marks the body overflowed.
int put_escaped(ONVIF_OUT* out, const char* text, int uri)
{
    // Null adds nothing, but the result still reports an earlier overflow.
    if (text == nullptr)
        return out->overflow ? 0 : 1;
    // The escaped length is measured before anything is written, so an entity is never cut in half
    // at the end of the buffer.
    int need = uri ? xml_uri_escaped_len(text) : xml_text_escaped_len(text);
    int room = onvif_out_room(out);
    // Equal is too long as well, since room counts the NUL. After an overflow room is 0, so this
    // also returns before the null that onvif_out_tail then gives could reach an escaper.
    if (need >= room)
        return onvif_out_advance(out, -1); // marks the overflow
    int n = uri ? xml_uri_escape(onvif_out_tail(out), room, text)
                : xml_text_escape(onvif_out_tail(out), room, text);
    return onvif_out_advance(out, n);
}

} // namespace

int onvif_out_text(ONVIF_OUT* out, const char* text)
{
    return put_escaped(out, text, 0);
}

int onvif_out_uri(ONVIF_OUT* out, const char* uri)
{
    return put_escaped(out, uri, 1);
}

int onvif_out_float(ONVIF_OUT* out, float value, int n)
{
    char num[64];
    // Values the shortest form cannot serve, such as zero or one with more than n decimals, take
    // the rounding formatter instead.
    if (!format_float_shortest(value, n, num, sizeof(num)))
        onvif_format_float_num(value, n, num, int(sizeof(num)));
    return onvif_out_printf(out, "%s", num);
}

int onvif_out_bool(ONVIF_OUT* out, int value)
{
    return onvif_out_printf(out, "%s", onvif_bool_text(value));
}

int onvif_out_raw(ONVIF_OUT* out, const char* xml)
{
    return onvif_out_printf(out, "%s", xml ? xml : "");
}

int onvif_out_elem(ONVIF_OUT* out, const char* tag, const char* text)
{
    onvif_out_printf(out, "<%s>", tag);
    onvif_out_text(out, text);
    // Returning only the last result is enough: if the start tag or the text did not fit, the flag
    // is still set and this call returns 0 too. The other element and attribute writers made of
    // several pieces rely on the same.
    return onvif_out_printf(out, "</%s>", tag);
}

int onvif_out_elem_uri(ONVIF_OUT* out, const char* tag, const char* uri)
{
    onvif_out_printf(out, "<%s>", tag);
    onvif_out_uri(out, uri);
    return onvif_out_printf(out, "</%s>", tag);
}

int onvif_out_elem_int(ONVIF_OUT* out, const char* tag, int value)
{
    return onvif_out_printf(out, "<%s>%d</%s>", tag, value, tag);
}

int onvif_out_elem_bool(ONVIF_OUT* out, const char* tag, int value)
{
    return onvif_out_printf(out, "<%s>%s</%s>", tag, onvif_bool_text(value), tag);
}

int onvif_out_elem_float(ONVIF_OUT* out, const char* tag, float value, int n)
{
    onvif_out_printf(out, "<%s>", tag);
    onvif_out_float(out, value, n);
    return onvif_out_printf(out, "</%s>", tag);
}

int onvif_out_elem_utc(ONVIF_OUT* out, const char* tag, time_t t)
{
    // The text starts empty, so the element would come out empty rather than with stray bytes if
    // the formatter wrote nothing.
    char text[64] = "";
    onvif_format_datetime_str(t, 1, "%Y-%m-%dT%H:%M:%SZ", text, int(sizeof(text)));
    return onvif_out_printf(out, "<%s>%s</%s>", tag, text, tag);
}

int onvif_out_elem_seconds(ONVIF_OUT* out, const char* tag, int seconds)
{
    // The duration is kept in seconds and not split into minutes or hours: 90 gives PT90S.
    return onvif_out_printf(out, "<%s>PT%dS</%s>", tag, seconds, tag);
}

int onvif_out_attr(ONVIF_OUT* out, const char* name, const char* value)
{
    onvif_out_printf(out, " %s=\"", name);
    onvif_out_text(out, value);
    return onvif_out_printf(out, "\"");
}

int onvif_out_attr_float(ONVIF_OUT* out, const char* name, float value, int n)
{
    onvif_out_printf(out, " %s=\"", name);
    onvif_out_float(out, value, n);
    return onvif_out_printf(out, "\"");
}

void onvif_out_fail(ONVIF_OUT* out)
{
    // A refusal shares the overflow flag, so later pieces are dropped and onvif_out_result returns
    // -1 even when there was room left.
    out->overflow = 1;
}

int onvif_out_refuse(ONVIF_OUT* out, const char* op, const char* why)
{
    log_ios_print(LL_ERROR, "%s: %s\n", op, why);
    onvif_out_fail(out);
    // The -1 matches a failed onvif_out_result, so a builder can return this call directly from
    // the middle of a body.
    return -1;
}

int onvif_out_count(const char* what, int count, int bound)
{
    if (count <= 0)
        return 0;
    // A count equal to bound passes without a warning; 12 entries with a bound of 10 are logged
    // and cut to 10.
    if (count > bound) {
        log_ios_print(LL_WARN, "%s: %d entries given, the first %d written\n", what, count, bound);
        return bound;
    }
    return count;
}

const char* onvif_bool_text(int value)
{
    return value ? "true" : "false";
}

int onvif_body_text(char* buf, int size, const char* prefix, const char* op, const char* child,
                    const char* text)
{
    ONVIF_OUT out;
    if (text == nullptr) {
        onvif_out_init(&out, nullptr, 0); // the caller's buffer stays untouched
        return onvif_out_refuse(&out, op, "no request given");
    }
    onvif_out_init(&out, buf, size);
    onvif_out_printf(&out, "<%s:%s><%s:%s>", prefix, op, prefix, child);
    onvif_out_text(&out, text);
    onvif_out_printf(&out, "</%s:%s></%s:%s>", prefix, child, prefix, op);
    return onvif_out_result(&out);
}

int onvif_body_value(char* buf, int size, const char* prefix, const char* op, const char* child,
                     const char* value)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    // value is not escaped, so it must be non-null and already valid as XML content;
    // caller-supplied text belongs in onvif_body_text. The body is one piece, so it is appended
    // whole or not at all.
    onvif_out_printf(&out, "<%s:%s><%s:%s>%s</%s:%s></%s:%s>", prefix, op, prefix, child, value, prefix,
                     child, prefix, op);
    return onvif_out_result(&out);
}
