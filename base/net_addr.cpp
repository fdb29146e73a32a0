// Host address rules: IPv4/IPv6 literals, zones (RFC 4007, RFC 6874), masks.
#include "base/net_addr.h"

#include <arpa/inet.h>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Accepts the unreserved characters of URIs. A '%' is not among them, so a literal with a second
// percent sign is refused. The cast matters because isalnum is undefined for negative char values.
bool is_zone_char(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~';
}

int leading_ones(const unsigned char* bytes, int count)
{
    int bits = 0;
    for (int i = 0; i < count; i++) {
        unsigned char b = bytes[i];
        if (b == 0xFF) {
            bits += 8;
            continue;
        }
        while (b & 0x80) {
            bits++;
            b = static_cast<unsigned char>(b << 1);
        }
        break;
    }
    return bits;
}

} // namespace

// inet_pton wants all four decimal parts, so short forms such as "10.1" are refused.
int is_ipv4_address(const char* text)
{
    struct in_addr addr;
    return text != nullptr && inet_pton(AF_INET, text, &addr) == 1 ? 1 : 0;
}

// Cuts the text at the first '%' and checks both halves separately, since inet_pton does not take
// a zone. The zone is checked for length and characters only, not for an existing interface.
// Brackets are refused here; is_ipv6_address strips them first. The returned zone points into text
// and lives no longer than it.
int split_ipv6_literal(const char* text, struct in6_addr* addr, const char** zone)
{
    if (text == nullptr)
        return 0;
    const char* percent = strchr(text, '%');
    size_t addr_len = percent != nullptr ? static_cast<size_t>(percent - text) : strlen(text);
    if (addr_len < 1 || addr_len > static_cast<size_t>(IPV6_ADDR_TEXT_MAX))
        return 0;
    if (percent != nullptr) {
        // A trailing '%' with nothing after it is an error, not a literal without a zone.
        size_t zone_len = strlen(percent + 1);
        if (zone_len < 1 || zone_len > static_cast<size_t>(IPV6_ZONE_TEXT_MAX))
            return 0;
        for (size_t i = 0; i < zone_len; i++) {
            if (!is_zone_char(percent[1 + i]))
                return 0;
        }
    }
    char part[IPV6_ADDR_TEXT_MAX + 1];
    memcpy(part, text, addr_len);
    part[addr_len] = '\0';
    struct in6_addr parsed;
    if (inet_pton(AF_INET6, part, &parsed) != 1)
        return 0;
    // Outputs are written only after every check has passed, so a failed call leaves them
    // untouched.
    if (addr != nullptr)
        *addr = parsed;
    if (zone != nullptr)
        *zone = percent != nullptr ? percent + 1 : nullptr;
    return 1;
}

int is_ipv6_address(const char* text)
{
    if (text == nullptr)
        return 0;
    if (text[0] == '[') {
        size_t len = strlen(text);
        // The shortest accepted form has one character between the brackets. The upper limit, 45 +
        // 1 + 64 = 110 characters, is what the inner buffer holds besides its terminator.
        if (len < 3 || text[len - 1] != ']' || len - 2 > IPV6_ADDR_TEXT_MAX + 1 + IPV6_ZONE_TEXT_MAX)
            return 0;
        char inner[IPV6_ADDR_TEXT_MAX + 1 + IPV6_ZONE_TEXT_MAX + 1];
        memcpy(inner, text + 1, len - 2);
        inner[len - 2] = '\0';
        return split_ipv6_literal(inner, nullptr, nullptr);
    }
    return split_ipv6_literal(text, nullptr, nullptr);
}

int is_ip_address(const char* text)
{
    return is_ipv4_address(text) || is_ipv6_address(text) ? 1 : 0;
}

void decode_ipv6_uri_scope(char* text)
{
    if (text == nullptr)
        return;
    char* escape = strstr(text, "%25");
    // With nothing after "%25" the text is left alone, as "25" may then be the zone itself.
    if (escape == nullptr || escape[3] == '\0')
        return;
    size_t len = strlen(text);
    if (len > IPV6_ADDR_TEXT_MAX + 3 + IPV6_ZONE_TEXT_MAX)
        return;
    char candidate[IPV6_ADDR_TEXT_MAX + 3 + IPV6_ZONE_TEXT_MAX + 1];
    size_t head = static_cast<size_t>(escape - text) + 1; // up to and including '%'
    memcpy(candidate, text, head);
    // Skips the "25" and copies the rest with its terminator. For "fe80::1%25en0", len is 13 and
    // head is 8, so 13 - 8 - 2 + 1 = 4 bytes are copied: "en0" and the null.
    memcpy(candidate + head, escape + 3, len - head - 2 + 1);
    const char* zone = nullptr;
    // Host names and malformed literals fail this check and stay as they were. The decoded text is
    // two characters shorter, so it fits in place.
    if (split_ipv6_literal(candidate, nullptr, &zone) && zone != nullptr)
        memcpy(text, candidate, strlen(candidate) + 1);
}

int format_uri_host(const char* host, char* buffer, int size, int keep_zone)
{
    if (host == nullptr || buffer == nullptr || size < 1)
        return 0;
    const char* zone = nullptr;
    int n;
    // IPv4 addresses, names and hosts already in brackets fail the split and are copied unchanged
    // below.
    if (split_ipv6_literal(host, nullptr, &zone)) {
        if (zone != nullptr) {
            // The zone starts just after the '%', so zone - 1 is where the address ends.
            // "fe80::1%en0" becomes "[fe80::1%25en0]", or "[fe80::1]" without the zone.
            int addr_len = static_cast<int>(zone - 1 - host);
            n = keep_zone ? snprintf(buffer, size, "[%.*s%%25%s]", addr_len, host, zone)
                          : snprintf(buffer, size, "[%.*s]", addr_len, host);
        } else {
            n = snprintf(buffer, size, "[%s]", host);
        }
    } else {
        n = snprintf(buffer, size, "%s", host);
    }
    // snprintf returns the length the full text needs, so a value of size or more means it was
    // cut.
    return n >= 0 && n < size ? 1 : 0;
}

int inherit_ipv6_scope(char* host, int size, const char* reference)
{
    if (host == nullptr || reference == nullptr || size < 1)
        return 0;
    const char* ref_zone = nullptr;
    if (!split_ipv6_literal(reference, nullptr, &ref_zone) || ref_zone == nullptr)
        return 0;
    struct in6_addr addr;
    const char* host_zone = nullptr;
    if (!split_ipv6_literal(host, &addr, &host_zone) || !is_ipv6_linklocal_address(&addr))
        return 0;
    // A zone the host already has is left out of the length and so gets replaced.
    size_t addr_len = host_zone != nullptr ? static_cast<size_t>(host_zone - 1 - host) : strlen(host);
    size_t zone_len = strlen(ref_zone);
    // The two extra bytes are the '%' and the terminator: "fe80::2" with zone "en0" needs 7 + 1 +
    // 3 + 1 = 12.
    if (addr_len + 1 + zone_len + 1 > static_cast<size_t>(size))
        return 0;
    // The reference may share memory with host, so its zone is copied before host is overwritten.
    // The split has already limited it to IPV6_ZONE_TEXT_MAX characters.
    char zone_copy[IPV6_ZONE_TEXT_MAX + 1];
    memcpy(zone_copy, ref_zone, zone_len + 1);
    host[addr_len] = '%';
    memcpy(host + addr_len + 1, zone_copy, zone_len + 1);
    return 1;
}

int is_ipv4_local_address(const void* address_bytes)
{
    return address_bytes != nullptr && static_cast<const unsigned char*>(address_bytes)[0] == 127 ? 1 : 0;
}

int is_ipv6_local_address(const struct in6_addr* address)
{
    return address != nullptr && IN6_IS_ADDR_LOOPBACK(address) ? 1 : 0;
}

int is_local_address(const struct sockaddr* address)
{
    if (address == nullptr)
        return 0;
    if (address->sa_family == AF_INET)
        return is_ipv4_local_address(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    if (address->sa_family == AF_INET6)
        return is_ipv6_local_address(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    return 0;
}

int is_ipv4_linklocal_address(const void* address_bytes)
{
    if (address_bytes == nullptr)
        return 0;
    const unsigned char* b = static_cast<const unsigned char*>(address_bytes);
    return b[0] == 169 && b[1] == 254 ? 1 : 0;
}

int is_ipv6_linklocal_address(const struct in6_addr* address)
{
    if (address == nullptr)
        return 0;
    // Tests fe80::/10: the mask keeps the top two bits of the second byte, so fe80 to febf match
    // and fec0 does not.
    return address->s6_addr[0] == 0xFE && (address->s6_addr[1] & 0xC0) == 0x80 ? 1 : 0;
}

int is_linklocal_address(const struct sockaddr* address)
{
    if (address == nullptr)
        return 0;
    if (address->sa_family == AF_INET)
        return is_ipv4_linklocal_address(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    if (address->sa_family == AF_INET6)
        return is_ipv6_linklocal_address(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    return 0;
}

int is_same_ipv4_network(uint32_t a, uint32_t b, int prefix)
{
    uint32_t mask = 0xFFFFFFFFu;
    // Prefix 24 gives 0xFFFFFF00. Shifting a 32-bit value by 32 is undefined, so 0 is kept out of
    // the shift and, like other values outside 1..31, leaves the full mask.
    if (prefix > 0 && prefix < 32)
        mask = 0xFFFFFFFFu << (32 - prefix);
    return (ntohl(a) & mask) == (ntohl(b) & mask) ? 1 : 0;
}

int is_same_ipv6_network(const struct in6_addr* a, const struct in6_addr* b, int prefix)
{
    if (a == nullptr || b == nullptr)
        return 0;
    // Unlike the IPv4 version, a prefix of 0 or less matches any two addresses.
    if (prefix <= 0)
        return 1;
    if (prefix > 128)
        prefix = 128;
    int whole = prefix / 8;
    if (memcmp(a->s6_addr, b->s6_addr, whole) != 0)
        return 0;
    int rest = prefix % 8;
    // Whole bytes were enough. For prefix 128 this also keeps the code below from reading a byte
    // past the 16. Prefix 60, by contrast, compares 7 bytes and then the top 4 bits of the next
    // with mask 0xF0.
    if (rest == 0)
        return 1;
    unsigned char mask = static_cast<unsigned char>(0xFF << (8 - rest));
    return (a->s6_addr[whole] & mask) == (b->s6_addr[whole] & mask) ? 1 : 0;
}

int get_mask_length(const char* mask)
{
    if (mask == nullptr)
        return 0;
    struct in_addr v4;
    if (inet_pton(AF_INET, mask, &v4) == 1)
        return leading_ones(reinterpret_cast<const unsigned char*>(&v4), 4);
    struct in6_addr v6;
    if (inet_pton(AF_INET6, mask, &v6) == 1)
        return leading_ones(v6.s6_addr, 16);
    return 0;
}

int get_mask_length_by_sockaddr(const struct sockaddr* netmask)
{
    if (netmask == nullptr)
        return 0;
    if (netmask->sa_family == AF_INET)
        return leading_ones(reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(netmask)->sin_addr), 4);
    if (netmask->sa_family == AF_INET6)
        return leading_ones(reinterpret_cast<const sockaddr_in6*>(netmask)->sin6_addr.s6_addr, 16);
    return 0;
}

char* get_mask_by_length(int family, int prefix, char* buffer, int size)
{
    if (buffer == nullptr || size < 1)
        return buffer;
    if (family == AF_INET) {
        uint32_t mask = 0xFFFFFFFFu;
        if (prefix > 0 && prefix < 32)
            mask = 0xFFFFFFFFu << (32 - prefix);
        struct in_addr addr;
        addr.s_addr = htonl(mask);
        if (inet_ntop(AF_INET, &addr, buffer, static_cast<socklen_t>(size)) == nullptr)
            buffer[0] = '\0';
    } else if (family == AF_INET6) {
        struct in6_addr addr;
        memset(&addr, 0, sizeof(addr));
        // Prefix 10 sets bytes 0xFF and 0xC0, giving "ffc0::"; a negative prefix sets no bits and
        // gives "::".
        int bits = prefix > 128 ? 128 : prefix;
        for (int i = 0; i < bits; i++)
            addr.s6_addr[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
        if (inet_ntop(AF_INET6, &addr, buffer, static_cast<socklen_t>(size)) == nullptr)
            buffer[0] = '\0';
    }
    return buffer;
}

uint16_t get_sockaddr_port(const struct sockaddr* address)
{
    if (address == nullptr)
        return 0;
    if (address->sa_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
    if (address->sa_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
    return 0;
}

char* get_sockaddr_ip(const struct sockaddr* address, char* buffer, int size)
{
    if (address == nullptr || buffer == nullptr || size < 1)
        return buffer;
    const char* r = nullptr;
    if (address->sa_family == AF_INET)
        r = inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, buffer, static_cast<socklen_t>(size));
    else if (address->sa_family == AF_INET6)
        r = inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, buffer, static_cast<socklen_t>(size));
    else
        return buffer;
    // A buffer too small for the address ends up as an empty string. The scope id of an IPv6
    // address is not part of the text.
    if (r == nullptr)
        buffer[0] = '\0';
    return buffer;
}
