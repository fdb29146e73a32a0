// Probe cycle schedule of the discovery thread.
#include "onvif/discovery/onvif_probe_schedule.h"

int onvif_probe_cycle_due(int first_pass, int requested, int64_t now_ms, int64_t* last_cycle_ms,
    int interval_s)
{
    if (last_cycle_ms == nullptr)
        return 0;
    if (first_pass || now_ms - *last_cycle_ms >= int64_t(interval_s) * 1000) {
        *last_cycle_ms = now_ms;
        return 1;
    }
    return requested ? 1 : 0;
}
