// The computer's own interfaces: the interface table, the route and default
// addresses, and the gateway and DNS server read from the Linux system files.
#pragma once

#include <cstdint>
#include <sys/socket.h>

// One entry of the interface table; entries follow a uint32 count without gaps.
struct IF_INFO_ENTRY {
    uint16_t family;     // AF_INET or AF_INET6
    uint16_t prefix_len;
    char addr[66];       // at most 64 characters and a NUL
};
static_assert(sizeof(IF_INFO_ENTRY) == 70, "interface table entries are 70 bytes");

// Bytes needed for a table of n entries.
constexpr int IF_INFO_TABLE_SIZE(int n) { return 4 + 70 * n; }

// Lists the up interface addresses of both families into buffer (size in/out:
// capacity given, bytes needed returned). 1 when all fitted, 0 when the buffer was
// too small, -1 when the system list cannot be read.
int get_ifinfo_table(void* buffer, int* size);

// 1 when text is 127.0.0.1 or ::1, or lies in the network of one of the
// computer's interface addresses of its family.
int is_local_ip_net(const char* text);

// First up, non-loopback interface address of the family that is neither
// loopback nor link-local; out must hold a sockaddr of that family. 1 when found.
int get_route_if_ip(int family, struct sockaddr_storage* out);
// For address->ss_family: the route address, else the first table entry. 1 or 0.
int get_default_if_ip(struct sockaddr_storage* address);
// The default interface address as text, or the loopback address of the family.
char* get_local_ip(int family, char* buffer, int size);

// Gateway of the default route from "/proc/net/route" in a static buffer; null
// when missing. The _from form reads another file (tests).
const char* get_default_gateway();
const char* get_default_gateway_from(const char* path);
// First literal "nameserver" of "/etc/resolv.conf" in a static buffer; empty
// when none.
const char* get_dns_server();
const char* get_dns_server_from(const char* path);
