// Escaped text, fixed-decimal numbers and booleans appended to a request body.
#pragma once

#include "onvif/core/onvif_out.h"

// Appends text escaped for XML (xml_text_writer.h); null writes nothing. A text
// whose escaped form does not fit marks the body as overflowed. Returns 1 or 0.
int onvif_out_text(ONVIF_OUT* out, const char* text);
// Appends value with n decimals (onvif_format_float_num). Returns 1 or 0.
int onvif_out_float(ONVIF_OUT* out, float value, int n);
// Appends "true" or "false". Returns 1 or 0.
int onvif_out_bool(ONVIF_OUT* out, int value);
