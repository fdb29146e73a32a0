// When the discovery thread sends a probe cycle: periodic cycles keep their own
// rhythm, cycles asked for in between do not move them.
#pragma once

#include <cstdint>

// Decides one pass of the thread. first_pass and requested are flags; now_ms
// and *last_cycle_ms are steady-clock milliseconds; interval_s is in seconds.
// Returns 1 when a cycle is to be sent (moving *last_cycle_ms to now_ms for a
// periodic or first cycle), else 0.
int onvif_probe_cycle_due(int first_pass, int requested, int64_t now_ms, int64_t* last_cycle_ms,
    int interval_s);

// Milliseconds the thread may wait for replies before the next periodic cycle is
// due (0 when it is due now, at most one interval): between cycles it sleeps in
// that wait rather than waking on a short tick.
int onvif_probe_wait_ms(int64_t now_ms, int64_t last_cycle_ms, int interval_s);
