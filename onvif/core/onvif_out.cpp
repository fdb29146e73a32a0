// Bounded appender for SOAP request text.
#include "onvif/core/onvif_out.h"

#include <cstdarg>
#include <cstdio>

// Starts an empty text in the caller's buffer, which out only points to, so the buffer must
// outlive it.
void onvif_out_init(ONVIF_OUT* out, char* buf, int size)
{
    out->buf = buf;
    out->size = size;
    out->len = 0;
    // A null buffer or a size of 0 or less starts out overflowed, so the later calls return before
    // they touch buf and the result is -1.
    out->overflow = (buf == nullptr || size <= 0) ? 1 : 0;
    if (!out->overflow)
        buf[0] = '\0';
}

int onvif_out_printf(ONVIF_OUT* out, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int ok = onvif_out_vprintf(out, fmt, ap);
    va_end(ap);
    return ok;
}

int onvif_out_vprintf(ONVIF_OUT* out, const char* fmt, va_list ap)
{
    if (out->overflow)
        return 0;
    int room = out->size - out->len;
    int n = vsnprintf(out->buf + out->len, size_t(room), fmt, ap);
    // vsnprintf returns the length the whole piece needs without its NUL, so n equal to room is
    // already a cut: with size 8 and len 5, room is 3, two characters fit and three are refused.
    if (n < 0 || n >= room) {
        out->buf[out->len] = '\0'; // drop the cut piece
        out->overflow = 1;
        return 0;
    }
    out->len += n;
    return 1;
}

char* onvif_out_tail(ONVIF_OUT* out)
{
    return out->overflow ? nullptr : out->buf + out->len;
}

int onvif_out_room(const ONVIF_OUT* out)
{
    return out->overflow ? 0 : out->size - out->len;
}

int onvif_out_advance(ONVIF_OUT* out, int n)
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

int onvif_out_result(const ONVIF_OUT* out)
{
    return out->overflow ? -1 : out->len;
}
