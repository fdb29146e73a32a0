// Request bodies of the replay service.
#include "onvif/services/replay/trp_build.h"

#include "onvif/core/onvif_out_xml.h"
#include "onvif/services/media/trt_build.h"

namespace {

// Writes the bodies of the two replay requests, wrapping nested settings in trp tags and binding
// each body to its operation through the rows at the end.
void b_replay_uri(ONVIF_OUT* o, const trp_GetReplayUri_REQ* r)
{
    onvif_out_printf(o, "<trp:StreamSetup>");
    // The stream setup builder writes directly into the remaining space, and its result is passed
    // on to advance the output before the closing tag is added.
    onvif_out_advance(o, build_StreamSetup_xml(onvif_out_tail(o), onvif_out_room(o), &r->StreamSetup));
    onvif_out_printf(o, "</trp:StreamSetup>");
    onvif_out_elem(o, "trp:RecordingToken", r->RecordingToken);
}

void b_set_configuration(ONVIF_OUT* o, const trp_SetReplayConfiguration_REQ* r)
{
    onvif_out_printf(o, "<trp:Configuration>");
    onvif_out_elem_seconds(o, "tt:SessionTimeout", r->Configuration.SessionTimeout);
    onvif_out_printf(o, "</trp:Configuration>");
}

} // namespace

ONVIF_BODY_ROW(trp, GetReplayUri, b_replay_uri)
ONVIF_BODY_ROW(trp, SetReplayConfiguration, b_set_configuration)
