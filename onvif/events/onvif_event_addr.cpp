// Choice of the local address handed to cameras in consumer addresses.
#include "onvif/events/onvif_event_addr.h"

#include "base/net_addr.h"
#include "base/net_conn.h"
#include "base/net_if.h"
#include "onvif/events/onvif_event.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Picks the local address that a camera is told to send its notifications to. A configured server
// address wins; otherwise the camera's host is resolved and compared with each interface's
// network, and the server's own address text is the last resort. Each stage signals failure by
// leaving the destination empty, which is what lets the next one run.
void copy_text(char* dst, int len, const char* src)
{
    if (len > 0)
        snprintf(dst, size_t(len), "%s", src);
}

// The interface table, grown once to the size it asks for; null on failure.
unsigned char* read_ifinfo_table()
{
    int size = 15000;
    auto* table = static_cast<unsigned char*>(malloc(size_t(size)));
    if (table == nullptr)
        return nullptr;
    int r = get_ifinfo_table(table, &size);
    // A result of 0 means the buffer was too small and size now holds the wanted length. There is
    // one retry; if the table has outgrown that too, the lookup fails.
    if (r == 0) {
        free(table);
        table = static_cast<unsigned char*>(malloc(size_t(size)));
        if (table == nullptr)
            return nullptr;
        r = get_ifinfo_table(table, &size);
    }
    if (r != 1) {
        free(table);
        return nullptr;
    }
    return table;
}

bool same_network(const IF_INFO_ENTRY& e, const ZR_SOCKADDR& host)
{
    if (e.family == AF_INET && host.has_ipv4) {
        struct in_addr a;
        return inet_pton(AF_INET, e.addr, &a) == 1 &&
               is_same_ipv4_network(a.s_addr, host.addr4.sin_addr.s_addr, e.prefix_len);
    }
    if (e.family == AF_INET6 && !host.has_ipv4 && host.has_ipv6) {
        struct in6_addr a;
        return split_ipv6_literal(e.addr, &a, nullptr) == 1 &&
               is_same_ipv6_network(&a, &host.addr6.sin6_addr, e.prefix_len);
    }
    return false;
}

} // namespace

int GetBestIp(const char* host, char* dst, int len)
{
    if (host == nullptr || host[0] == '\0' || dst == nullptr || len <= 0)
        return 0;
    ZR_SOCKADDR addr;
    if (!get_address_by_name(host, ZR_LOOKUP_TCP, &addr))
        return 0;
    unsigned char* table = read_ifinfo_table();
    if (table == nullptr)
        return 0;
    uint32_t count;
    memcpy(&count, table, 4);
    int found = 0;
    for (uint32_t i = 0; i < count && !found; i++) {
        IF_INFO_ENTRY e;
        // The size of a table holding i entries is also the offset of entry i. Copying the entry
        // out avoids relying on the alignment of the byte buffer.
        memcpy(&e, table + IF_INFO_TABLE_SIZE(int(i)), sizeof(e));
        e.addr[sizeof(e.addr) - 1] = '\0';
        if (same_network(e, addr)) {
            copy_text(dst, len, e.addr);
            found = 1;
        }
    }
    free(table);
    return found;
}

int GetEventServiceIp(int https, int ipv6, const char* device_host, char* dst, int len)
{
    if (dst == nullptr || len <= 0)
        return 0;
    dst[0] = '\0';
    const char* configured = onvif_event_server_addr(https);
    // A configured address is used as it stands, without checking that the camera's network
    // matches it.
    if (configured && configured[0])
        copy_text(dst, len, configured);
    else
        GetBestIp(device_host, dst, len);
    if (dst[0] == '\0') {
        http_srv_s* srv = onvif_event_server(https);
        if (srv != nullptr)
            copy_text(dst, len, (ipv6 && srv->v6_socket > 0) ? srv->v6_text : srv->v4_text);
    }
    return dst[0] != '\0';
}
