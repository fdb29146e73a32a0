// Escaped text, fixed-decimal numbers and booleans appended to a request body.
#include "onvif/core/onvif_out_xml.h"

#include "onvif/model/onvif_util.h"
#include "onvif/core/xml_text_writer.h"

int onvif_out_text(ONVIF_OUT* out, const char* text)
{
    if (text == nullptr)
        return out->overflow ? 0 : 1;
    int need = xml_text_escaped_len(text);
    int room = onvif_out_room(out);
    if (need >= room)
        return onvif_out_advance(out, -1); // marks the overflow
    int n = xml_text_escape(onvif_out_tail(out), room, text);
    return onvif_out_advance(out, n);
}

int onvif_out_float(ONVIF_OUT* out, float value, int n)
{
    char num[64];
    onvif_format_float_num(value, n, num, int(sizeof(num)));
    return onvif_out_printf(out, "%s", num);
}

int onvif_out_bool(ONVIF_OUT* out, int value)
{
    return onvif_out_printf(out, "%s", value ? "true" : "false");
}
