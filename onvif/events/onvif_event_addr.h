// The local address that goes into a consumer address: the one a camera can
// reach the notification server at.
#pragma once

// The address for a device at device_host into dst (len bytes, "" when none):
// the chosen server's configured address, else GetBestIp, else the server's
// own address text (IPv6 when ipv6 is set and it listens on IPv6). 1 when
// something was written.
int GetEventServiceIp(int https, int ipv6, const char* device_host, char* dst, int len);
// The first interface address of the host's family in the same network as the
// host (by the interface's prefix length) into dst; IPv4 is preferred when the
// host resolves to both. 1 when one was found, else 0 and dst is left alone.
int GetBestIp(const char* host, char* dst, int len);
