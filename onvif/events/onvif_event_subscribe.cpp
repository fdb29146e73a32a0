// Subscription helpers: WS-BaseNotification Subscribe and Unsubscribe with the
// consumer address of the notification server, ONVIF pull points.
#include "onvif/events/onvif_event_subscribe.h"

#include "base/net_addr.h"
#include "base/sys_log.h"
#include "onvif/events/onvif_event.h"
#include "onvif/events/onvif_event_addr.h"
#include "onvif/events/onvif_event_consumer.h"
#include "onvif/events/onvif_event_renew.h"
#include "onvif/core/onvif_ops.h"
#include "onvif/services/events/tev_req.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

namespace {

// Keeps push and pull-point subscriptions on one ONVIF_DEVICE record, which carries the consumer
// address, the subscription reference and the state flags from call to call. Subscribe picks a
// notification server, composes a consumer URL on it, sends that to the camera and stores the
// reference from the reply. The functions that change a subscription first take the device off the
// renew timer, because the timer works on the same record; a device that is still subscribed goes
// back on it afterwards. PullMessages only prepares the caller's result and passes the request on.
// The constant replaces a terminationTime of 0 or less.
constexpr int kDefaultTerminationTime = 60; // seconds

// The server a camera at device should notify: HTTPS for an HTTPS device when
// that server runs, else HTTP, else HTTPS; -1 when neither runs.
int choose_server(const ONVIF_DEVICE* device)
{
    // Only bit 0 of https counts, so other bits in the field do not make the device an HTTPS one.
    bool device_https = (device->binfo.XAddr.https & 1) != 0;
    if (device_https && onvif_event_server(1))
        return 1;
    if (onvif_event_server(0))
        return 0;
    // The last resort for an HTTP device when only the HTTPS server runs.
    if (onvif_event_server(1))
        return 1;
    return -1;
}

// The consumer address for device into dst; 1 or 0.
int make_consumer_address(ONVIF_DEVICE* device, int index, time_t now, char* dst, int size)
{
    int https = choose_server(device);
    if (https < 0) {
        log_ios_print(LL_ERROR, "%s, no notification server runs\r\n", "Subscribe");
        return 0;
    }
    http_srv_s* srv = onvif_event_server(https);
    const char* host = device->binfo.XAddr.host;
    int ipv6 = is_ipv6_address(host);
    char local[128];
    if (!GetEventServiceIp(https, ipv6, host, local, sizeof(local))) {
        log_ios_print(LL_ERROR, "%s, no local address for %s\r\n", "Subscribe", host);
        return 0;
    }
    char path[ONVIF_CONSUMER_PATH_MAX];
    // The path is issued once a server and a local address are known, so the failures above have
    // nothing to discard.
    if (!onvif_consumer_issue(device, index, now, path, sizeof(path)))
        return 0;
    // The IPv6 port is taken only when the device is addressed by IPv6 and the server has a v6
    // socket. Ports are stored in network byte order: without ntohs, 8080 would print as 36895 on
    // a little-endian machine.
    bool use_v6 = ipv6 && srv->v6_socket > 0;
    int port = use_v6 ? ntohs(srv->v6_addr.sin6_port) : ntohs(srv->v4_addr.sin_port);
    const char* scheme = https ? "https" : "http";
    // A configured IPv6 address goes in brackets whatever the device's family.
    int n = (use_v6 || is_ipv6_address(local)) ? snprintf(dst, size_t(size), "%s://[%s]:%d%s", scheme, local, port, path)
                                               : snprintf(dst, size_t(size), "%s://%s:%d%s", scheme, local, port, path);
    // snprintf returns the length the whole text needs, so n equal to size already means a lost
    // character. The issued path is withdrawn, as no camera will be told of it.
    if (n < 0 || n >= size) {
        log_ios_print(LL_ERROR, "%s, consumer address too long\r\n", "Subscribe");
        onvif_consumer_discard(device);
        dst[0] = '\0';
        return 0;
    }
    return 1;
}

} // namespace

int Subscribe(ONVIF_DEVICE* device, int index)
{
    if (device == nullptr)
        return 0;
    // Read once, before the request, and used for both the consumer path and renewTime. A slow
    // reply therefore cannot push the renewal later: with 60 seconds it falls due about 30 seconds
    // after this reading.
    time_t now = onvif_event_now();
    if (!make_consumer_address(device, index, now, device->consumerAddress, sizeof(device->consumerAddress)))
        return 0;
    if (device->terminationTime <= 0)
        device->terminationTime = kDefaultTerminationTime;

    // The timer leaves the record alone while its subscription changes.
    onvif_event_timer_del(device);
    tev_Subscribe_REQ req;
    memset(&req, 0, sizeof(req));
    snprintf(req.ConsumerReference, sizeof(req.ConsumerReference), "%s", device->consumerAddress);
    req.InitialTerminationTime = device->terminationTime;
    tev_Subscribe_RES res;
    memset(&res, 0, sizeof(res));
    // On failure the new path is discarded, and a device with an earlier subscription returns to
    // the timer so that one goes on being renewed.
    if (!onvif_tev_Subscribe(device, &req, &res)) {
        onvif_consumer_discard(device);
        if (device->subscribed)
            onvif_event_timer_add(device);
        return 0;
    }
    snprintf(device->subscriptionAddress, sizeof(device->subscriptionAddress), "%s", res.Address);
    snprintf(device->referenceParameters, sizeof(device->referenceParameters), "%s", res.ReferenceParameters);
    device->renewTime = now;
    device->subscribed = 1;
    onvif_consumer_confirm(device);
    // Added last, when the reference, renewTime and subscribed are all in place for the timer.
    onvif_event_timer_add(device);
    return 1;
}

int Unsubscribe(ONVIF_DEVICE* device)
{
    if (device == nullptr)
        return 0;
    // The timer goes first, so no renewal can run while the subscription is being ended.
    onvif_event_timer_del(device);
    onvif_consumer_revoke(device);
    onvif_tev_Unsubscribe(device, nullptr, nullptr);
    device->subscribed = 0;
    device->pullPoint = 0;
    return 1;
}

int CreatePullPointSubscription(ONVIF_DEVICE* device)
{
    if (device == nullptr)
        return 0;
    if (device->terminationTime <= 0)
        device->terminationTime = kDefaultTerminationTime;
    onvif_event_timer_del(device);
    tev_CreatePullPointSubscription_REQ req;
    memset(&req, 0, sizeof(req));
    req.InitialTerminationTime = device->terminationTime;
    tev_CreatePullPointSubscription_RES res;
    memset(&res, 0, sizeof(res));
    int ok = onvif_tev_CreatePullPointSubscription(device, &req, &res);
    if (ok) {
        snprintf(device->subscriptionAddress, sizeof(device->subscriptionAddress), "%s", res.Address);
        snprintf(device->referenceParameters, sizeof(device->referenceParameters), "%s", res.ReferenceParameters);
        device->pullPoint = 1;
    }
    if (device->subscribed)
        onvif_event_timer_add(device);
    return ok;
}

int PullMessages(ONVIF_DEVICE* device, int timeout_s, int message_limit, tev_PullMessages_RES* res)
{
    // The old list pointer is overwritten, not freed, so a caller reusing res must free its list
    // before the call.
    if (res != nullptr) {
        res->CurrentTime = 0;
        res->TerminationTime = 0;
        res->NotifyMessages = nullptr;
        // What a camera sends beyond the limit asked for is dropped unread.
        res->MessageLimitFlag = 1;
        res->MessageLimit = message_limit > 0 ? message_limit : 0;
    }
    tev_PullMessages_REQ req;
    req.Timeout = timeout_s;
    req.MessageLimit = message_limit;
    return onvif_tev_PullMessages(device, &req, res);
}
