// Element-level helpers of the media request bodies.
#include "onvif/services/media/media_body_out.h"

#include "onvif/core/onvif_out_xml.h"

// Gives the media builders a thin layer over the shared bounded appender. A body starts with
// mb_init, grows through the append calls and ends with mb_result, and the MB_OUT carries the
// position and the failure mark between them.
void mb_init(MB_OUT* out, char* buf, int size)
{
    onvif_out_init(out, buf, size);
}

int mb_printf(MB_OUT* out, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int ok = onvif_out_vprintf(out, fmt, ap);
    va_end(ap);
    return ok;
}

int mb_text(MB_OUT* out, const char* text)
{
    return onvif_out_text(out, text);
}

int mb_elem(MB_OUT* out, const char* tag, const char* text)
{
    // The first two results can be ignored, because a failed piece leaves its mark in out and
    // mb_result reports it.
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
    return onvif_out_float(out, value, n);
}

int mb_raw(MB_OUT* out, const char* xml)
{
    // The XML is passed as an argument and not as the format, so percent signs in it stay plain
    // text.
    return mb_printf(out, "%s", xml ? xml : "");
}

void mb_fail(MB_OUT* out)
{
    // Shares the overflow mark, so mb_result needs no second test to return -1.
    out->overflow = 1;
}

int mb_result(const MB_OUT* out)
{
    return onvif_out_result(out);
}

const char* mb_bool(int value)
{
    return value ? "true" : "false";
}

char* mb_tail(MB_OUT* out)
{
    return onvif_out_tail(out);
}

int mb_room(const MB_OUT* out)
{
    return onvif_out_room(out);
}

int mb_advance(MB_OUT* out, int n)
{
    return onvif_out_advance(out, n);
}
