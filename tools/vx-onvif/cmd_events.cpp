// vx-onvif events: subscribes to a camera's events (pushed to a receiver of
// its own, or pulled from a pull point) and prints each message on one line.
#include "tools/vx-onvif/commands.h"

#include "onvif/core/onvif_transport.h"
#include "onvif/device_state/onvif_device_reads.h"
#include "onvif/events/onvif_event.h"
#include "onvif/events/onvif_event_subscribe.h"
#include "onvif/model/onvif_enums.h"
#include "onvif/model/onvif_util.h"
#include "tools/vx-onvif/device_args.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kUsage[] =
    "usage: vx-onvif events --host H [--port P] [--user U] [--password W] [--auth wsse|digest|auto]\n"
    "                       [--timeout MS] [--seconds N] [--pull] [--listen ADDR] [--listen-port PORT]\n";

// Settings of one run. An empty listen means the address that faces the camera is looked up, and
// listen_port 0 means a free port is picked; both matter only without --pull.
struct EventsArgs {
    DeviceArgs device;
    int seconds = 30;
    bool pull = false;
    std::string listen;
    int listen_port = 0;
};

std::string parse_args(int argc, char** argv, EventsArgs* a)
{
    // Handles this command's own options: an empty string accepts the option, kNotThisOption
    // declines it, and other text is the error shown to the user.
    const OwnOption own = [a](const char* name, const char* value) -> std::string {
        if (strcmp(name, "--pull") == 0) {
            a->pull = true;
            return "";
        }
        if (strcmp(name, "--seconds") == 0)
            return parse_int_option(value, 1, 86400, &a->seconds) ? "" : "--seconds takes 1 to 86400";
        if (strcmp(name, "--listen") == 0) {
            // inet_pton only checks the form here; the text itself is kept, and probe is thrown
            // away.
            in_addr probe {};
            if (inet_pton(AF_INET, value, &probe) != 1)
                return "--listen takes an IPv4 address";
            a->listen = value;
            return "";
        }
        if (strcmp(name, "--listen-port") == 0)
            return parse_int_option(value, 1, 65535, &a->listen_port) ? "" : "--listen-port takes 1 to 65535";
        return kNotThisOption;
    };
    return parse_device_command(argc, argv, &a->device, own, {"--pull"});
}

// The signal handler does nothing but set this flag, since little else is allowed inside a
// handler. The push and pull loops poll it, so each wait in them has to stay short or bounded.
volatile sig_atomic_t g_stop = 0;

void on_signal(int)
{
    g_stop = 1;
}

// Received notifications, handed from the receiver's thread to the printer.
std::mutex g_mutex;
std::condition_variable g_cond;
// Owns the lists in it. on_notify adds them, run_push swaps them out for printing, and what is
// left at the end is freed there.
std::vector<_NotificationMessageList*> g_received;

// Runs on the receiver's thread: it takes over the message list and leaves printing to the main
// thread, so slow output does not hold up the receiver.
void on_notify(Notify_REQ* notify, void*)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_received.push_back(notify->MessageList);
    }
    // The list now belongs to g_received. Leaving the pointer in place would give it two owners,
    // and it could be freed while it waits to be printed.
    notify->MessageList = nullptr;
    // Sent after the lock is released, so the woken printer does not at once block on the mutex.
    g_cond.notify_one();
}

// Tabs, line breaks and other control characters a camera sent are written as
// escapes, so one message stays one line of seven fields.
std::string escaped(const char* text, size_t size)
{
    // Stops at the first NUL or at size, whichever comes first, so a field that fills its array
    // without a terminator is not read past its end.
    std::string out;
    for (size_t i = 0; i < size && text[i] != '\0'; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        // The backslash is escaped too; otherwise a backslash and a "t" sent as two characters
        // would look the same as an escaped tab.
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            // Byte 0x1b becomes the four characters \x1b. Bytes from 0x80 up pass unchanged, which
            // keeps UTF-8 text intact; the cast to unsigned char above matters here, as a negative
            // char would count as below 0x20.
            if (c < 0x20 || c == 0x7f) {
                char hex[8];
                snprintf(hex, sizeof(hex), "\\x%02x", c);
                out += hex;
            } else {
                out += char(c);
            }
        }
    }
    return out;
}

// Takes the size from the array type, so it works on fixed char arrays only; a plain pointer needs
// the two-argument form.
template <size_t N> std::string escaped(const char (&field)[N])
{
    return escaped(field, N);
}

// Joins the list as Name=Value pairs with a semicolon between them, such as "Source=1;State=true".
// An empty list gives an empty field.
std::string items(const _SimpleItemList* list)
{
    std::string out;
    for (const _SimpleItemList* item = list; item != nullptr; item = item->next) {
        if (!out.empty())
            out += ';';
        out += escaped(item->SimpleItem.Name) + '=' + escaped(item->SimpleItem.Value);
    }
    return out;
}

// Prints every message of list and frees it; returns how many it printed.
int print_messages(_NotificationMessageList* list)
{
    int count = 0;
    for (const _NotificationMessageList* node = list; node != nullptr; node = node->next, count++) {
        const onvif_NotificationMessage& m = node->NotificationMessage;
        // The dash stays when the message carries no time, and op uses the same mark, so the
        // number of fields does not change.
        char time[32] = "-";
        if (m.Message.UtcTime > 0)
            onvif_format_datetime_str(m.Message.UtcTime, 1, "%Y-%m-%dT%H:%M:%SZ", time, sizeof(time));
        const char* op =
            m.Message.PropertyOperationFlag ? onvif_PropertyOperationToString(m.Message.PropertyOperation) : "-";
        printf("event\t%s\t%s\t%s\t%s\t%s\t%s\n", time, escaped(m.Topic).c_str(), op,
            items(m.Message.Source.SimpleItem).c_str(), items(m.Message.Key.SimpleItem).c_str(),
            items(m.Message.Data.SimpleItem).c_str());
    }
    // Output to a pipe is buffered in blocks; without the flush a reader would see events late.
    fflush(stdout);
    // Frees the whole list through the local copy of the pointer, so the caller's own pointer is
    // dead after this call and must not be used or freed again.
    onvif_free_NotificationMessages(&list);
    return count;
}

// The local IPv4 address a datagram to host:port would leave from; no packet is
// sent (connecting a UDP socket only chooses the route).
std::string address_facing(const std::string& host, int port)
{
    // Restricts the lookup to IPv4, which the AF_INET socket and sockaddr_in below depend on. The
    // first address found is used.
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr)
        return std::string();
    std::string out;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd >= 0 && connect(fd, found->ai_addr, found->ai_addrlen) == 0) {
        sockaddr_in local {};
        socklen_t length = sizeof(local);
        char text[INET_ADDRSTRLEN] = "";
        // After the connect the socket has a local address, which getsockname reads back. If a
        // step fails, out stays empty and the caller reports it.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
            inet_ntop(AF_INET, &local.sin_addr, text, sizeof(text)) != nullptr)
            out = text;
    }
    if (fd >= 0)
        close(fd);
    freeaddrinfo(found);
    return out;
}

// A port free on address now (the kernel's choice); 0 when none.
int free_port(const std::string& address)
{
    // sa starts zeroed, so bind sees port 0 and the kernel picks one. getsockname then overwrites
    // sa with the chosen port, in network byte order, hence ntohs.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    socklen_t length = sizeof(sa);
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length) == 0)
        port = ntohs(sa.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

using Clock = std::chrono::steady_clock;

// Starts a local receiver, subscribes the camera to it and prints what on_notify queues until end
// or a signal. The teardown after the loop also serves a failed Subscribe.
int run_push(ONVIF_DEVICE* device, const EventsArgs& args, Clock::time_point end)
{
    std::string address = args.listen.empty() ? address_facing(args.device.host, args.device.port) : args.listen;
    if (address.empty()) {
        fprintf(stderr, "vx-onvif events: no local address faces %s\n", args.device.host.c_str());
        return 1;
    }
    const int port = args.listen_port > 0 ? args.listen_port : free_port(address);
    // Registered before the receiver starts, so there is a taker for the first notification.
    onvif_set_event_notify_cb(on_notify, nullptr);
    // The port is tested first, so the receiver is not started when free_port found none.
    if (port == 0 || !onvif_event_init(1, address.c_str(), port, 0, nullptr, 0, nullptr, nullptr, 0, 4)) {
        fprintf(stderr, "vx-onvif events: no receiver on %s:%d\n", address.c_str(), port);
        return 1;
    }
    int status = 0;
    if (!Subscribe(device, 0)) {
        fprintf(stderr, "vx-onvif events: Subscribe failed: %s\n", onvif_GetErrString(device));
        status = 1;
    } else {
        printf("subscribed: push\n");
        fflush(stdout);
        int count = 0;
        while (!g_stop && Clock::now() < end) {
            std::vector<_NotificationMessageList*> taken;
            {
                std::unique_lock<std::mutex> lock(g_mutex);
                // The 100 ms limit lets the loop notice g_stop and end, because the signal handler
                // does not wake the condition. The predicate covers a list queued before the wait
                // began, as well as spurious wakeups.
                g_cond.wait_for(lock, std::chrono::milliseconds(100), [] { return !g_received.empty(); });
                // Takes the whole batch in one step under the lock; printing happens after the
                // lock is gone.
                taken.swap(g_received);
            }
            for (_NotificationMessageList* list : taken)
                count += print_messages(list);
        }
        // Done while the receiver is still up, so the camera is told to stop sending before its
        // target goes away.
        Unsubscribe(device);
        printf("events: %d\n", count);
    }
    onvif_event_deinit();
    onvif_set_event_notify_cb(nullptr, nullptr);
    // Lists that came in after the last swap are freed without being printed or counted. No lock
    // is taken, so this has to stay after the receiver's shutdown.
    for (_NotificationMessageList* list : g_received)
        onvif_free_NotificationMessages(&list);
    g_received.clear();
    return status;
}

// Pulls with Timeout 5 s (less near the end) and limit 10; a failed pull waits
// 1 s, doubling up to 30 s while failures go on.
int run_pull(ONVIF_DEVICE* device, Clock::time_point end)
{
    if (!CreatePullPointSubscription(device)) {
        fprintf(stderr, "vx-onvif events: CreatePullPointSubscription failed: %s\n", onvif_GetErrString(device));
        return 1;
    }
    printf("subscribed: pull\n");
    fflush(stdout);
    int count = 0;
    // 0 means the last pull succeeded. It also limits the error message to the first failure in a
    // row.
    int retry_ms = 0;
    while (!g_stop && Clock::now() < end) {
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(end - Clock::now()).count();
        // left is cut to whole seconds: 12 gives 5, 3.4 gives 3, and 0.4 becomes 0 and is raised
        // to 1, so a pull never asks for a zero timeout.
        const int timeout_s = int(std::clamp<long long>(left, 1, 5));
        tev_PullMessages_RES res {};
        if (PullMessages(device, timeout_s, 10, &res)) {
            retry_ms = 0;
            count += print_messages(res.NotifyMessages);
            continue;
        }
        // Releases whatever a failed pull may have put in res; after a successful one
        // print_messages does this.
        onvif_free_NotificationMessages(&res.NotifyMessages);
        if (retry_ms == 0)
            fprintf(stderr, "vx-onvif events: PullMessages failed: %s\n", onvif_GetErrString(device));
        // Failures in a row wait 1, 2, 4, 8, 16 and then 30 s, as 32 is capped. The next success
        // sets it back to 0.
        retry_ms = retry_ms == 0 ? 1000 : std::min(retry_ms * 2, 30000);
        const auto resume = Clock::now() + std::chrono::milliseconds(retry_ms);
        // Sleeps in 50 ms slices so that a signal or the end of the run cuts even a 30 s wait
        // short.
        while (!g_stop && Clock::now() < std::min(resume, end))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Unsubscribe(device);
    printf("events: %d\n", count);
    return 0;
}

} // namespace

int cmd_events(int argc, char** argv)
{
    EventsArgs args;
    const std::string error = parse_args(argc, argv, &args);
    if (!error.empty()) {
        fprintf(stderr, "vx-onvif events: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    // With these handlers Ctrl-C or a TERM signal ends the loops normally, so the subscription is
    // still cancelled and the total printed.
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    ONVIF_DEVICE device;
    memset(&device, 0, sizeof(device));
    init_device_from_args(&device, args.device);
    GetSystemDateAndTime(&device);
    // Services are asked for only when the capabilities call fails; one of the two is enough to go
    // on.
    if (!GetCapabilities(&device) && !GetServices(&device)) {
        fprintf(stderr, "vx-onvif events: %s\n", onvif_GetErrString(&device));
        return 1;
    }
    if (!device.Capabilities.Events.support) {
        fprintf(stderr, "vx-onvif events: the camera offers no event service\n");
        return 1;
    }
    // Counted from here, so the time spent reading the device does not shorten --seconds. The
    // steady clock is not moved by changes to the system time.
    const Clock::time_point end = Clock::now() + std::chrono::seconds(args.seconds);
    return args.pull ? run_pull(&device, end) : run_push(&device, args, end);
}
