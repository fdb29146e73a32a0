// WS-Discovery client: one background thread probes 239.255.255.250 and
// [ff02::c] on UDP 3702 at an interval and reports ProbeMatches, Hello and Bye
// through the callbacks of onvif_probe_cb.h.
#pragma once

#include "onvif/discovery/onvif_probe_cb.h"

// Interval used when none (0 or less) is given.
constexpr int PROBE_DEFAULT_INTERVAL = 30;

// Starts discovery on every interface, or only on ip when it is a dotted IPv4
// address, probing every interval seconds. 0, also when already running (then
// only the interval changes); -1 when the thread cannot start.
int start_probe(const char* ip, int interval);
// Stops the thread (a pending send is abandoned at once) and closes the sockets;
// nothing when not running.
void stop_probe();
// Asks the running thread for a probe cycle on its next pass.
void send_probe_req();
// Changes the interval in seconds (0 or less gives 30).
void set_probe_interval(int seconds);
// The interval in seconds the thread probes at (or will, when started).
int get_probe_interval();
