// WS-Discovery sockets: one UDP socket per IPv4 interface address, one per
// IPv6-capable interface, and the listeners of multicast announcements.
#pragma once

#include <cstdint>

constexpr int WSD_PORT = 3702;
constexpr int PROBE_MAX_IPV4 = 8;
constexpr int PROBE_MAX_IPV6 = 8;

// One IPv6 interface: the probe socket (replies come back to it) and the
// listener of announcements to [ff02::c]:3702 on that interface. 0 is empty.
struct IPV6_PROBE {
    int fd;
    uint32_t ifindex;
    int group_fd;
};

// The socket set of one discovery run; 0 marks an empty entry.
struct PROBE_SOCKETS {
    int ipv4_socks[PROBE_MAX_IPV4];
    int ipv4_group_fd; // announcements to 239.255.255.250:3702 on the probed addresses
    IPV6_PROBE ipv6Probes[PROBE_MAX_IPV6];
};

// UDP socket bound to ip:3702 (port 0 when taken) and joined to
// 239.255.255.250 on that address; ip in network order. The socket, or 0.
int onvif_probe_init(uint32_t ip);

// Builds the set: only ip (a dotted IPv4 address) when given, else every IPv4
// interface address but 0.0.0.0 and 127.0.0.1 and every IPv6-capable interface.
// sockets must be zeroed; failures leave entries 0 and are logged.
void onvif_probe_open_sockets(PROBE_SOCKETS* sockets, const char* ip);
void onvif_probe_init_ifs(PROBE_SOCKETS* sockets);

// Closes every descriptor of the set and zeroes it.
void onvif_probe_close_sockets(PROBE_SOCKETS* sockets);
