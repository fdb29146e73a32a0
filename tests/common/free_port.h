// A loopback TCP port nobody listens on now, for servers a test starts itself and
// for addresses that must stay closed.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <random>

namespace vxtest {

// What a check of 127.0.0.1:port asks.
enum class PortCheck {
    // Nothing holds it: no listener, connection or TIME_WAIT. A port a test hands out
    // must pass this, since a connection's TIME_WAIT would refuse its server's bind.
    Unheld,
    // A listener could bind it now, as servers do (SO_REUSEADDR): only another
    // listener holds it, a closed connection's TIME_WAIT does not.
    Listenable,
};

// True when 127.0.0.1:port passes the check.
inline bool loopbackPortFree(int port, PortCheck check)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    if (check == PortCheck::Listenable) {
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    }
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (ok && check == PortCheck::Listenable)
        ok = listen(fd, 1) == 0;
    close(fd);
    return ok;
}

// The port lies below the kernel's ephemeral range: a port handed out by the kernel
// would be free for it to hand out again, to an outgoing connection or a port-0
// server of a test running beside this one, before this test binds it (the bind
// then fails) or while it must stay closed (a "closed" camera then answers).
inline int freeLoopbackPort()
{
    int ephemeralLow = 32768;
    if (FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(range, "%d", &ephemeralLow) != 1)
            ephemeralLow = 32768;
        std::fclose(range);
    }
    if (ephemeralLow > 12000) {
        static std::mt19937 random(std::random_device {}());
        std::uniform_int_distribution<int> pick(10000, ephemeralLow - 1);
        for (int attempt = 0; attempt < 500; ++attempt) {
            const int port = pick(random);
            if (loopbackPortFree(port, PortCheck::Unheld))
                return port;
        }
    }
    // A machine whose ephemeral range starts low: let the kernel choose.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// A TCP socket listening on a loopback port the kernel picks, with `backlog`; its
// port in *port. -1 (and *port untouched) when none could be made.
inline int listenLoopback(int backlog, int* port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

} // namespace vxtest
