// UDP media sockets of the RTSP client: unicast RTP/RTCP sockets, multicast
// group sockets and the process-wide allocator of local RTP ports.
#pragma once

#include <cstdint>

// The next local RTP port (RTCP goes on the next one): 40000, 40002, ... 65534,
// then 40000 again. Any thread.
uint16_t rtsp_get_udp_port();

// A UDP socket of family (AF_INET or AF_INET6) with 2 MiB buffers, bound to the
// wildcard address on port; -1 (logged) on failure.
int rcua_init_udp_connection(uint16_t port, int family);
// A UDP socket joined to the multicast group (IPv4 or IPv6 literal) on the
// default interface and bound to port; -1 (logged) on failure.
int rcua_init_mc_connection(uint16_t port, const char* group);
