// The statistics monitor of a session: every 500 ms of the session's clock it reads
// the facade's last statistics and publishes the round-trip time and smoothed
// traffic rates. Declared with the session (p2p_rtc_peer.h).
#pragma once

#include "p2p/session/p2p_rtc_peer.h"

#include <cstdint>

// One rate sample: bytes over elapsed seconds in kbit/s, capped at 200000, and the
// 0.85/0.15 smoothing. Returns the new average; *has_average becomes true.
double p2pSmoothedKbps(uint64_t bytes, double elapsed_s, double average, bool* has_average);
