// The element writer of request bodies: escaped text and attributes, numbers,
// booleans, raw XML, refusals and whole one-child bodies, appended to the
// bounded appender (onvif_out.h). Every service builder writes through these.
//
// Text goes through the XML text escaper (xml_text_writer.h), so entities read
// from a camera go back as written; URIs through the URI escaper (every "&");
// raw XML (Any members, reference parameters) as it stands.
#pragma once

#include "onvif/core/onvif_out.h"

// Appends text escaped for XML; null writes nothing. A text whose escaped form
// does not fit marks the body as overflowed. Returns 1 or 0.
int onvif_out_text(ONVIF_OUT* out, const char* text);
// Appends a URI with every "&" escaped; null writes nothing. Returns 1 or 0.
int onvif_out_uri(ONVIF_OUT* out, const char* uri);
// Appends value with n decimals (onvif_format_float_num; 2 and 6 are the
// precisions the services use). Returns 1 or 0.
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
// " name=\"escaped value\"" and " name=\"value with n decimals\"".
int onvif_out_attr(ONVIF_OUT* out, const char* name, const char* value);
int onvif_out_attr_float(ONVIF_OUT* out, const char* name, float value, int n);

// Marks the body as refused (a record that cannot be written faithfully): the
// builder then returns -1.
void onvif_out_fail(ONVIF_OUT* out);
// Logs "op: why" as an error, marks the body refused and returns -1.
int onvif_out_refuse(ONVIF_OUT* out, const char* op, const char* why);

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
