// Event support start-up and shutdown, and the two application callbacks.
#include "onvif/events/onvif_event.h"

#include "base/sys_log.h"
#include "base/sys_os.h"
#include "onvif/events/onvif_event_receiver.h"
#include "onvif/events/onvif_event_renew.h"

#include <cstdio>
#include <cstring>

namespace {

// Starts and stops event reception as one unit and passes notifications and lost subscriptions to
// the application's callbacks. Everything works on one global state, whose flag bits record which
// servers run and whether start-up finished, so that rollback and shutdown touch only what was
// started. Start-up goes from the HTTP server to HTTPS, the renew registry and the timer, and sets
// the initialised bit last. Start-up and shutdown share one mutex, while each callback has its
// own, held during the call as well as during registration.
enum : uint32_t {
    kInitialised = 1u << 0,
    kHttpRunning = 1u << 1,
    kHttpsRunning = 1u << 2,
};

struct EventState {
    uint32_t flags;
    onvif_event_notify_cb_fn notify_cb;
    void* notify_user;
    onvif_subscribe_disconnect_cb_fn disconnect_cb;
    void* disconnect_user;
    char http_addr[128];
    char https_addr[128];
    http_srv_s http_srv;
    http_srv_s https_srv;
};

// Being global it starts zeroed: no callback is set and no server counts as running before the
// first start-up.
EventState g_event_cls;

// The mutexes live as long as the process: callbacks may be registered before
// start-up, and a device may be released after shutdown.
SYS_MUTEX lifecycle_mutex()
{
    static SYS_MUTEX mutex = sys_os_create_mutex();
    return mutex;
}

SYS_MUTEX notify_mutex()
{
    static SYS_MUTEX mutex = sys_os_create_mutex();
    return mutex;
}

SYS_MUTEX disconnect_mutex()
{
    static SYS_MUTEX mutex = sys_os_create_mutex();
    return mutex;
}

// The one line that says why the receiver does not run.
void log_start_failure(const http_srv_s* srv, int port)
{
    if (srv->failure == HTTP_SRV_NO_ADDRESS)
        log_ios_print(LL_WARN, "Event receiver not started: no network address to listen on (port %d)\r\n", port);
    else if (srv->failure == HTTP_SRV_BIND_FAILED)
        log_ios_print(LL_WARN, "Event receiver not started: bind %s failed: %s\r\n", srv->bind_text,
            strerror(srv->bind_errno));
    else
        log_ios_print(LL_WARN, "Event receiver not started (port %d)\r\n", port);
}

// Returns 1 with the message callback installed, or 0 after logging the reason. Setting the
// running bit is left to the caller, so a server that failed to start is not shut down by
// stop_servers.
int start_server(http_srv_s* srv, const char* addr, int port, int max_clients, int https, const char* cert_file,
    const char* key_file, int ipv6)
{
    // Zero and negative ports both select the default, 30100.
    const int listen_port = port > 0 ? port : ONVIF_EVENT_DEFAULT_PORT;
    if (!http_srv_init(srv, addr, listen_port, max_clients, https, cert_file, key_file, ipv6)) {
        log_start_failure(srv, listen_port);
        return 0;
    }
    http_set_msg_cb(srv, onvif_event_http_cb, nullptr);
    return 1;
}

void stop_servers()
{
    if (g_event_cls.flags & kHttpRunning)
        http_srv_deinit(&g_event_cls.http_srv);
    if (g_event_cls.flags & kHttpsRunning)
        http_srv_deinit(&g_event_cls.https_srv);
    g_event_cls.flags &= ~(kHttpRunning | kHttpsRunning);
}

} // namespace

int onvif_event_init(int http, const char* http_addr, int http_port, int https, const char* https_addr,
    int https_port, const char* cert_file, const char* key_file, uint8_t ipv6, int max_clients)
{
    sys_os_mutex_enter(lifecycle_mutex());
    if (g_event_cls.flags & kInitialised) {
        sys_os_mutex_leave(lifecycle_mutex());
        return 1;
    }
    // Fields are reset one by one instead of clearing the whole state, because callbacks
    // registered before start-up must survive.
    g_event_cls.flags = 0;
    g_event_cls.http_addr[0] = '\0';
    g_event_cls.https_addr[0] = '\0';
    memset(&g_event_cls.http_srv, 0, sizeof(g_event_cls.http_srv));
    memset(&g_event_cls.https_srv, 0, sizeof(g_event_cls.https_srv));

    if (http) {
        if (!start_server(&g_event_cls.http_srv, http_addr, http_port, max_clients, 0, nullptr, nullptr, ipv6)) {
            sys_os_mutex_leave(lifecycle_mutex());
            return 0;
        }
        g_event_cls.flags |= kHttpRunning;
    }
    if (https) {
        if (!start_server(&g_event_cls.https_srv, https_addr, https_port, max_clients, 1, cert_file, key_file,
                ipv6)) {
            // Only the HTTP bit can be set at this point, so this undoes the HTTP server if it was
            // asked for and leaves the failed HTTPS record alone.
            stop_servers();
            sys_os_mutex_leave(lifecycle_mutex());
            return 0;
        }
        g_event_cls.flags |= kHttpsRunning;
    }
    // An empty stored address means automatic: GetEventServiceIp then looks for a suitable
    // interface address itself. Longer texts are cut to 127 characters.
    if (http_addr && http_addr[0])
        snprintf(g_event_cls.http_addr, sizeof(g_event_cls.http_addr), "%s", http_addr);
    if (https_addr && https_addr[0])
        snprintf(g_event_cls.https_addr, sizeof(g_event_cls.https_addr), "%s", https_addr);

    // max_clients of 10 gives 20 renew entries. Zero or a negative number is refused by the
    // registry, so the whole start fails and the servers already running are stopped.
    if (!onvif_event_renew_init(2 * max_clients)) {
        log_ios_print(LL_WARN, "Event receiver not started: the subscription list could not be set up\r\n");
        stop_servers();
        sys_os_mutex_leave(lifecycle_mutex());
        return 0;
    }
    onvif_event_timer_init(); // a failure is logged; pushed events still arrive
    g_event_cls.flags |= kInitialised;
    sys_os_mutex_leave(lifecycle_mutex());
    return 1;
}

// The timer goes first, so no renewal pass is under way when the registry is freed. Stopping it
// waits for its thread to end, so this must not be called from a disconnect callback running on
// that thread. The registered callbacks are kept for a later start.
void onvif_event_deinit()
{
    sys_os_mutex_enter(lifecycle_mutex());
    onvif_event_timer_deinit();
    stop_servers();
    onvif_event_renew_deinit();
    g_event_cls.flags = 0;
    g_event_cls.http_addr[0] = '\0';
    g_event_cls.https_addr[0] = '\0';
    sys_os_mutex_leave(lifecycle_mutex());
}

int onvif_event_running()
{
    return (g_event_cls.flags & kInitialised) ? 1 : 0;
}

void onvif_set_event_notify_cb(onvif_event_notify_cb_fn cb, void* user)
{
    sys_os_mutex_enter(notify_mutex());
    g_event_cls.notify_cb = cb;
    g_event_cls.notify_user = user;
    sys_os_mutex_leave(notify_mutex());
}

void onvif_set_subscribe_disconnect_cb(onvif_subscribe_disconnect_cb_fn cb, void* user)
{
    sys_os_mutex_enter(disconnect_mutex());
    g_event_cls.disconnect_cb = cb;
    g_event_cls.disconnect_user = user;
    sys_os_mutex_leave(disconnect_mutex());
}

http_srv_s* onvif_event_server(int https)
{
    if (https)
        return (g_event_cls.flags & kHttpsRunning) ? &g_event_cls.https_srv : nullptr;
    return (g_event_cls.flags & kHttpRunning) ? &g_event_cls.http_srv : nullptr;
}

const char* onvif_event_server_addr(int https)
{
    return https ? g_event_cls.https_addr : g_event_cls.http_addr;
}

// The callback runs with the notify mutex held, so calls are made one at a time, and replacing the
// callback from another thread waits until a running call has returned. The old user pointer is no
// longer used after that.
void onvif_event_deliver(Notify_REQ* notify)
{
    sys_os_mutex_enter(notify_mutex());
    // The local copy keeps the decision after the unlock tied to the callback that was or was not
    // called, even if another is registered in between.
    onvif_event_notify_cb_fn cb = g_event_cls.notify_cb;
    if (cb)
        cb(notify, g_event_cls.notify_user);
    sys_os_mutex_leave(notify_mutex());
    if (cb == nullptr)
        onvif_free_NotificationMessages(&notify->MessageList); // nobody to own it
    // The list now belongs to the callback or has been freed, so the caller must not reach it
    // through this record.
    notify->MessageList = nullptr;
}

// Without a registered callback prepare is not run either, so after a failed renewal the device
// stays subscribed and the timer tries again on a later pass. In the renewal case prepare takes
// the renew registry's mutex, which fixes the lock order: disconnect mutex first, registry mutex
// second.
int onvif_event_disconnect(ONVIF_DEVICE* device, int (*prepare)(ONVIF_DEVICE* device))
{
    int called = 0;
    sys_os_mutex_enter(disconnect_mutex());
    onvif_subscribe_disconnect_cb_fn cb = g_event_cls.disconnect_cb;
    if (cb && (prepare == nullptr || prepare(device))) {
        cb(device, g_event_cls.disconnect_user);
        called = 1;
    }
    sys_os_mutex_leave(disconnect_mutex());
    return called;
}
