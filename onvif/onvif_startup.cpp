// Start-up of the onvif layer: the kit, then the clock re-read of WS-Security.
#include "onvif/onvif_startup.h"

#include "base/kit_startup.h"
#include "onvif/device_state/onvif_device_reads.h"
#include "onvif/core/onvif_wsse.h"

int onvif_startup()
{
    if (!kit_startup())
        return 0;
    onvif_set_clock_reread_hook(GetSystemDateAndTime);
    return 1;
}
