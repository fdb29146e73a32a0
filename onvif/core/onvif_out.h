// Bounded appender for SOAP request text: pieces are written in place and never
// past the buffer; a piece that does not fit marks the text as overflowed.
#pragma once

#include <cstdarg>

typedef struct {
    char* buf;
    int size;      // capacity, NUL included
    int len;       // characters written
    int overflow;  // 1 once a piece did not fit
} ONVIF_OUT;

void onvif_out_init(ONVIF_OUT* out, char* buf, int size);

// Appends formatted text; 1, or 0 (and overflow set) when it does not fit whole.
int onvif_out_printf(ONVIF_OUT* out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int onvif_out_vprintf(ONVIF_OUT* out, const char* fmt, va_list ap);

// Where the next piece goes and how much room it has (NUL included).
char* onvif_out_tail(ONVIF_OUT* out);
int onvif_out_room(const ONVIF_OUT* out);

// Accounts for n characters a writer put at the tail; n < 0 or n >= room marks
// overflow and keeps the text as it was. Returns 1 when accepted.
int onvif_out_advance(ONVIF_OUT* out, int n);

// The body builder result: the length, or -1 when the text overflowed.
int onvif_out_result(const ONVIF_OUT* out);

// Declares the builder of one operation row, as the binding expects it:
// ONVIF_BUILDER(tcr, GetCredentials) declares
// int build_tcr_GetCredentials_xml(char* buf, int size, ONVIF_DEVICE* device,
//                                  tcr_GetCredentials_REQ* req);
#define ONVIF_BUILDER(svc, Op)                                                                     \
    int build_##svc##_##Op##_xml(char* buf, int size, ONVIF_DEVICE* device, svc##_##Op##_REQ* req);

// A service's build header declares the builders of all its BODY_BUILT rows
// from the table:
//   #define ONVIF_OP ONVIF_BUILDER_OF_ROW
//   #include "onvif/core/ops/onvif_ops_tcr.def"
//   #undef ONVIF_OP
#define ONVIF_BUILDER_OF_ROW(num, SVC, svc, Name, action, req, reply, body, reset)                 \
    ONVIF_BUILDER_##body(svc, Name)
#define ONVIF_BUILDER_BODY_BUILT(svc, Name) ONVIF_BUILDER(svc, Name)
#define ONVIF_BUILDER_BODY_EMPTY(svc, Name)
