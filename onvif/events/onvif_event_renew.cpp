// Renew registry and the timer thread that renews push subscriptions at half
// their termination time (WS-BaseNotification Renew).
#include "onvif/events/onvif_event_renew.h"

#include "base/pps_pool.h"
#include "base/sys_log.h"
#include "base/sys_os.h"
#include "onvif/events/onvif_event.h"
#include "onvif/events/onvif_event_consumer.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/services/events/tev_req.h"

#include <unistd.h>

#include <atomic>

namespace {

// Guards the registry, the device being renewed and the subscription fields the
// timer reads. Lives as long as the process, so a device can be released after
// event support has stopped.
SYS_MUTEX registry_mutex()
{
    static SYS_MUTEX mutex = sys_os_create_mutex();
    return mutex;
}

PPSN_CTX* g_pool;
PPSN_CTX* g_list;
int g_pool_size;
// The device the timer is renewing or reporting, and whether its owner took it
// off meanwhile (then the outcome is dropped).
ONVIF_DEVICE* g_inflight;
bool g_abandoned;

std::atomic<bool> g_timer_run{false};
std::atomic<bool> g_timer_alive{false};
std::atomic<onvif_event_clock_fn> g_clock{nullptr};
std::atomic<int> g_tick_ms{1000};
thread_local bool t_on_timer_thread = false;

void lock()
{
    sys_os_mutex_enter(registry_mutex());
}

void unlock()
{
    sys_os_mutex_leave(registry_mutex());
}

// Under the registry mutex.
ONVIF_RENEW_ENTRY* find_entry(ONVIF_DEVICE* device)
{
    if (g_pool == nullptr)
        return nullptr;
    for (int i = 0; i < g_pool_size; i++) {
        auto* e = static_cast<ONVIF_RENEW_ENTRY*>(pps_get_node_by_index(g_pool, uint32_t(i)));
        if (e && e->used && e->device == device)
            return e;
    }
    return nullptr;
}

// Under the registry mutex.
void remove_entry(ONVIF_RENEW_ENTRY* e)
{
    pps_ctx_ul_del(g_list, e);
    e->used = 0;
    e->device = nullptr;
    pps_fl_push(g_pool, e);
}

// Run under the disconnect mutex before the callback: the failed subscription
// ends here, unless the device's owner is taking it off at this moment.
int end_failed_subscription(ONVIF_DEVICE* device)
{
    lock();
    if (g_abandoned) {
        unlock();
        return 0;
    }
    ONVIF_RENEW_ENTRY* e = find_entry(device);
    if (e)
        remove_entry(e);
    device->subscribed = 0;
    onvif_consumer_revoke(device);
    unlock();
    return 1;
}

void renew_one(ONVIF_DEVICE* device, time_t now)
{
    tev_Renew_REQ req;
    req.TerminationTime = device->terminationTime;
    int ok = onvif_tev_Renew(device, &req, nullptr);
    lock();
    bool abandoned = g_abandoned;
    if (ok && !abandoned)
        device->renewTime = now;
    unlock();
    if (!ok && !abandoned) {
        log_ios_print(LL_ERROR, "onvif event renew failed, %s\r\n", device->binfo.XAddr.host);
        onvif_event_disconnect(device, end_failed_subscription);
    }
}

void* timer_task(void*)
{
    t_on_timer_thread = true;
    while (g_timer_run) {
        // Sliced so that stopping does not wait out a whole tick.
        for (int waited = 0; g_timer_run && waited < g_tick_ms; waited += 10)
            usleep(10 * 1000);
        if (!g_timer_run)
            break;
        onvif_event_timer();
    }
    g_timer_alive = false;
    return nullptr;
}

} // namespace

int onvif_event_renew_init(int n)
{
    if (n <= 0)
        return 0;
    lock();
    if (g_pool == nullptr) {
        g_pool = pps_ctx_fl_init(unsigned(n), sizeof(ONVIF_RENEW_ENTRY), 1);
        g_list = g_pool ? pps_ctx_ul_init(g_pool, 1) : nullptr;
        if (g_list == nullptr && g_pool) {
            pps_fl_free(g_pool);
            g_pool = nullptr;
        }
        g_pool_size = g_pool ? n : 0;
    }
    int ok = g_pool != nullptr;
    unlock();
    return ok;
}

void onvif_event_renew_deinit()
{
    lock();
    if (g_list)
        pps_ul_free(g_list);
    if (g_pool)
        pps_fl_free(g_pool);
    g_list = nullptr;
    g_pool = nullptr;
    g_pool_size = 0;
    unlock();
}

int onvif_event_timer_add(ONVIF_DEVICE* device)
{
    if (device == nullptr)
        return 0;
    lock();
    int ok = 0;
    if (g_pool != nullptr) {
        if (find_entry(device)) {
            ok = 1;
        } else {
            auto* e = static_cast<ONVIF_RENEW_ENTRY*>(pps_fl_pop(g_pool));
            if (e) {
                e->used = 1;
                e->device = device;
                ok = pps_ctx_ul_add(g_list, e);
                if (!ok) {
                    e->used = 0;
                    e->device = nullptr;
                    pps_fl_push(g_pool, e);
                }
            }
        }
    }
    unlock();
    if (!ok)
        log_ios_print(LL_ERROR, "%s, no renew entry for %s\r\n", "onvif_event_timer_add", device->binfo.XAddr.host);
    return ok;
}

int onvif_event_timer_del(ONVIF_DEVICE* device)
{
    lock();
    if (g_pool == nullptr) {
        unlock();
        return 0;
    }
    for (;;) {
        ONVIF_RENEW_ENTRY* e = find_entry(device);
        if (e)
            remove_entry(e);
        if (device == nullptr || g_inflight != device || t_on_timer_thread)
            break;
        // The timer is renewing this device (or reporting its failure, whose
        // callback may register it again): wait, then look once more.
        g_abandoned = true;
        unlock();
        usleep(1000);
        lock();
    }
    unlock();
    return 1;
}

ONVIF_RENEW_ENTRY* onvif_event_dev_find(ONVIF_DEVICE* device)
{
    lock();
    ONVIF_RENEW_ENTRY* e = find_entry(device);
    unlock();
    return e;
}

int onvif_event_timer_init()
{
    if (g_timer_alive)
        return 1;
    g_timer_run = true;
    g_timer_alive = true;
    if (sys_os_create_thread(timer_task, nullptr) == 0) {
        log_ios_print(LL_ERROR, "%s, create onvif_event_timer_task failed\r\n", "onvif_event_timer_init");
        g_timer_run = false;
        g_timer_alive = false;
        return 0;
    }
    return 1;
}

void onvif_event_timer_deinit()
{
    g_timer_run = false;
    while (g_timer_alive)
        usleep(1000);
}

void onvif_event_timer()
{
    // A disconnect callback run from this pass must not wait for the pass itself.
    bool was_timer_thread = t_on_timer_thread;
    t_on_timer_thread = true;
    time_t now = onvif_event_now();
    for (int i = 0;; i++) {
        lock();
        if (g_pool == nullptr || i >= g_pool_size) {
            unlock();
            break;
        }
        auto* e = static_cast<ONVIF_RENEW_ENTRY*>(pps_get_node_by_index(g_pool, uint32_t(i)));
        ONVIF_DEVICE* device = (e && e->used) ? e->device : nullptr;
        if (device == nullptr || !device->subscribed || now - device->renewTime < device->terminationTime / 2) {
            unlock();
            continue;
        }
        g_inflight = device;
        g_abandoned = false;
        unlock();

        renew_one(device, now);

        lock();
        g_inflight = nullptr;
        g_abandoned = false;
        unlock();
    }
    t_on_timer_thread = was_timer_thread;
}

void onvif_event_set_clock(onvif_event_clock_fn clock)
{
    g_clock = clock;
}

time_t onvif_event_now()
{
    onvif_event_clock_fn clock = g_clock;
    return clock ? clock() : time(nullptr);
}

void onvif_event_set_tick_ms(int ms)
{
    g_tick_ms = ms > 0 ? ms : 1000;
}
