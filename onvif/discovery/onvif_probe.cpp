// WS-Discovery thread: probe cycles through the I/O gate, the receive pass and
// the start and stop of a discovery run.
#include "onvif/discovery/onvif_probe.h"

#include "base/io_gate.h"
#include "base/net_addr.h"
#include "base/sys_log.h"
#include "base/wake_pipe.h"
#include "onvif/discovery/onvif_probe_schedule.h"
#include "onvif/discovery/onvif_probe_socket.h"
#include "onvif/discovery/onvif_probe_text.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/select.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// Longest wait for one send. A socket gets two per cycle, so one that hangs can hold the cycle for
// about 1500 ms.
constexpr int kSendLimitMs = 750;
constexpr int kProbeBufferSize = 10240;
constexpr int kDatagramBufferSize = 8192;

// Cleared by stop_probe and checked in the thread's loop and between sends, so a stop also cuts a
// cycle short.
std::atomic<bool> macProbeRunning{false};
std::atomic<bool> macProbeRequested{false};
std::atomic<int> macProbeInterval{PROBE_DEFAULT_INTERVAL};

// Non-null while a run exists; start_probe and stop_probe test and change it under
// macProbeLifecycle.
std::unique_ptr<std::thread> macProbeThread;
// Static because the thread is given a pointer to it; it is rewritten just when no thread exists.
// 16 bytes hold the longest IPv4 text, 15 characters, and its zero byte.
char macProbeIp[16];
// Created before the thread starts and destroyed after it is joined, so the thread reads it
// without a lock.
std::unique_ptr<MacOnvifIo::Gate> macProbeIo;

// The thread waits for replies until the next cycle is due; a byte on this pipe
// wakes it earlier (a cycle asked for, a new interval, the stop).
WAKE_PIPE g_probeWake = {-1, -1};
std::mutex g_probeWakeMutex; // guards writing to the pipe and closing it

void close_probe_wake()
{
    // Without the lock, a signal from another thread could land on a descriptor number that has
    // just been closed and reused.
    std::lock_guard<std::mutex> guard(g_probeWakeMutex);
    wake_pipe_close(&g_probeWake);
}

void wake_probe_thread()
{
    std::lock_guard<std::mutex> guard(g_probeWakeMutex);
    wake_pipe_signal(&g_probeWake, "probe");
}

// Held by stop_probe through the join, so the probe thread must not call start_probe or
// stop_probe: it would wait for itself.
std::mutex macProbeLifecycle;
// Held while sockets are opened, sent on and closed. The receive pass goes without it: the same
// thread opened the sockets, and stop_probe closes them after the join.
std::mutex probeSockets;
PROBE_SOCKETS g_sockets;

int interval_or_default(int seconds)
{
    return seconds > 0 ? seconds : PROBE_DEFAULT_INTERVAL;
}

int64_t steady_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One datagram through the gate, so that stopping never waits on the socket.
// The send result, or -1 with errno EAGAIN when the gate gave no answer.
int sendProbePacket(int fd, const char* data, int len, const sockaddr* to, uint32_t tolen)
{
    MacOnvifIo::Gate* gate = macProbeIo.get();
    // The job may outlast this call, so it gets its own descriptor and copies of the address and
    // text instead of references to the caller's.
    int copy = gate != nullptr ? dup(fd) : -1;
    if (copy < 0)
        return -1;
    auto socket = std::make_shared<MacOnvifIo::Socket>(copy);
    struct sockaddr_storage dest = {};
    memcpy(&dest, to, tolen < sizeof(dest) ? tolen : sizeof(dest));
    std::string text(data, size_t(len));
    std::optional<std::pair<int, int>> result;
    try {
        result = gate->run(kSendLimitMs, [socket, text = std::move(text), dest, tolen]() {
            ssize_t n = sendto(socket->fd, text.data(), text.size(), MSG_DONTWAIT,
                reinterpret_cast<const sockaddr*>(&dest), socklen_t(tolen));
            // errno belongs to the thread that made the call, so it is carried back with the
            // result and set again for the caller below.
            return std::make_pair(int(n), n < 0 ? errno : 0);
        });
    } catch (const std::exception&) {
        result.reset();
    }
    if (!result) {
        errno = EAGAIN;
        return -1;
    }
    errno = result->second;
    return result->first;
}

void send_one(int fd, int which, const sockaddr* to, uint32_t len)
{
    char buffer[kProbeBufferSize];
    int length = onvif_probe_format(which, buffer, sizeof(buffer));
    if (length < 0)
        return;
    int sent = sendProbePacket(fd, buffer, length, to, len);
    // A full socket buffer or an unanswered gate is passed over quietly, as the next cycle sends
    // again; other failures and short sends are logged.
    if (sent != length && !(sent < 0 && (errno == EAGAIN || errno == ENOBUFS)))
        log_ios_print(LL_ERROR, "%s, rlen = %d, slen = %d\r\n", "sendProbe", sent, length);
}

void sendProbe(int fd, const sockaddr* to, uint32_t len)
{
    send_one(fd, 1, to, len);
    // A stop between the two messages skips the pause and the second one.
    if (!macProbeRunning.load())
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    send_one(fd, 2, to, len);
}

void send_cycle()
{
    std::lock_guard<std::mutex> guard(probeSockets);
    struct sockaddr_in group4 = {};
    group4.sin_family = AF_INET;
    group4.sin_port = htons(WSD_PORT);
    inet_pton(AF_INET, "239.255.255.250", &group4.sin_addr);
    for (int i = 0; i < PROBE_MAX_IPV4 && macProbeRunning.load(); i++) {
        // Zero counts as an empty slot as well as -1, since the static table starts out zeroed.
        if (g_sockets.ipv4_socks[i] > 0)
            sendProbe(g_sockets.ipv4_socks[i], reinterpret_cast<sockaddr*>(&group4), sizeof(group4));
    }
    struct sockaddr_in6 group6 = {};
    group6.sin6_family = AF_INET6;
    group6.sin6_port = htons(WSD_PORT);
    inet_pton(AF_INET6, "ff02::c", &group6.sin6_addr);
    for (int i = 0; i < PROBE_MAX_IPV6 && macProbeRunning.load(); i++) {
        const IPV6_PROBE& slot = g_sockets.ipv6Probes[i];
        if (slot.fd <= 0)
            continue;
        // ff02::c is link-local, so the same address needs the interface index of each socket to
        // say which link it means.
        group6.sin6_scope_id = slot.ifindex;
        sendProbe(slot.fd, reinterpret_cast<sockaddr*>(&group6), sizeof(group6));
    }
}

// Reads one datagram from fd and hands it on; oversized ones are dropped whole.
void receive_one(int fd, uint32_t ifindex)
{
    char buffer[kDatagramBufferSize + 1];
    ssize_t n = recv(fd, buffer, kDatagramBufferSize, MSG_DONTWAIT | MSG_TRUNC);
    // Whether recv reports the full length under MSG_TRUNC or caps it at the buffer size, an
    // oversized datagram gives at least 8192 and is dropped. One of exactly 8192 bytes goes too.
    if (n < 1 || n >= kDatagramBufferSize)
        return;
    onvif_probe_datagram(buffer, int(n), ifindex);
}

void onvif_probe_net_rx(int wait_ms)
{
    // The code below fills PROBE_MAX_IPV4 + 2 * PROBE_MAX_IPV6 + 2 entries, which fits while
    // PROBE_MAX_IPV4 is at least 1. Extend the size when adding descriptors.
    struct Watched {
        int fd;
        uint32_t ifindex;
    } watched[2 * (PROBE_MAX_IPV4 + PROBE_MAX_IPV6) + 1];
    int count = 0;
    for (int i = 0; i < PROBE_MAX_IPV4; i++)
        watched[count++] = {g_sockets.ipv4_socks[i], 0};
    watched[count++] = {g_sockets.ipv4_group_fd, 0};
    for (int i = 0; i < PROBE_MAX_IPV6; i++) {
        watched[count++] = {g_sockets.ipv6Probes[i].fd, g_sockets.ipv6Probes[i].ifindex};
        watched[count++] = {g_sockets.ipv6Probes[i].group_fd, g_sockets.ipv6Probes[i].ifindex};
    }

    fd_set readable;
    FD_ZERO(&readable);
    int max_fd = 0;
    const int wake_fd = g_probeWake.read_fd;
    if (wake_fd < 0 && wait_ms > 100)
        wait_ms = 100; // nothing would wake a longer wait for the stop
    watched[count++] = {wake_fd, 0};
    for (int i = 0; i < count; i++) {
        int fd = watched[i].fd;
        // FD_SET on a number of FD_SETSIZE or more would write outside the set, so such a socket
        // goes unwatched.
        if (fd >= 1 && fd < FD_SETSIZE) {
            FD_SET(fd, &readable);
            if (fd > max_fd)
                max_fd = fd;
        }
    }
    if (max_fd == 0) { // not even the wake pipe: wait out the time
        std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
        return;
    }
    // Split into seconds and microseconds: 2500 ms becomes 2 and 500000.
    struct timeval tv = {wait_ms / 1000, (wait_ms % 1000) * 1000};
    if (select(max_fd + 1, &readable, nullptr, nullptr, &tv) <= 0)
        return;
    // Left undrained, the pipe would make each later select return at once. The bytes carry no
    // meaning; the thread rereads its flags after this pass.
    if (wake_fd >= 1 && wake_fd < FD_SETSIZE && FD_ISSET(wake_fd, &readable))
        wake_pipe_drain(&g_probeWake);
    // Takes one datagram per ready socket; further ones stay queued and make the next select
    // return immediately.
    for (int i = 0; i < count; i++) {
        int fd = watched[i].fd;
        if (fd >= 1 && fd < FD_SETSIZE && fd != wake_fd && FD_ISSET(fd, &readable))
            receive_one(fd, watched[i].ifindex);
    }
}

void onvif_probe_thread(const char* ip)
{
    {
        // Opening happens on the probe thread, so start_probe does not wait for it.
        std::lock_guard<std::mutex> guard(probeSockets);
        onvif_probe_open_sockets(&g_sockets, ip);
    }
    if (!macProbeRunning.load())
        return;
    int64_t last_cycle_ms = steady_ms();
    bool first_pass = true;
    while (macProbeRunning.load()) {
        // Reads and clears in one step: requests made before this point merge into one cycle, and
        // one that arrives during send_cycle survives for the next pass.
        bool requested = macProbeRequested.exchange(false);
        if (onvif_probe_cycle_due(first_pass, requested, steady_ms(), &last_cycle_ms,
                macProbeInterval.load()))
            send_cycle();
        first_pass = false;
        // A pending request skips the wait. One that comes after this check has its byte in the
        // pipe, which ends the select early.
        if (macProbeRunning.load() && !macProbeRequested.load())
            onvif_probe_net_rx(onvif_probe_wait_ms(steady_ms(), last_cycle_ms, macProbeInterval.load()));
    }
}

} // namespace

int start_probe(const char* ip, int interval)
{
    // Stored before the check for a running thread, so a second start changes the interval of the
    // current run, although its ip is ignored.
    macProbeInterval.store(interval_or_default(interval));
    std::lock_guard<std::mutex> guard(macProbeLifecycle);
    if (macProbeThread)
        return 0;
    macProbeIp[0] = '\0';
    if (ip != nullptr && is_ipv4_address(ip) && strlen(ip) < sizeof(macProbeIp))
        snprintf(macProbeIp, sizeof(macProbeIp), "%s", ip);
    // A request left over from an earlier run must not carry into this one.
    macProbeRequested.store(false);
    {
        std::lock_guard<std::mutex> wake_guard(g_probeWakeMutex);
        if (!wake_pipe_open(&g_probeWake))
            log_ios_print(LL_WARN, "%s, no wake pipe (%s): stopping waits for the next cycle\r\n", "start_probe",
                strerror(errno));
    }
    macProbeIo = std::make_unique<MacOnvifIo::Gate>();
    // Has to be set before the thread exists, or the thread could see false and leave at once.
    macProbeRunning.store(true);
    const char* thread_ip = macProbeIp[0] != '\0' ? macProbeIp : nullptr;
    try {
        macProbeThread = std::make_unique<std::thread>(onvif_probe_thread, thread_ip);
    } catch (const std::exception&) {
        log_ios_print(LL_ERROR, "%s, thread start failed\r\n", "start_probe");
        // Undoes the setup in full; macProbeThread is still null, so a later start_probe can try
        // again.
        macProbeRunning.store(false);
        macProbeIo.reset();
        close_probe_wake();
        return -1;
    }
    return 0;
}

void stop_probe()
{
    std::lock_guard<std::mutex> guard(macProbeLifecycle);
    if (!macProbeThread)
        return;
    // The flag goes first, so that the thread, once woken or released by the gate, finds its loop
    // condition false. Gate, pipe and sockets are taken down after the join because the thread
    // uses them until then.
    macProbeRunning.store(false);
    wake_probe_thread();
    if (macProbeIo)
        macProbeIo->stop();
    if (macProbeThread->joinable())
        macProbeThread->join();
    macProbeThread.reset();
    macProbeIo.reset();
    close_probe_wake();
    std::lock_guard<std::mutex> sockets_guard(probeSockets);
    onvif_probe_close_sockets(&g_sockets);
}

void send_probe_req()
{
    if (macProbeRunning.load()) {
        // Set before the wake-up; the other way round, the thread could drain the byte, see no
        // request and go back to waiting.
        macProbeRequested.store(true);
        wake_probe_thread();
    }
}

void set_probe_interval(int seconds)
{
    macProbeInterval.store(interval_or_default(seconds));
    wake_probe_thread(); // the next cycle's time moved
}

int get_probe_interval()
{
    return macProbeInterval.load();
}
