// WS-Discovery Probe messages (2005/04 namespaces): one asking for devices, one
// asking for network video transmitters.
#pragma once

// Probe texts with one %s for the message uuid.
extern const char probe_req1[]; // Types tds:Device
extern const char probe_req2[]; // Types dn:NetworkVideoTransmitter

// Writes probe text 1 or 2 with a fresh uuid into buf. Returns the length, or
// -1 for another number or when the text does not fit.
int onvif_probe_format(int which, char* buf, int size);
