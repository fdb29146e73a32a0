// Text pieces of device service request bodies: escaped text and whole elements
// appended to an ONVIF_OUT.
#pragma once

#include "onvif/core/onvif_out.h"

// Appends text (null gives "") through the XML text escaper; 0 and overflow set
// when it does not fit whole.
int tds_out_text(ONVIF_OUT* out, const char* text);
// Appends "<tag>escaped text</tag>".
int tds_out_elem(ONVIF_OUT* out, const char* tag, const char* text);
// Appends " name=\"escaped value\"".
int tds_out_attr(ONVIF_OUT* out, const char* name, const char* value);
// "true" for nonzero, else "false".
const char* tds_bool(int value);
// Logs "op: why" as an error, marks the text failed and returns -1.
int tds_out_refuse(ONVIF_OUT* out, const char* op, const char* why);
// Whole bodies of the one-child operations: "<tds:op><child>text</child></tds:op>"
// with text escaped (null text refused), and "<tds:op><tds:child>value</tds:child>
// </tds:op>" with a fixed value (enumeration text, boolean). Length or -1.
int tds_body_text(char* buf, int size, const char* op, const char* child, const char* text);
int tds_body_value(char* buf, int size, const char* op, const char* child, const char* value);
