// The computer's interfaces (getifaddrs), default addresses, gateway and DNS server.
#include "base/net_if.h"

#include "base/net_addr.h"
#include "base/sys_log.h"

#include <arpa/inet.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <strings.h>

namespace {

// Builds a table of the machine's IPv4 and IPv6 addresses that are up, using getifaddrs, and scans
// two Linux text files for the gateway and the name server. get_ifinfo_table packs the entries,
// and read_ifinfo_table wraps it in a heap block that its caller frees. is_local_ip_net and the
// fallback in get_default_if_ip walk that table, while get_route_if_ip goes over the system list
// itself, starting from the same filter. The file readers return pointers to static buffers, so a
// later call can overwrite a result still in use.
bool entry_family_ok(const struct ifaddrs* ifa)
{
    // The null test comes first because getifaddrs may list an interface without an address, and
    // sa_family is read through that pointer.
    return ifa->ifa_addr != nullptr && (ifa->ifa_flags & IFF_UP) &&
           (ifa->ifa_addr->sa_family == AF_INET || ifa->ifa_addr->sa_family == AF_INET6);
}

size_t sockaddr_len(int family)
{
    // Whatever is not AF_INET counts as IPv6 here, so callers must have filtered the family
    // before.
    return family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
}

// Reads the interface table into a heap block (starting at 15000 bytes, then the
// size asked for); null when it cannot be read.
unsigned char* read_ifinfo_table(int* count)
{
    // Room for 214 entries, as 4 + 70 * 214 = 14984.
    int size = 15000;
    // The second pass uses the size reported by the first. If addresses were added in between and
    // it is too small again, the result is null, not a third try.
    for (int attempt = 0; attempt < 2; attempt++) {
        unsigned char* table = static_cast<unsigned char*>(malloc(size));
        if (table == nullptr)
            return nullptr;
        int needed = size;
        int r = get_ifinfo_table(table, &needed);
        if (r == 1) {
            uint32_t n;
            memcpy(&n, table, 4);
            *count = static_cast<int>(n);
            return table;
        }
        free(table);
        if (r < 0)
            return nullptr;
        size = needed;
    }
    return nullptr;
}

char g_gateway[32];
char g_dns_server[64];

} // namespace

int get_ifinfo_table(void* buffer, int* size)
{
    if (size == nullptr)
        return 0;
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        log_ios_print(LL_ERROR, "%s, getifaddrs failed\r\n", "get_ifinfo_table");
        return -1;
    }
    // A null buffer or a size of zero or less gives capacity 0: nothing is stored and the call
    // just reports the bytes needed.
    int capacity = buffer != nullptr && *size > 0 ? *size : 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    uint32_t total = 0;
    uint32_t written = 0;
    for (struct ifaddrs* ifa = list; ifa != nullptr; ifa = ifa->ifa_next) {
        if (!entry_family_ok(ifa))
            continue;
        // Counted before the fit test, so total includes entries left out. With three addresses
        // and 150 bytes, two entries fit (144) and the third would need 214: the stored count is
        // 2, size becomes 214 and the result is 0.
        total++;
        if (IF_INFO_TABLE_SIZE(static_cast<int>(written) + 1) > capacity)
            continue;
        IF_INFO_ENTRY entry;
        // Keeps stray stack bytes behind the address text out of the caller's table.
        memset(&entry, 0, sizeof(entry));
        entry.family = ifa->ifa_addr->sa_family;
        entry.prefix_len = static_cast<uint16_t>(get_mask_length_by_sockaddr(ifa->ifa_netmask));
        get_sockaddr_ip(ifa->ifa_addr, entry.addr, sizeof(entry.addr));
        memcpy(out + IF_INFO_TABLE_SIZE(static_cast<int>(written)), &entry, sizeof(entry));
        written++;
    }
    freeifaddrs(list);
    if (capacity >= 4)
        memcpy(out, &written, 4);
    *size = IF_INFO_TABLE_SIZE(static_cast<int>(total));
    // Even an empty list needs 4 bytes for its count, so a smaller buffer gives 0 although no
    // entry was dropped.
    return written == total && capacity >= 4 ? 1 : 0;
}

int is_local_ip_net(const char* text)
{
    if (text == nullptr)
        return 0;
    struct in_addr v4;
    struct in6_addr v6;
    int family;
    if (inet_pton(AF_INET, text, &v4) == 1) {
        family = AF_INET;
        // Answered before the table is read, so loopback counts as local even when the interfaces
        // cannot be listed.
        if (v4.s_addr == htonl(INADDR_LOOPBACK))
            return 1;
    } else if (split_ipv6_literal(text, &v6, nullptr)) {
        family = AF_INET6;
        if (IN6_IS_ADDR_LOOPBACK(&v6))
            return 1;
    } else {
        return 0;
    }
    int count = 0;
    unsigned char* table = read_ifinfo_table(&count);
    if (table == nullptr)
        return 0;
    int found = 0;
    for (int i = 0; i < count && !found; i++) {
        IF_INFO_ENTRY entry;
        memcpy(&entry, table + IF_INFO_TABLE_SIZE(i), sizeof(entry));
        if (entry.family != family)
            continue;
        if (family == AF_INET) {
            struct in_addr other;
            if (inet_pton(AF_INET, entry.addr, &other) == 1)
                found = is_same_ipv4_network(v4.s_addr, other.s_addr, entry.prefix_len);
        } else {
            struct in6_addr other;
            if (inet_pton(AF_INET6, entry.addr, &other) == 1)
                found = is_same_ipv6_network(&v6, &other, entry.prefix_len);
        }
    }
    free(table);
    return found;
}

int get_route_if_ip(int family, struct sockaddr_storage* out)
{
    if (out == nullptr || (family != AF_INET && family != AF_INET6))
        return 0;
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        log_ios_print(LL_ERROR, "%s, getifaddrs failed\r\n", "get_route_if_ip");
        return 0;
    }
    int found = 0;
    for (struct ifaddrs* ifa = list; ifa != nullptr && !found; ifa = ifa->ifa_next) {
        if (!entry_family_ok(ifa) || (ifa->ifa_flags & IFF_LOOPBACK) || ifa->ifa_addr->sa_family != family)
            continue;
        if (family == AF_INET) {
            const sockaddr_in* sin = reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr);
            if (is_ipv4_local_address(&sin->sin_addr) || is_ipv4_linklocal_address(&sin->sin_addr))
                continue;
        } else {
            const sockaddr_in6* sin6 = reinterpret_cast<const sockaddr_in6*>(ifa->ifa_addr);
            if (is_ipv6_local_address(&sin6->sin6_addr) || is_ipv6_linklocal_address(&sin6->sin6_addr))
                continue;
        }
        // Without a match out stays untouched. Just the family's own length is copied, since the
        // source may be shorter than a sockaddr_storage.
        memset(out, 0, sizeof(*out));
        memcpy(out, ifa->ifa_addr, sockaddr_len(family));
        found = 1;
    }
    freeifaddrs(list);
    return found;
}

int get_default_if_ip(struct sockaddr_storage* address)
{
    if (address == nullptr)
        return 0;
    // Saved because address is both input and output and gets zeroed further down.
    int family = address->ss_family;
    if (family != AF_INET && family != AF_INET6)
        return 0;
    if (get_route_if_ip(family, address))
        return 1;
    int count = 0;
    unsigned char* table = read_ifinfo_table(&count);
    if (table == nullptr)
        return 0;
    int found = 0;
    // The table also holds loopback and link-local addresses, so this pass can return one that
    // get_route_if_ip skipped.
    for (int i = 0; i < count && !found; i++) {
        IF_INFO_ENTRY entry;
        memcpy(&entry, table + IF_INFO_TABLE_SIZE(i), sizeof(entry));
        if (entry.family != family)
            continue;
        memset(address, 0, sizeof(*address));
        address->ss_family = static_cast<sa_family_t>(family);
        if (family == AF_INET)
            found = inet_pton(AF_INET, entry.addr, &reinterpret_cast<sockaddr_in*>(address)->sin_addr) == 1;
        else
            found = inet_pton(AF_INET6, entry.addr, &reinterpret_cast<sockaddr_in6*>(address)->sin6_addr) == 1;
    }
    free(table);
    if (!found)
        address->ss_family = static_cast<sa_family_t>(family);
    return found;
}

char* get_local_ip(int family, char* buffer, int size)
{
    // Bad arguments hand the buffer back unchanged, so it may not hold any text.
    if (buffer == nullptr || size < 1 || (family != AF_INET && family != AF_INET6))
        return buffer;
    struct sockaddr_storage address;
    memset(&address, 0, sizeof(address));
    address.ss_family = static_cast<sa_family_t>(family);
    if (get_default_if_ip(&address))
        return get_sockaddr_ip(reinterpret_cast<sockaddr*>(&address), buffer, size);
    snprintf(buffer, size, "%s", family == AF_INET ? "127.0.0.1" : "::1");
    return buffer;
}

const char* get_default_gateway_from(const char* path)
{
    FILE* file = path != nullptr ? fopen(path, "r") : nullptr;
    if (file == nullptr)
        return nullptr;
    char line[512];
    const char* result = nullptr;
    while (result == nullptr && fgets(line, sizeof(line), file) != nullptr) {
        char iface[64], dest[64], gateway[64];
        // The heading row is skipped here too, as its second column is a word and not the all-zero
        // destination of a default route.
        if (sscanf(line, "%63s %63s %63s", iface, dest, gateway) != 3 || strcmp(dest, "00000000") != 0)
            continue;
        char* end = nullptr;
        // The field is the address as a hexadecimal number in host order: on a little-endian
        // machine 0101A8C0 lies in memory as C0 A8 01 01, which is 192.168.1.1.
        unsigned long value = strtoul(gateway, &end, 16);
        if (end == gateway || *end != '\0')
            continue;
        struct in_addr addr;
        addr.s_addr = static_cast<uint32_t>(value); // stored as the kernel wrote it
        if (inet_ntop(AF_INET, &addr, g_gateway, sizeof(g_gateway)) != nullptr)
            result = g_gateway;
    }
    fclose(file);
    return result;
}

const char* get_default_gateway()
{
    return get_default_gateway_from("/proc/net/route");
}

const char* get_dns_server_from(const char* path)
{
    // Cleared first, so a failure gives an empty string and not an earlier answer. The loop below
    // also runs on the buffer being empty.
    g_dns_server[0] = '\0';
    FILE* file = path != nullptr ? fopen(path, "r") : nullptr;
    if (file == nullptr) {
        log_ios_print(LL_ERROR, "open file %s failed\r\n", path != nullptr ? path : "(null)");
        return g_dns_server;
    }
    char line[512];
    while (g_dns_server[0] == '\0' && fgets(line, sizeof(line), file) != nullptr) {
        const char* p = line;
        while (*p == ' ' || *p == '\t')
            p++;
        if (strncasecmp(p, "nameserver", 10) != 0)
            continue;
        p += 10;
        // Demands a blank after the keyword, so a longer word such as "nameservers" does not
        // match.
        if (*p != ' ' && *p != '\t')
            continue;
        while (*p == ' ' || *p == '\t')
            p++;
        char value[64];
        size_t n = 0;
        // Stops at 63 characters, which leaves room for the NUL here and in g_dns_server, which
        // has the same size.
        while (p[n] != '\0' && !isspace(static_cast<unsigned char>(p[n])) && n < sizeof(value) - 1)
            n++;
        memcpy(value, p, n);
        value[n] = '\0';
        // A value refused here leaves g_dns_server empty, so the loop goes on to the next line.
        if (is_ipv4_address(value) || split_ipv6_literal(value, nullptr, nullptr))
            memcpy(g_dns_server, value, n + 1);
    }
    fclose(file);
    return g_dns_server;
}

const char* get_dns_server()
{
    return get_dns_server_from("/etc/resolv.conf");
}
