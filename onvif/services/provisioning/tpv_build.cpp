// Request bodies of the provisioning service.
#include "onvif/services/provisioning/tpv_build.h"

#include "onvif/core/onvif_out_xml.h"

namespace {

// The five moves differ only in their element and direction spelling.
int move(char* buf, int size, const char* op, const tpv_PanMove_REQ* req, const char* direction)
{
    ONVIF_OUT o;
    // A null request is refused before the caller's buffer is handed to the writer, so buf stays
    // untouched on that path. The operation name goes along with the refusal.
    if (req == nullptr) {
        onvif_out_init(&o, nullptr, 0);
        return onvif_out_refuse(&o, op, "no request given");
    }
    onvif_out_init(&o, buf, size);
    onvif_out_printf(&o, "<tpv:%s>", op);
    onvif_out_elem(&o, "tpv:VideoSource", req->VideoSource);
    // The direction is already fixed spelling from an enumeration table, not text from the record,
    // so it goes through the plain printf.
    onvif_out_printf(&o, "<tpv:Direction>%s</tpv:Direction>", direction);
    // With the flag clear, the Timeout value is ignored and no element is sent.
    if (req->TimeoutFlag)
        onvif_out_elem_seconds(&o, "tpv:Timeout", req->Timeout);
    onvif_out_printf(&o, "</tpv:%s>", op);
    return onvif_out_result(&o);
}

// Serves Stop and GetUsage, whose bodies carry just a source token. A missing request becomes a
// null text, never a dereference.
int source_body(char* buf, int size, const char* op, const tpv_Stop_REQ* req)
{
    return onvif_body_text(buf, size, "tpv", op, "VideoSource", req ? req->VideoSource : nullptr);
}

} // namespace

int build_tpv_PanMove_xml(char* buf, int size, ONVIF_DEVICE*, tpv_PanMove_REQ* req)
{
    // The argument is evaluated before move can check req, hence the test here. The empty string
    // is never written, as move refuses first.
    return move(buf, size, "PanMove", req, req ? onvif_PanDirectionToString(onvif_PanDirection(req->Direction)) : "");
}
int build_tpv_TiltMove_xml(char* buf, int size, ONVIF_DEVICE*, tpv_TiltMove_REQ* req)
{
    return move(buf, size, "TiltMove", req,
        req ? onvif_TiltDirectionToString(onvif_TiltDirection(req->Direction)) : "");
}
int build_tpv_ZoomMove_xml(char* buf, int size, ONVIF_DEVICE*, tpv_ZoomMove_REQ* req)
{
    return move(buf, size, "ZoomMove", req,
        req ? onvif_ZoomDirectionToString(onvif_ZoomDirection(req->Direction)) : "");
}
int build_tpv_RollMove_xml(char* buf, int size, ONVIF_DEVICE*, tpv_RollMove_REQ* req)
{
    return move(buf, size, "RollMove", req,
        req ? onvif_RollDirectionToString(onvif_RollDirection(req->Direction)) : "");
}
int build_tpv_FocusMove_xml(char* buf, int size, ONVIF_DEVICE*, tpv_FocusMove_REQ* req)
{
    return move(buf, size, "FocusMove", req,
        req ? onvif_FocusDirectionToString(onvif_FocusDirection(req->Direction)) : "");
}
ONVIF_HELPER_BODY_ROW(tpv, Stop, source_body)
ONVIF_HELPER_BODY_ROW(tpv, GetUsage, source_body)
