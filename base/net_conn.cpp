// Name look-up (getaddrinfo, zoned IPv6 literals) and TCP connect with time-out.
#include "base/net_conn.h"

#include "base/io_gate.h"
#include "base/net_addr.h"
#include "base/sys_log.h"
#include "base/sys_os.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

socklen_t address_length(int family)
{
    // Any family other than AF_INET gets the IPv6 size, so callers must have ruled out other
    // families, as tcp_connect_timeout does.
    return family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
}

// A decimal zone must be 1..4294967295; any other zone must name an interface.
bool zone_to_scope_id(const char* zone, uint32_t* scope_id)
{
    bool digits = *zone != '\0';
    for (const char* p = zone; *p != '\0'; p++) {
        if (*p < '0' || *p > '9')
            digits = false;
    }
    // A zone made only of digits is never looked up as an interface name: "12" becomes scope 12,
    // while "0" and "4294967296" are refused. Something like "en0" goes to if_nametoindex.
    if (digits) {
        errno = 0;
        char* end = nullptr;
        unsigned long long value = strtoull(zone, &end, 10);
        if (errno != 0 || *end != '\0' || value < 1 || value > 4294967295ULL)
            return false;
        *scope_id = static_cast<uint32_t>(value);
        return true;
    }
    unsigned int index = if_nametoindex(zone);
    if (index == 0)
        return false;
    *scope_id = index;
    return true;
}

// Connects without a helper thread: a non-blocking connect watched in short
// slices. The socket is registered with the gate while it connects, so a stop
// shuts it down and wakes the wait at once; the slices bound the wait anyway.
int connect_with_gate(MacOnvifIo::Gate* gate, int fd, const struct sockaddr* address, int ms)
{
    constexpr int kSliceMs = 50;
    const int flags = fcntl(fd, F_GETFL, 0);
    // Takes over fd: it is closed on every failure and returned only when connected. Registration
    // fails on a stopped gate, so no connect is started after a stop.
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 || !gate->watchConnectedSocket(fd)) {
        close(fd);
        return -1;
    }
    bool connected = false;
    if (connect(fd, address, address_length(address->sa_family)) == 0) {
        // A connect interrupted by a signal carries on in the kernel, so EINTR is waited for just
        // like EINPROGRESS.
        connected = true;
    } else if (errno == EINPROGRESS || errno == EINTR) {
        const uint32_t start = sys_os_get_ms();
        for (;;) {
            if (gate->isStopped())
                break;
            // The unsigned subtraction stays right when the millisecond counter wraps. With ms 120
            // the waits are at most 50, 50 and 20, then a last poll of 0 before giving up.
            const int left = ms - static_cast<int>(sys_os_get_ms() - start);
            pollfd wait {fd, POLLOUT, 0};
            const int n = poll(&wait, 1, std::clamp(left, 0, kSliceMs));
            if (n > 0) {
                int error = 0;
                socklen_t length = sizeof(error);
                // Poll also reports a failed connect as ready, so SO_ERROR decides. The gate is
                // asked again because stop() sets its flag before shutting the socket down, and
                // that shutdown can be what woke the poll.
                connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0
                    && !gate->isStopped();
                break;
            }
            if ((n < 0 && errno != EINTR) || left <= 0)
                break;
        }
    }
    // Drops the gate's duplicate on success and failure alike; while it exists, closing fd would
    // not close the connection.
    gate->clearConnectedSocket();
    // The caller gets the socket back with its original flags, without the O_NONBLOCK set for the
    // wait.
    if (!connected || fcntl(fd, F_SETFL, flags) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Checks the form only and never asks a resolver. A zone naming no existing interface still passes
// here, though get_address_by_name refuses it. Bracketed IPv6 is not accepted.
bool is_address_literal(const char* host)
{
    if (host == nullptr || host[0] == '\0')
        return false;
    struct in_addr v4;
    struct in6_addr v6;
    const char* zone = nullptr;
    return inet_pton(AF_INET, host, &v4) == 1 || split_ipv6_literal(host, &v6, &zone);
}

int get_address_by_name(const char* host, int kind, ZR_SOCKADDR* result)
{
    if (result == nullptr)
        return 0;
    // Cleared before any other check, so a failed look-up leaves an all-zero result with neither
    // has_ flag set.
    memset(result, 0, sizeof(*result));
    if (host == nullptr || host[0] == '\0' || (kind != ZR_LOOKUP_TCP && kind != ZR_LOOKUP_UDP))
        return 0;

    struct in6_addr v6;
    const char* zone = nullptr;
    // Literals are settled without getaddrinfo, and a literal fills just one family.
    if (split_ipv6_literal(host, &v6, &zone)) {
        uint32_t scope_id = 0;
        if (zone != nullptr && !zone_to_scope_id(zone, &scope_id))
            return 0;
        result->addr6.sin6_family = AF_INET6;
        result->addr6.sin6_addr = v6;
        result->addr6.sin6_scope_id = scope_id;
        result->has_ipv6 = 1;
        return 1;
    }
    struct in_addr v4;
    if (inet_pton(AF_INET, host, &v4) == 1) {
        result->addr4.sin_family = AF_INET;
        result->addr4.sin_addr = v4;
        result->has_ipv4 = 1;
        return 1;
    }

    struct addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_UNSPEC;
    // Naming one socket type keeps getaddrinfo from listing the same address once per type.
    hints.ai_socktype = kind == ZR_LOOKUP_TCP ? SOCK_STREAM : SOCK_DGRAM;
    struct addrinfo* list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0)
        return 0;
    // Later entries overwrite earlier ones, so the last address of each family is the one kept.
    // Ports are zeroed to match the literal paths.
    for (struct addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in)) {
            memcpy(&result->addr4, ai->ai_addr, sizeof(sockaddr_in));
            result->addr4.sin_port = 0;
            result->has_ipv4 = 1;
        } else if (ai->ai_family == AF_INET6 && ai->ai_addrlen >= sizeof(sockaddr_in6)) {
            memcpy(&result->addr6, ai->ai_addr, sizeof(sockaddr_in6));
            result->addr6.sin6_port = 0;
            result->has_ipv6 = 1;
        }
    }
    freeaddrinfo(list);
    return 1;
}

int tcp_connect_timeout(const struct sockaddr* address, int ms)
{
    if (address == nullptr || (address->sa_family != AF_INET && address->sa_family != AF_INET6))
        return -1;
    uint32_t start = sys_os_get_ms();
    int fd = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        log_ios_print(LL_ERROR, "%s, socket failed\n", "tcp_connect_timeout");
        return 0;
    }
    int limit_ms = ms > 0 ? ms : 0;
    struct timeval tv;
    // 2500 ms becomes 2 s and 500000 us. On Linux the send time-out also limits a blocking
    // connect.
    tv.tv_sec = limit_ms / 1000;
    tv.tv_usec = (limit_ms % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));

    MacOnvifIo::Gate* gate = MacOnvifIo::statusGate;
    // From here connect_with_gate owns fd and closes it if the connect fails.
    if (gate != nullptr)
        return connect_with_gate(gate, fd, address, limit_ms);

    for (;;) {
        // After an interrupted attempt the connection may already be complete when connect is
        // called again, so EISCONN counts as success.
        if (connect(fd, address, address_length(address->sa_family)) == 0 || errno == EISCONN)
            return fd;
        int err = errno;
        // Only EINTR within the limit is retried; any other error ends the attempt.
        if (static_cast<int>(sys_os_get_ms() - start) > limit_ms || err != EINTR) {
            close(fd);
            return -1;
        }
    }
}

int tcp_connect(const char* host, int port, int ms)
{
    if (host == nullptr)
        return -1;
    char service[16];
    snprintf(service, sizeof(service), "%d", port);
    struct addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* list = nullptr;
    if (getaddrinfo(host, service, &hints, &list) != 0) {
        log_ios_print(LL_ERROR, "Failed to resolve hostname %s\r\n", host);
        return -1;
    }
    int fd = -1;
    // Addresses are tried in the resolver's order until one connects. Each gets the full ms, so
    // two unreachable addresses with 3000 ms can take about 6 seconds.
    for (struct addrinfo* ai = list; ai != nullptr && fd < 1; ai = ai->ai_next) {
        fd = tcp_connect_timeout(ai->ai_addr, ms);
        // Covers both failure values of tcp_connect_timeout, -1 and 0, and turns them into -1 for
        // the caller.
        if (fd < 1) {
            log_ios_print(LL_ERROR, "Connect hostname %s failed\r\n", host);
            fd = -1;
        }
    }
    freeaddrinfo(list);
    return fd;
}
