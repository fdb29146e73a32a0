// Text pieces of device service request bodies.
#include "onvif/services/device/tds_out.h"

#include "base/sys_log.h"
#include "onvif/core/xml_text_writer.h"

// Measures the escaped text before writing, so a text that is too long is dropped whole and never
// cut in the middle of an escape.
int tds_out_text(ONVIF_OUT* out, const char* text)
{
    if (text == nullptr)
        text = "";
    int room = onvif_out_room(out);
    // Equality fails too, since the NUL needs a byte: with room 10, an escaped length of 9 fits
    // and 10 does not.
    if (xml_text_escaped_len(text) >= room)
        return onvif_out_advance(out, -1);
    return onvif_out_advance(out, xml_text_escape(onvif_out_tail(out), room, text));
}

int tds_out_elem(ONVIF_OUT* out, const char* tag, const char* text)
{
    // The tag is printed unescaped, so it has to be a fixed name.
    onvif_out_printf(out, "<%s>", tag);
    tds_out_text(out, text);
    return onvif_out_printf(out, "</%s>", tag);
}

int tds_out_attr(ONVIF_OUT* out, const char* name, const char* value)
{
    onvif_out_printf(out, " %s=\"", name);
    tds_out_text(out, value);
    return onvif_out_printf(out, "\"");
}

const char* tds_bool(int value)
{
    return value ? "true" : "false";
}

int tds_out_refuse(ONVIF_OUT* out, const char* op, const char* why)
{
    log_ios_print(LL_ERROR, "%s: %s\n", op, why);
    // Marks the buffer as failed, so a later result call cannot report a length.
    onvif_out_advance(out, -1);
    return -1;
}

// "<tds:Op><tds:Child>text</tds:Child></tds:Op>" for the one-text requests.
int tds_body_text(char* buf, int size, const char* op, const char* child, const char* text)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    // Checked here because tds_out_text would turn null into an empty element.
    if (text == nullptr)
        return tds_out_refuse(&out, op, "no request given");
    onvif_out_printf(&out, "<tds:%s>", op);
    tds_out_elem(&out, child, text);
    onvif_out_printf(&out, "</tds:%s>", op);
    return onvif_out_result(&out);
}

// "<tds:Op><tds:Child>value</tds:Child></tds:Op>" for the one-value requests.
int tds_body_value(char* buf, int size, const char* op, const char* child, const char* value)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    // Here child gets its tds prefix from the format, while tds_body_text expects it in the
    // argument. The value is not escaped.
    onvif_out_printf(&out, "<tds:%s><tds:%s>%s</tds:%s></tds:%s>", op, child, value, child, op);
    return onvif_out_result(&out);
}
