// Probe cycle schedule of the discovery thread.
#include "onvif/discovery/onvif_probe_schedule.h"

int onvif_probe_cycle_due(int first_pass, int requested, int64_t now_ms, int64_t* last_cycle_ms,
    int interval_s)
{
    if (last_cycle_ms == nullptr)
        return 0;
    // With a 30 s interval and the last cycle at 0 s, a request at 20 s sends one cycle and the
    // periodic one still follows at 30 s.
    if (first_pass || now_ms - *last_cycle_ms >= int64_t(interval_s) * 1000) {
        *last_cycle_ms = now_ms;
        return 1;
    }
    return requested ? 1 : 0;
}

int onvif_probe_wait_ms(int64_t now_ms, int64_t last_cycle_ms, int interval_s)
{
    const int64_t interval_ms = int64_t(interval_s > 0 ? interval_s : 1) * 1000;
    const int64_t left = last_cycle_ms + interval_ms - now_ms;
    if (left <= 0)
        return 0;
    // Caps the wait if now_ms lies before last_cycle_ms.
    return int(left < interval_ms ? left : interval_ms);
}
