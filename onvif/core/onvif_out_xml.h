// The element writer of request bodies: escaped text and attributes, numbers,
// booleans, raw XML, refusals and whole one-child bodies, appended to the
// bounded appender (onvif_out.h). Every service builder writes through these.
//
// Text goes through the XML text escaper (xml_text_writer.h), so entities read
// from a camera go back as written; URIs through the URI escaper (every "&");
// raw XML (Any members, reference parameters) as it stands.
#pragma once

#include "onvif/core/onvif_out.h"

#include <ctime>

// Appends text escaped for XML; null writes nothing. A text whose escaped form
// does not fit marks the body as overflowed. Returns 1 or 0.
int onvif_out_text(ONVIF_OUT* out, const char* text);
// Appends a URI with every "&" escaped; null writes nothing. Returns 1 or 0.
int onvif_out_uri(ONVIF_OUT* out, const char* uri);
// Appends value with n decimals (2 and 6 are the precisions the services use):
// the digits of the shortest text that reads back as the same float, so a value
// set as 76.44 is sent as 76.440000; one that needs more decimals is rounded
// (onvif_format_float_num). Returns 1 or 0.
int onvif_out_float(ONVIF_OUT* out, float value, int n);
// Appends "true" or "false". Returns 1 or 0.
int onvif_out_bool(ONVIF_OUT* out, int value);
// Appends raw XML as it stands; null writes nothing. Returns 1 or 0.
int onvif_out_raw(ONVIF_OUT* out, const char* xml);

// "<tag>escaped text</tag>" (null text gives an empty element).
int onvif_out_elem(ONVIF_OUT* out, const char* tag, const char* text);
// "<tag>escaped URI</tag>".
int onvif_out_elem_uri(ONVIF_OUT* out, const char* tag, const char* uri);
// "<tag>%d</tag>", "<tag>true|false</tag>", "<tag>value with n decimals</tag>".
int onvif_out_elem_int(ONVIF_OUT* out, const char* tag, int value);
int onvif_out_elem_bool(ONVIF_OUT* out, const char* tag, int value);
int onvif_out_elem_float(ONVIF_OUT* out, const char* tag, float value, int n);
// "<tag>YYYY-MM-DDThh:mm:ssZ</tag>" (UTC) and "<tag>PT%dS</tag>".
int onvif_out_elem_utc(ONVIF_OUT* out, const char* tag, time_t t);
int onvif_out_elem_seconds(ONVIF_OUT* out, const char* tag, int seconds);
// " name=\"escaped value\"" and " name=\"value with n decimals\"".
int onvif_out_attr(ONVIF_OUT* out, const char* name, const char* value);
int onvif_out_attr_float(ONVIF_OUT* out, const char* name, float value, int n);

// Marks the body as refused (a record that cannot be written faithfully): the
// builder then returns -1.
void onvif_out_fail(ONVIF_OUT* out);
// Logs "op: why" as an error, marks the body refused and returns -1.
int onvif_out_refuse(ONVIF_OUT* out, const char* op, const char* why);

// The number of entries of a fixed array a builder writes: 0 for a count of 0
// or less, the bound (with one WARN line naming what) for a count above it.
int onvif_out_count(const char* what, int count, int bound);

// Runs an element writer of a record into buf (size bytes): the length, or -1
// when the record is null or the text does not fit.
template <typename T> int onvif_out_run(char* buf, int size, const T* rec, void (*writer)(ONVIF_OUT*, const T*))
{
    if (rec == nullptr)
        return -1; // the caller's buffer stays untouched
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    writer(&out, rec);
    return onvif_out_result(&out);
}

// "<tag>", what writer writes of record, "</tag>" (tag with its prefix).
template <typename Writer, typename Record>
void onvif_out_wrap(ONVIF_OUT* out, const char* tag, Writer writer, Record record)
{
    onvif_out_printf(out, "<%s>", tag);
    writer(out, record);
    onvif_out_printf(out, "</%s>", tag);
}

// A whole operation body: "<prefix:op>", the writer's children of the request,
// "</prefix:op>". A null request is refused (-1, one ERROR line).
template <typename T>
int onvif_out_body(char* buf, int size, const char* prefix, const char* op, const T* req,
                   void (*writer)(ONVIF_OUT*, const T*))
{
    ONVIF_OUT out;
    if (req == nullptr) {
        onvif_out_init(&out, nullptr, 0); // the caller's buffer stays untouched
        return onvif_out_refuse(&out, op, "no request given");
    }
    onvif_out_init(&out, buf, size);
    onvif_out_printf(&out, "<%s:%s>", prefix, op);
    writer(&out, req);
    onvif_out_printf(&out, "</%s:%s>", prefix, op);
    return onvif_out_result(&out);
}

// A builder that is the operation element around one element writer of its
// request record, written as one row in the service's build file:
//   ONVIF_BODY_ROW(trc, DeleteTrack, b_track_token)
// defines build_trc_DeleteTrack_xml(buf, size, device, trc_DeleteTrack_REQ*),
// writing "<trc:DeleteTrack>...</trc:DeleteTrack>" (for the services whose
// element prefix is their own name).
#define ONVIF_BODY_ROW(svc, Op, writer) ONVIF_PREFIX_BODY_ROW(svc, svc, Op, writer)
// The same for a service whose element prefix is another name ("tptz" for ptz).
#define ONVIF_PREFIX_BODY_ROW(svc, prefix, Op, writer)                                             \
    int build_##svc##_##Op##_xml(char* buf, int size, ONVIF_DEVICE*, svc##_##Op##_REQ* req)        \
    {                                                                                              \
        return onvif_out_body(buf, size, #prefix, #Op, req, writer);                               \
    }

// A one-child builder as one row: ONVIF_TEXT_BODY_ROW(tac, DeleteArea, Token, Token)
// defines build_tac_DeleteArea_xml writing "<tac:DeleteArea><tac:Token>" with
// the request's Token field (the element prefix is the service's name).
#define ONVIF_TEXT_BODY_ROW(svc, Op, child, field)                                                 \
    int build_##svc##_##Op##_xml(char* buf, int size, ONVIF_DEVICE*, svc##_##Op##_REQ* req)        \
    {                                                                                              \
        return onvif_body_text(buf, size, #svc, #Op, #child, req->field);                          \
    }

// Builders that are one call of their file's own helper, one row each:
//   ONVIF_HELPER_BODY_ROW(tds, SetIPAddressFilter, filters)
// defines build_tds_SetIPAddressFilter_xml(buf, size, device,
// tds_SetIPAddressFilter_REQ* req) returning filters(buf, size,
// "SetIPAddressFilter", req); ONVIF_HELPER_BODY_ROW_OF names a request type
// that is not <svc>_<Op>_REQ. And the element builders of the records:
//   ONVIF_WRITER_ROW(StreamSetup, run_writer, w_stream_setup)
// defines build_StreamSetup_xml(buf, size, const onvif_StreamSetup* record)
// returning run_writer(buf, size, record, w_stream_setup).
#define ONVIF_HELPER_BODY_ROW_OF(svc, Op, Req, helper)                                             \
    int build_##svc##_##Op##_xml(char* buf, int size, ONVIF_DEVICE*, Req* req)                     \
    {                                                                                              \
        return helper(buf, size, #Op, req);                                                        \
    }
#define ONVIF_HELPER_BODY_ROW(svc, Op, helper) ONVIF_HELPER_BODY_ROW_OF(svc, Op, svc##_##Op##_REQ, helper)
#define ONVIF_WRITER_ROW(Type, helper, writer)                                                     \
    int build_##Type##_xml(char* buf, int size, const onvif_##Type* record)                        \
    {                                                                                              \
        return helper(buf, size, record, writer);                                                  \
    }

// "true" for nonzero, else "false".
const char* onvif_bool_text(int value);

// Whole bodies of the one-child operations:
// "<prefix:op><prefix:child>escaped text</prefix:child></prefix:op>" (null text
// refused) and the same with a fixed value written as it stands (enumeration
// text, boolean, number). Length, or -1.
int onvif_body_text(char* buf, int size, const char* prefix, const char* op, const char* child,
                    const char* text);
int onvif_body_value(char* buf, int size, const char* prefix, const char* op, const char* child,
                     const char* value);
