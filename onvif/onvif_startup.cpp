// Start-up of the onvif layer: the kit, the clock re-read of WS-Security and
// the redaction of logged reply bodies.
#include "onvif/onvif_startup.h"

#include "base/http_cln.h"
#include "base/kit_startup.h"
#include "onvif/core/onvif_log_redact.h"
#include "onvif/device_state/onvif_device_reads.h"
#include "onvif/core/onvif_wsse.h"

int onvif_startup()
{
    if (!kit_startup())
        return 0;
    onvif_set_clock_reread_hook(GetSystemDateAndTime);
    // Replies are logged with the same secrets hidden as requests.
    http_cln_set_log_body_filter(onvif_xml_for_log);
    return 1;
}
