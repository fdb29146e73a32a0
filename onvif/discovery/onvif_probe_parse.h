// WS-Discovery: one announced device (ProbeMatch or Hello) into a DEVICE_BINFO
// record, with the scope list and the choice of an IPv6 service address.
#pragma once

#include "base/xml_node.h"
#include "onvif/model/onvif_types.h"

#include <cstdint>

// Splits a Scopes text at spaces (runs count as one) into the record's scopes,
// each cut to 127 characters, stopping at MAX_SCOPE_NUMS. Returns the count.
int onvif_parse_scopes(const char* text, DEVICE_BINFO* info);

// Picks the first http(s) XAddrs entry whose host is a usable IPv6 literal
// (not ::, ::1, multicast or IPv4-mapped); a link-local host gets "%ifindex".
// 1 with out filled, else 0 (out untouched).
int select_ipv6_probe_xaddr(const char* xaddrs, uint32_t ifindex, onvif_XAddr* out);

// Fills info from a ProbeMatch or Hello element. ifindex is 0 for a message
// received on an IPv4 socket, else the receiving interface. 1 when XAddrs gave
// an address with a host and a port, else 0.
int onvif_parse_device_binfo(XMLN* node, DEVICE_BINFO* info, uint32_t ifindex);
