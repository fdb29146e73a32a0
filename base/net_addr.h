// Host address rules: IPv4 and IPv6 literals with zones (RFC 4007, RFC 6874 for
// "%25" in URIs), masks and prefixes, and socket address helpers.
#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>

// Longest IPv6 address part and zone accepted in a literal.
constexpr int IPV6_ADDR_TEXT_MAX = 45;
constexpr int IPV6_ZONE_TEXT_MAX = 64;

// 1 when text is a dotted IPv4 address.
int is_ipv4_address(const char* text);
// 1 when text is an IPv6 literal, optionally with "%zone", bare or in brackets.
int is_ipv6_address(const char* text);
int is_ip_address(const char* text);

// Checks an unbracketed IPv6 literal; on success stores the address (when addr is
// given) and a pointer to the zone inside text (null without zone). 1 or 0.
int split_ipv6_literal(const char* text, struct in6_addr* addr, const char** zone);

// In place: "addr%25zone" becomes "addr%zone" when that is a valid zoned literal.
void decode_ipv6_uri_scope(char* text);

// Writes host as it goes into a URI or Host header (IPv6 in brackets, the zone as
// "%25" only when keep_zone). 1 when it fitted, else 0 (the text is cut).
int format_uri_host(const char* host, char* buffer, int size, int keep_zone);

// Gives a link-local IPv6 host the zone of the reference literal. 1 when done;
// 0 (host unchanged) when a condition fails or the result does not fit in size.
int inherit_ipv6_scope(char* host, int size, const char* reference);

// Loopback and link-local tests; bytes are in network order.
int is_ipv4_local_address(const void* address_bytes);
int is_ipv6_local_address(const struct in6_addr* address);
int is_local_address(const struct sockaddr* address);
int is_ipv4_linklocal_address(const void* address_bytes);
int is_ipv6_linklocal_address(const struct in6_addr* address);
int is_linklocal_address(const struct sockaddr* address);

// 1 when the first prefix bits agree; IPv4 values in network order, a prefix of
// 0 comparing all 32 bits.
int is_same_ipv4_network(uint32_t a, uint32_t b, int prefix);
int is_same_ipv6_network(const struct in6_addr* a, const struct in6_addr* b, int prefix);

// Leading one bits of an IPv4 or IPv6 mask text; 0 for no address.
int get_mask_length(const char* mask);
// Leading one bits of a netmask socket address; 0 for other families.
int get_mask_length_by_sockaddr(const struct sockaddr* netmask);
// The mask of a prefix length as text (IPv4: prefix 0 gives all bits set);
// the buffer is left as it was for other families. Returns buffer.
char* get_mask_by_length(int family, int prefix, char* buffer, int size);

// Port in host order for IPv4 and IPv6, else 0.
uint16_t get_sockaddr_port(const struct sockaddr* address);
// Address as text for IPv4 and IPv6; the buffer unchanged otherwise. Returns buffer.
char* get_sockaddr_ip(const struct sockaddr* address, char* buffer, int size);
