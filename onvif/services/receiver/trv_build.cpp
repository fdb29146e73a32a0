// Request bodies of the receiver service.
#include "onvif/services/receiver/trv_build.h"

#include "onvif/core/onvif_out_xml.h"
#include "onvif/services/media/trt_build.h"

namespace {

void w_configuration(ONVIF_OUT* o, const onvif_ReceiverConfiguration* c)
{
    onvif_out_printf(o, "<tt:Mode>%s</tt:Mode>", onvif_ReceiverModeToString(c->Mode));
    onvif_out_elem(o, "tt:MediaUri", c->MediaUri);
    onvif_out_printf(o, "<tt:StreamSetup>");
    onvif_out_advance(o, build_StreamSetup_xml(onvif_out_tail(o), onvif_out_room(o), &c->StreamSetup));
    onvif_out_printf(o, "</tt:StreamSetup>");
}

void b_token(ONVIF_OUT* o, const trv_GetReceiver_REQ* r)
{
    onvif_out_elem(o, "trv:ReceiverToken", r->ReceiverToken);
}

void b_create(ONVIF_OUT* o, const trv_CreateReceiver_REQ* r)
{
    onvif_out_printf(o, "<trv:Configuration>");
    w_configuration(o, &r->Configuration);
    onvif_out_printf(o, "</trv:Configuration>");
}

void b_configure(ONVIF_OUT* o, const trv_ConfigureReceiver_REQ* r)
{
    onvif_out_elem(o, "trv:ReceiverToken", r->ReceiverToken);
    onvif_out_printf(o, "<trv:Configuration>");
    w_configuration(o, &r->Configuration);
    onvif_out_printf(o, "</trv:Configuration>");
}

void b_mode(ONVIF_OUT* o, const trv_SetReceiverMode_REQ* r)
{
    onvif_out_elem(o, "trv:ReceiverToken", r->ReceiverToken);
    onvif_out_printf(o, "<trv:Mode>%s</trv:Mode>", onvif_ReceiverModeToString(r->Mode));
}

} // namespace

int build_trv_ReceiverConfiguration_xml(char* buf, int size, const onvif_ReceiverConfiguration* cfg)
{
    return onvif_out_run(buf, size, cfg, w_configuration);
}

int build_trv_GetReceiver_xml(char* buf, int size, ONVIF_DEVICE*, trv_GetReceiver_REQ* req)
{
    return onvif_out_body(buf, size, "trv", "GetReceiver", req, b_token);
}
int build_trv_CreateReceiver_xml(char* buf, int size, ONVIF_DEVICE*, trv_CreateReceiver_REQ* req)
{
    return onvif_out_body(buf, size, "trv", "CreateReceiver", req, b_create);
}
int build_trv_DeleteReceiver_xml(char* buf, int size, ONVIF_DEVICE*, trv_DeleteReceiver_REQ* req)
{
    return onvif_out_body(buf, size, "trv", "DeleteReceiver", req, b_token);
}
int build_trv_ConfigureReceiver_xml(char* buf, int size, ONVIF_DEVICE*, trv_ConfigureReceiver_REQ* req)
{
    return onvif_out_body(buf, size, "trv", "ConfigureReceiver", req, b_configure);
}
int build_trv_SetReceiverMode_xml(char* buf, int size, ONVIF_DEVICE*, trv_SetReceiverMode_REQ* req)
{
    return onvif_out_body(buf, size, "trv", "SetReceiverMode", req, b_mode);
}
int build_trv_GetReceiverState_xml(char* buf, int size, ONVIF_DEVICE*, trv_GetReceiverState_REQ* req)
{
    return onvif_out_body(buf, size, "trv", "GetReceiverState", req, b_token);
}
