// Request bodies of the receiver service.
#include "onvif/services/receiver/trv_build.h"

#include "onvif/core/onvif_out_xml.h"
#include "onvif/services/media/trt_build.h"

namespace {

// Writes the request bodies of the receiver operations into a caller's buffer through an ONVIF_OUT
// cursor. Small writers each emit one body, and the rows at the end bind them to operations. The
// configuration writer is shared by create, configure and the standalone builder, so its element
// order, which the schema fixes, is kept in one place.
void w_configuration(ONVIF_OUT* o, const onvif_ReceiverConfiguration* c)
{
    onvif_out_printf(o, "<tt:Mode>%s</tt:Mode>", onvif_ReceiverModeToString(c->Mode));
    onvif_out_elem(o, "tt:MediaUri", c->MediaUri);
    onvif_out_printf(o, "<tt:StreamSetup>");
    // The stream setup builder works on a plain buffer, so it gets the unwritten tail and the room
    // left, and its result moves the cursor past the text.
    onvif_out_advance(o, build_StreamSetup_xml(onvif_out_tail(o), onvif_out_room(o), &c->StreamSetup));
    onvif_out_printf(o, "</tt:StreamSetup>");
}

// Serves get, delete and state requests alike, since their records are aliases of one type.
void b_token(ONVIF_OUT* o, const trv_GetReceiver_REQ* r)
{
    onvif_out_elem(o, "trv:ReceiverToken", r->ReceiverToken);
}

void b_create(ONVIF_OUT* o, const trv_CreateReceiver_REQ* r)
{
    onvif_out_wrap(o, "trv:Configuration", w_configuration, &r->Configuration);
}

void b_configure(ONVIF_OUT* o, const trv_ConfigureReceiver_REQ* r)
{
    onvif_out_elem(o, "trv:ReceiverToken", r->ReceiverToken);
    onvif_out_wrap(o, "trv:Configuration", w_configuration, &r->Configuration);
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

ONVIF_BODY_ROW(trv, GetReceiver, b_token)
ONVIF_BODY_ROW(trv, CreateReceiver, b_create)
ONVIF_BODY_ROW(trv, DeleteReceiver, b_token)
ONVIF_BODY_ROW(trv, ConfigureReceiver, b_configure)
ONVIF_BODY_ROW(trv, SetReceiverMode, b_mode)
ONVIF_BODY_ROW(trv, GetReceiverState, b_token)
