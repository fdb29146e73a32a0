// UDP media sockets of the RTSP client (RFC 2326 section 12.39 client ports;
// multicast membership as RFC 3376 / RFC 3810 through the socket options).
#include "media/rtsp/rtsp_udp.h"

#include "base/net_addr.h"
#include "base/net_conn.h"
#include "base/sys_log.h"
#include "base/sys_os.h"

#include <arpa/inet.h>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Hands out local port numbers in steps of two and opens UDP sockets bound to a given port. The
// counter next_port is the only state kept between calls and port_mutex guards it. It does not
// test whether a port is free, so one already in use shows up only when bind fails. Both openers
// create the socket, enlarge its buffers and bind it to the wildcard address, and the multicast
// one joins its group before the bind. A returned descriptor belongs to the caller, and after -1
// no socket stays open.
constexpr uint16_t FIRST_PORT = 40000;
constexpr uint16_t LAST_PORT = 65534;
constexpr int MEDIA_SOCKET_BUFFER = 0x200000;

std::mutex port_mutex;
uint16_t next_port = FIRST_PORT;

// A refused size only logs a warning, and the socket goes on with the system's default buffer.
// Linux caps a larger request at its configured maximum without reporting an error.
void set_buffers(int fd)
{
    int size = MEDIA_SOCKET_BUFFER;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size)) != 0)
        log_ios_print(LL_WARN, "%s, setsockopt SO_RCVBUF error!\r\n", "rcua_init_udp_connection");
    if (setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size)) != 0)
        log_ios_print(LL_WARN, "%s, setsockopt SO_SNDBUF error!\r\n", "rcua_init_udp_connection");
}

// Binds fd to the wildcard address of family on port; false (socket closed) on failure.
bool bind_wildcard(int fd, int family, uint16_t port, const char* who)
{
    int rc;
    if (family == AF_INET6) {
        struct sockaddr_in6 addr;
        memset(&addr, 0, sizeof(addr));
        addr.sin6_family = AF_INET6;
        addr.sin6_addr = in6addr_any;
        addr.sin6_port = htons(port);
        rc = bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr));
    } else {
        struct sockaddr_in addr;
        memset(&addr, 0, sizeof(addr));
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        addr.sin_port = htons(port);
        rc = bind(fd, reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr));
    }
    if (rc != 0) {
        log_ios_print(LL_ERROR, "%s, Bind udp socket fail, port = %d, error = %s\r\n", who, port,
                      sys_os_get_socket_error());
        // Closed only after the error text was fetched, since close may change errno. Callers just
        // return -1 and must not close fd again.
        close(fd);
        return false;
    }
    return true;
}

} // namespace

uint16_t rtsp_get_udp_port()
{
    std::lock_guard<std::mutex> lock(port_mutex);
    uint16_t port = next_port;
    // 65532 is followed by 65534, and 65534 by 40000. The even start and the step of 2 keep port +
    // 1 free for RTCP, at most 65535.
    next_port = port >= LAST_PORT ? FIRST_PORT : static_cast<uint16_t>(port + 2);
    return port;
}

int rcua_init_udp_connection(uint16_t port, int family)
{
    // Any other family becomes IPv4, so the socket and the address built in bind_wildcard agree.
    if (family != AF_INET && family != AF_INET6)
        family = AF_INET;
    int fd = socket(family, SOCK_DGRAM, 0);
    if (fd < 0) {
        log_ios_print(LL_ERROR, "%s, socket SOCK_DGRAM error!\n", "rcua_init_udp_connection");
        return -1;
    }
    set_buffers(fd);
    return bind_wildcard(fd, family, port, "rcua_init_udp_connection") ? fd : -1;
}

int rcua_init_mc_connection(uint16_t port, const char* group)
{
    ZR_SOCKADDR addr;
    // The order matters: null is caught first, then anything that is not an address literal, so no
    // host name reaches the lookup.
    if (group == nullptr || !is_ip_address(group) || !get_address_by_name(group, ZR_LOOKUP_UDP, &addr) ||
        (!addr.has_ipv4 && !addr.has_ipv6)) {
        log_ios_print(LL_ERROR, "%s, invalid multicase address %s!\n", "rcua_init_mc_connection",
                      group != nullptr ? group : "");
        return -1;
    }
    // IPv4 wins when both address kinds are filled in.
    int family = addr.has_ipv4 ? AF_INET : AF_INET6;
    int fd = socket(family, SOCK_DGRAM, 0);
    if (fd < 0) {
        log_ios_print(LL_ERROR, "%s, socket SOCK_DGRAM error!\n", "rcua_init_mc_connection");
        return -1;
    }
    int on = 1;
    // Has to be set before bind to let several sockets on this host share the group's port.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    set_buffers(fd);
    int hops = 64;
    int rc;
    if (family == AF_INET) {
        unsigned char ttl = 64;
        unsigned char loop = 1;
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl));
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof(loop));
        struct ip_mreq mreq;
        memset(&mreq, 0, sizeof(mreq));
        mreq.imr_multiaddr = addr.addr4.sin_addr;
        // INADDR_ANY leaves the choice of interface to the system, as index 0 does for IPv6 below.
        mreq.imr_interface.s_addr = htonl(INADDR_ANY);
        rc = setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof(mreq));
        if (rc != 0)
            log_ios_print(LL_ERROR, "%s, setsockopt IP_ADD_MEMBERSHIP error!%s\r\n", "rcua_init_mc_connection",
                          sys_os_get_socket_error());
    } else {
        unsigned int loop = 1;
        setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, &hops, sizeof(hops));
        setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, &loop, sizeof(loop));
        struct ipv6_mreq mreq;
        memset(&mreq, 0, sizeof(mreq));
        mreq.ipv6mr_multiaddr = addr.addr6.sin6_addr;
        mreq.ipv6mr_interface = 0;
        rc = setsockopt(fd, IPPROTO_IPV6, IPV6_JOIN_GROUP, &mreq, sizeof(mreq));
        if (rc != 0)
            log_ios_print(LL_ERROR, "%s, setsockopt IPV6_JOIN_GROUP error!%s\r\n", "rcua_init_mc_connection",
                          sys_os_get_socket_error());
    }
    // Without membership the group's packets may never arrive, so a failed join ends the call,
    // while the results of the other options are ignored.
    if (rc != 0) {
        close(fd);
        return -1;
    }
    return bind_wildcard(fd, family, port, "rcua_init_mc_connection") ? fd : -1;
}
