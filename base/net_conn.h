// Name look-up and TCP connections within a time-out, cancellable through the
// calling thread's I/O gate.
#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>

// Result of a name look-up; ports are left 0 for the caller to set.
struct ZR_SOCKADDR {
    uint8_t has_ipv4;
    uint8_t has_ipv6;
    struct sockaddr_in addr4;
    struct sockaddr_in6 addr6; // scope id set for a zoned literal
};

// Kind of socket a look-up is for.
enum { ZR_LOOKUP_TCP = 0, ZR_LOOKUP_UDP = 1 };

// Fills result (zeroed first). Address literals (dotted IPv4, IPv6 with its zone
// giving the scope id) are parsed without a look-up; other hosts go to the system
// resolver. 1 or 0.
int get_address_by_name(const char* host, int kind, ZR_SOCKADDR* result);

// True when host is a dotted IPv4 or an IPv6 literal: its look-up never blocks.
bool is_address_literal(const char* host);

// Connects a new TCP socket to address within ms milliseconds; with a gate on the
// calling thread the connect runs under it. The connected descriptor, -1 on
// failure (socket closed), 0 when no socket can be made.
int tcp_connect_timeout(const struct sockaddr* address, int ms);

// Resolves host and tries each address with tcp_connect_timeout. Descriptor or -1.
int tcp_connect(const char* host, int port, int ms);
