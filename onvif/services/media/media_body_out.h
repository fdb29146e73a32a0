// Element-level helpers of the media request bodies over the shared bounded
// appender (onvif_out.h): formatted pieces, escaped record text and raw XML,
// appended in place and never past the buffer.
#pragma once

#include "onvif/core/onvif_out.h"

typedef ONVIF_OUT MB_OUT;

void mb_init(MB_OUT* out, char* buf, int size);
// Appends formatted text; a piece that does not fit whole marks the overflow and
// leaves the text as it was. Returns 1 when written.
int mb_printf(MB_OUT* out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Appends record text escaped for XML (xml_text_writer.h); null is "".
int mb_text(MB_OUT* out, const char* text);
// Appends "<tag>" escaped text "</tag>".
int mb_elem(MB_OUT* out, const char* tag, const char* text);
// Appends " name=\"escaped value\"".
int mb_attr(MB_OUT* out, const char* name, const char* value);
// Appends "<tag>%d</tag>" and "<tag>true|false</tag>".
int mb_elem_int(MB_OUT* out, const char* tag, int value);
int mb_elem_bool(MB_OUT* out, const char* tag, int value);
// Appends the float with n decimals (onvif_format_float_num).
int mb_float(MB_OUT* out, float value, int n);
// Appends raw XML as it stands.
int mb_raw(MB_OUT* out, const char* xml);
// Marks the body as refused (a record that cannot be written faithfully).
void mb_fail(MB_OUT* out);
// The builder result: the length, or -1 after an overflow or refusal.
int mb_result(const MB_OUT* out);

// Where an element writer (buf, size -> length or -1) puts its text, and the
// room it has (NUL included); mb_advance accounts for its result.
char* mb_tail(MB_OUT* out);
int mb_room(const MB_OUT* out);
int mb_advance(MB_OUT* out, int n);

const char* mb_bool(int value);
