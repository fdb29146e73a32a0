// WS-Discovery sockets over UDP 3702: IPv4 per interface address, IPv6 per
// interface (link-local addresses first), and the announcement listeners.
#include "onvif/discovery/onvif_probe_socket.h"

#include "base/net_addr.h"
#include "base/net_if.h"
#include "base/sys_log.h"
#include "base/sys_os.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kGroup4[] = "239.255.255.250";
constexpr char kGroup6[] = "ff02::c";
// First guess in bytes; onvif_probe_init_ifs enlarges the buffer once if the table needs more.
constexpr int kFirstTableSize = 15000;

// Joins the IPv4 group on each probed address with a socket bound to the group
// itself, so that it hears only announcements. 0 when none joined.
int open_ipv4_group_listener(const int* socks)
{
    static const char kFunc[] = "onvif_probe_group4";
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    // Descriptor 0 is valid for the system but stands for "no socket" in these tables, so it is
    // closed and treated as a failure.
    if (fd <= 0) {
        if (fd == 0)
            close(fd);
        log_ios_print(LL_ERROR, "%s, socket SOCK_DGRAM error!\r\n", kFunc);
        return 0;
    }
    int on = 1;
    // Lets port 3702 be shared with other sockets on this host that set the option too, such as
    // another discovery program.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    struct sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(WSD_PORT);
    inet_pton(AF_INET, kGroup4, &addr.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        log_ios_print(LL_WARN, "%s, bind error! %s\r\n", kFunc, sys_os_get_socket_error());
        close(fd);
        return 0;
    }
    int joined = 0;
    for (int i = 0; i < PROBE_MAX_IPV4; i++) {
        if (socks[i] <= 0)
            continue;
        struct sockaddr_in local = {};
        socklen_t len = sizeof(local);
        // The interface address is read back from each probe socket, so the listener joins exactly
        // where probing works. Empty slots were skipped above.
        if (getsockname(socks[i], reinterpret_cast<sockaddr*>(&local), &len) != 0)
            continue;
        struct ip_mreq mreq = {};
        mreq.imr_multiaddr = addr.sin_addr;
        mreq.imr_interface = local.sin_addr;
        if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof(mreq)) == 0)
            joined++;
    }
    // One membership is enough to keep the listener; a failed join on one address does not affect
    // the others.
    if (joined == 0) {
        close(fd);
        return 0;
    }
    return fd;
}

// Socket bound to [ff02::c%ifindex]:3702 and joined to that group on the
// interface; 0 when that is refused.
int open_ipv6_group_listener(uint32_t ifindex)
{
    static const char kFunc[] = "onvif_probe_group6";
    int fd = socket(AF_INET6, SOCK_DGRAM, 0);
    if (fd <= 0) {
        if (fd == 0)
            close(fd);
        return 0;
    }
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
    struct sockaddr_in6 addr = {};
    addr.sin6_family = AF_INET6;
    addr.sin6_port = htons(WSD_PORT);
    // ff02::c exists on every link, so the bind needs the interface index to know which one is
    // meant.
    addr.sin6_scope_id = ifindex;
    inet_pton(AF_INET6, kGroup6, &addr.sin6_addr);
    struct ipv6_mreq mreq = {};
    mreq.ipv6mr_multiaddr = addr.sin6_addr;
    mreq.ipv6mr_interface = ifindex;
    // The join is tried only after a successful bind; a failure of either ends in the same log
    // line and close.
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0
        || setsockopt(fd, IPPROTO_IPV6, IPV6_JOIN_GROUP, &mreq, sizeof(mreq)) != 0) {
        log_ios_print(LL_WARN, "%s, ifindex %u: %s\r\n", kFunc, ifindex, sys_os_get_socket_error());
        close(fd);
        return 0;
    }
    return fd;
}

// One IPv6 probe socket bound to the address; 0 on failure.
int open_ipv6_probe(const struct sockaddr_in6* source, uint32_t ifindex)
{
    int fd = socket(AF_INET6, SOCK_DGRAM, 0);
    if (fd < 0)
        return 0;
    if (fd == 0) {
        close(fd); // descriptor 0 means "no socket" throughout
        return 0;
    }
    struct sockaddr_in6 addr = *source;
    // Port 0 lets the system pick a free port. Replies come back to that port, while announcements
    // sent to 3702 reach the group listener.
    addr.sin6_port = 0;
    // A link-local address is ambiguous without its interface and cannot be bound without the
    // index; other addresses need none.
    addr.sin6_scope_id = IN6_IS_ADDR_LINKLOCAL(&addr.sin6_addr) ? ifindex : 0;
    unsigned int index = ifindex;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0
        || setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, &index, sizeof(index)) != 0) {
        log_ios_print(LL_WARN, "%s, ifindex %u: %s\r\n", "onvif_probe_init_ifs", ifindex,
            sys_os_get_socket_error());
        close(fd);
        return 0;
    }
    return fd;
}

// Opens at most one probe socket per interface. Pass 0 looks at link-local addresses and pass 1 at
// the rest, so an interface with fe80::1 and 2001:db8::1 uses fe80::1, and the other only if no
// link-local socket could be opened.
void open_ipv6_probes(PROBE_SOCKETS* sockets)
{
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        log_ios_print(LL_ERROR, "%s, getifaddrs failed\r\n", "onvif_probe_init_ifs");
        return;
    }
    for (int pass = 0; pass < 2; pass++) {
        for (struct ifaddrs* ifa = list; ifa != nullptr; ifa = ifa->ifa_next) {
            if (ifa->ifa_addr == nullptr || ifa->ifa_addr->sa_family != AF_INET6)
                continue;
            const auto* a6 = reinterpret_cast<const struct sockaddr_in6*>(ifa->ifa_addr);
            bool link_local = IN6_IS_ADDR_LINKLOCAL(&a6->sin6_addr);
            // Skips link-local addresses in pass 1 and all others in pass 0.
            if ((pass == 0) != link_local)
                continue;
            if (!(ifa->ifa_flags & IFF_UP) || !(ifa->ifa_flags & IFF_MULTICAST) || (ifa->ifa_flags & IFF_LOOPBACK))
                continue;
            if (IN6_IS_ADDR_UNSPECIFIED(&a6->sin6_addr) || IN6_IS_ADDR_LOOPBACK(&a6->sin6_addr))
                continue;
            uint32_t ifindex = if_nametoindex(ifa->ifa_name);
            if (ifindex == 0)
                continue;
            int free_slot = -1;
            bool taken = false;
            for (int i = 0; i < PROBE_MAX_IPV6; i++) {
                if (sockets->ipv6Probes[i].fd > 0 && sockets->ipv6Probes[i].ifindex == ifindex)
                    taken = true;
                if (sockets->ipv6Probes[i].fd == 0 && free_slot < 0)
                    free_slot = i;
            }
            // An interface already served is skipped, and so is every further interface once
            // PROBE_MAX_IPV6 slots are in use.
            if (taken || free_slot < 0)
                continue;
            int fd = open_ipv6_probe(a6, ifindex);
            // The slot stays free after a failure, so another address of the same interface still
            // gets its turn.
            if (fd <= 0)
                continue;
            IPV6_PROBE* slot = &sockets->ipv6Probes[free_slot];
            slot->fd = fd;
            slot->ifindex = ifindex;
            // May be 0: the interface is then still probed, only without a listener for
            // announcements.
            slot->group_fd = open_ipv6_group_listener(ifindex);
            char text[64] = {};
            inet_ntop(AF_INET6, &a6->sin6_addr, text, sizeof(text));
            log_ios_print(LL_INFO, "%s, probe init, ipv6=%s%%%u\r\n", "onvif_probe_init_ifs", text, ifindex);
        }
    }
    // a6 points into this list, so it can be freed only after both passes.
    freeifaddrs(list);
}

// Setting the descriptor to 0 marks the entry empty, so a second call does nothing and the slot
// can be filled again.
void close_fd(int* fd)
{
    if (*fd > 0)
        close(*fd);
    *fd = 0;
}

} // namespace

// Opens the IPv4 probe socket for one local address, given in network byte order, and joins the
// group on it. Returns the descriptor, or 0 on failure.
int onvif_probe_init(uint32_t ip)
{
    static const char kFunc[] = "onvif_probe_init";
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        log_ios_print(LL_ERROR, "%s, socket SOCK_DGRAM error!\r\n", kFunc);
        return 0;
    }
    if (fd == 0) {
        // Descriptor 0 marks an empty entry, so it cannot be kept.
        close(fd);
        log_ios_print(LL_ERROR, "%s, socket SOCK_DGRAM error!\r\n", kFunc);
        return 0;
    }
    int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0)
        log_ios_print(LL_WARN, "%s, setsockopt SO_REUSEADDR error!\r\n", kFunc);

    struct sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = ip;
    addr.sin_port = htons(WSD_PORT);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        log_ios_print(LL_WARN, "%s, bind port %d failed\r\n", kFunc, WSD_PORT);
        // With port 3702 refused, the socket takes any free port. Probing still works, since
        // replies go to the port a probe was sent from.
        addr.sin_port = 0;
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            log_ios_print(LL_ERROR, "%s, bind error! %s\r\n", kFunc, sys_os_get_socket_error());
            close(fd);
            return 0;
        }
    }

    struct ip_mreq mreq = {};
    inet_pton(AF_INET, kGroup4, &mreq.imr_multiaddr);
    mreq.imr_interface.s_addr = ip;
    if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof(mreq)) != 0) {
        log_ios_print(LL_ERROR, "%s, setsockopt IP_ADD_MEMBERSHIP error! %s\r\n", kFunc,
            sys_os_get_socket_error());
        close(fd);
        return 0;
    }
    return fd;
}

// Fills the IPv4 slots from the interface table, then the IPv6 slots. Free IPv6 slots are
// recognised by descriptor 0, so sockets must be zeroed or closed by onvif_probe_close_sockets
// before.
void onvif_probe_init_ifs(PROBE_SOCKETS* sockets)
{
    static const char kFunc[] = "onvif_probe_init_ifs";
    std::vector<unsigned char> table(kFirstTableSize);
    int size = int(table.size());
    int r = get_ifinfo_table(table.data(), &size);
    // A result of 0 with a larger size means that the buffer was too small and size holds what is
    // needed. This is tried once more only; a second failure is logged below.
    if (r == 0 && size > int(table.size())) {
        table.resize(size_t(size));
        r = get_ifinfo_table(table.data(), &size);
    }
    if (r == 1) {
        uint32_t count;
        // The table is a 4-byte count followed directly by the entries. They are copied out
        // because they may not be aligned for direct access: entry 0 starts at offset 4.
        memcpy(&count, table.data(), 4);
        int next = 0;
        for (uint32_t i = 0; i < count && next < PROBE_MAX_IPV4; i++) {
            IF_INFO_ENTRY entry;
            memcpy(&entry, table.data() + 4 + sizeof(IF_INFO_ENTRY) * i, sizeof(entry));
            // Ensures that the string functions below stop within the entry.
            entry.addr[sizeof(entry.addr) - 1] = '\0';
            if (entry.family != AF_INET || strcmp(entry.addr, "0.0.0.0") == 0
                || strcmp(entry.addr, "127.0.0.1") == 0)
                continue;
            struct in_addr ip;
            if (inet_pton(AF_INET, entry.addr, &ip) != 1)
                continue;
            // The slot is used up even when opening fails and stores 0, which the other loops
            // skip.
            sockets->ipv4_socks[next++] = onvif_probe_init(ip.s_addr);
            log_ios_print(LL_INFO, "%s, probe init, ip=%s\r\n", kFunc, entry.addr);
        }
    } else {
        log_ios_print(LL_ERROR, "%s, get_ifinfo_table failed\r\n", kFunc);
    }
    // Runs even when the IPv4 table could not be read, so IPv6 discovery does not depend on it.
    open_ipv6_probes(sockets);
}

// A valid ip uses only the first IPv4 slot and opens no IPv6 sockets.
void onvif_probe_open_sockets(PROBE_SOCKETS* sockets, const char* ip)
{
    if (ip != nullptr && ip[0] != '\0') {
        struct in_addr addr;
        if (inet_pton(AF_INET, ip, &addr) == 1) {
            sockets->ipv4_socks[0] = onvif_probe_init(addr.s_addr);
            log_ios_print(LL_INFO, "%s, probe init, ip=%s\r\n", "onvif_probe_thread", ip);
        }
    } else {
        onvif_probe_init_ifs(sockets);
    }
    // Must come after the probe sockets are open, because the listener takes the addresses to join
    // from them.
    sockets->ipv4_group_fd = open_ipv4_group_listener(sockets->ipv4_socks);
}

// Leaves every descriptor and interface index at 0, the state in which onvif_probe_open_sockets
// can fill the table again.
void onvif_probe_close_sockets(PROBE_SOCKETS* sockets)
{
    for (int i = 0; i < PROBE_MAX_IPV4; i++)
        close_fd(&sockets->ipv4_socks[i]);
    close_fd(&sockets->ipv4_group_fd);
    for (int i = 0; i < PROBE_MAX_IPV6; i++) {
        close_fd(&sockets->ipv6Probes[i].fd);
        close_fd(&sockets->ipv6Probes[i].group_fd);
        sockets->ipv6Probes[i].ifindex = 0;
    }
}
