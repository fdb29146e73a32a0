// WS-Discovery callbacks and the handling of ProbeMatches, Hello and Bye.
#include "onvif/discovery/onvif_probe_cb.h"

#include "base/sys_log.h"
#include "base/sys_os.h"
#include "base/xml_parser.h"
#include "onvif/discovery/onvif_probe_parse.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

namespace {

// Largest datagram accepted, its NUL not counted.
constexpr int kMaxDatagram = 8191;

// Two separate registrations, each with its own mutex. The fields of one half are read and written
// only while that half's mutex is held, so changing the monitor never waits for a running
// discovery callback.
struct ProbeCallbacks {
    SYS_MUTEX probe_mutex = nullptr;
    onvif_probe_cb_fn probe_cb = nullptr;
    void* probe_user = nullptr;
    std::unordered_set<std::string> probe_known; // references handed on, at most ONVIF_PROBE_DEVICES_MAX
    // Limits the warning to one per registration: a Bye that frees a place does not clear it, only
    // set_probe_cb does.
    bool probe_full_warned = false;

    SYS_MUTEX monitor_mutex = nullptr;
    char monitor_epr[100] = {};
    int monitor_type = 0;
    onvif_monitor_cb_fn monitor_cb = nullptr;
    void* monitor_user = nullptr;

    ProbeCallbacks()
    {
        probe_mutex = sys_os_create_mutex();
        monitor_mutex = sys_os_create_mutex();
    }
};

ProbeCallbacks g_probe_cls;

// Announces a parsed ProbeMatch or Hello, or logs why it was dropped.
void report_device(XMLN* node, DEVICE_BINFO* info, uint32_t ifindex, int event)
{
    static const char kFunc[] = "onvif_probe_res";
    // The same record is reused for each ProbeMatch of a message. Without clearing it, a match
    // lacking an endpoint reference or scopes would carry those of the device before it.
    memset(info, 0, sizeof(*info));
    if (!onvif_parse_device_binfo(node, info, ifindex)) {
        log_ios_print(LL_ERROR, "%s, parse device info failed\r\n", kFunc);
        return;
    }
    if (info->deviceType == 0) {
        log_ios_print(LL_ERROR, "%s, unknow device type\r\n", kFunc);
        return;
    }
    // The two mutexes are taken one after the other, not nested, and the monitor is asked even
    // when the discovery callback dropped the device at its limit.
    onvif_probe_callback(info, event);
    onvif_monitor_cb(info, event);
}

} // namespace

void set_probe_cb(onvif_probe_cb_fn cb, void* user)
{
    sys_os_mutex_enter(g_probe_cls.probe_mutex);
    g_probe_cls.probe_cb = cb;
    g_probe_cls.probe_user = user;
    // A new callback starts with all places free and may get one more warning.
    g_probe_cls.probe_known.clear();
    g_probe_cls.probe_full_warned = false;
    sys_os_mutex_leave(g_probe_cls.probe_mutex);
}

void set_monitor_cb(const char* epr, int type, onvif_monitor_cb_fn cb, void* user)
{
    sys_os_mutex_enter(g_probe_cls.monitor_mutex);
    if (epr != nullptr)
        snprintf(g_probe_cls.monitor_epr, sizeof(g_probe_cls.monitor_epr), "%s", epr);
    g_probe_cls.monitor_type = type;
    g_probe_cls.monitor_cb = cb;
    g_probe_cls.monitor_user = user;
    sys_os_mutex_leave(g_probe_cls.monitor_mutex);
}

// Counts devices but does not filter repeats: a known reference is passed on again at every
// announcement. With 1000 known, a match from a new reference is dropped; after a Bye from one of
// them 999 remain and the next new one is accepted.
void onvif_probe_callback(DEVICE_BINFO* info, int event)
{
    sys_os_mutex_enter(g_probe_cls.probe_mutex);
    bool pass = g_probe_cls.probe_cb != nullptr;
    if (pass) {
        auto& known = g_probe_cls.probe_known;
        std::string epr = info->EndpointReference;
        // A Bye is passed on even when its reference was never counted.
        if (event == ONVIF_PROBE_BYE) {
            known.erase(epr);
        } else if (known.count(epr) == 0) {
            if (known.size() >= static_cast<size_t>(ONVIF_PROBE_DEVICES_MAX)) {
                pass = false;
                if (!g_probe_cls.probe_full_warned)
                    log_ios_print(LL_WARN, "%s, %d devices known: further new devices are dropped\r\n",
                                  "onvif_probe_callback", ONVIF_PROBE_DEVICES_MAX);
                g_probe_cls.probe_full_warned = true;
            } else {
                known.insert(epr);
            }
        }
    }
    // The call is made under the mutex, so cb and user stay a matching pair and set_probe_cb
    // cannot return while the old callback still runs.
    if (pass)
        g_probe_cls.probe_cb(info, event, g_probe_cls.probe_user);
    sys_os_mutex_leave(g_probe_cls.probe_mutex);
}

void onvif_monitor_cb(DEVICE_BINFO* info, int event)
{
    sys_os_mutex_enter(g_probe_cls.monitor_mutex);
    if (g_probe_cls.monitor_cb != nullptr && event == g_probe_cls.monitor_type
        && strcmp(info->EndpointReference, g_probe_cls.monitor_epr) == 0)
        g_probe_cls.monitor_cb(info, event, g_probe_cls.monitor_user);
    sys_os_mutex_leave(g_probe_cls.monitor_mutex);
}

// Looks for one kind of message in the order ProbeMatches, Hello, Bye and handles only the first
// found; a Body with none of them is ignored.
void onvif_probe_res(XMLN* root, DEVICE_BINFO* info, uint32_t ifindex)
{
    XMLN* body = xml_node_soap_get(root, "Body");
    if (body == nullptr || info == nullptr)
        return;

    XMLN* node;
    if ((node = xml_node_soap_get(body, "ProbeMatches")) != nullptr) {
        for (XMLN* match = xml_node_soap_get(node, "ProbeMatch"); match != nullptr; match = match->next) {
            if (match->type != NTYPE_TAG || soap_strcmp(match->name, "ProbeMatch") != 0)
                break;
            report_device(match, info, ifindex, ONVIF_PROBE_MATCH);
        }
    } else if ((node = xml_node_soap_get(body, "Hello")) != nullptr) {
        report_device(node, info, ifindex, ONVIF_PROBE_HELLO);
    } else if ((node = xml_node_soap_get(body, "Bye")) != nullptr) {
        XMLN* address = xml_node_soap_get(xml_node_soap_get(node, "EndpointReference"), "Address");
        if (address == nullptr || address->data == nullptr)
            return;
        // A Bye skips report_device, whose checks on device type and service address would reject
        // it. The callbacks get a record holding only the endpoint reference, all else zero.
        memset(info, 0, sizeof(*info));
        snprintf(info->EndpointReference, sizeof(info->EndpointReference), "%s", address->data);
        onvif_probe_callback(info, ONVIF_PROBE_BYE);
        onvif_monitor_cb(info, ONVIF_PROBE_BYE);
    }
}

int onvif_probe_datagram(char* data, int len, uint32_t ifindex)
{
    if (data == nullptr || len < 1 || len > kMaxDatagram)
        return 0;
    // This write is why the buffer needs len + 1 bytes: a datagram of 8191 bytes takes 8192.
    data[len] = '\0';
    XMLN* root = xxx_hxml_parse(data, len);
    if (root == nullptr)
        return 0;
    DEVICE_BINFO info = {};
    onvif_probe_res(root, &info, ifindex);
    xml_node_del(root);
    // 1 tells that the text was parsed, even when no callback was called.
    return 1;
}
