// Entry points and reply handlers of the 408 ONVIF operations.
#include "onvif/core/onvif_ops.h"

#include "base/http_cln.h"
#include "base/net_conn.h"
#include "onvif/core/onvif_dispatch.h"
#include "onvif/core/onvif_envelope.h"
#include "onvif/core/onvif_op_reqs.h"
#include "onvif/core/onvif_transport.h"
#include "onvif/model/onvif_util.h"

#include <cstdio>
#include <cstring>

namespace {

// The request target of a subscription's address: its path and query as given,
// with bytes that cannot stand in a request line percent-encoded. False when it
// does not fit.
bool request_target(const char* path, char* dst, int size)
{
    static const char kHex[] = "0123456789ABCDEF";
    int n = 0;
    auto put = [&](char c) {
        if (n + 1 >= size)
            return false;
        dst[n++] = c;
        return true;
    };
    if (path[0] != '/' && !put('/'))
        return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p != '\0'; p++) {
        if (*p == '#')
            break; // a fragment never goes on the wire
        const bool plain = *p > 0x20 && *p < 0x7f;
        if (plain ? !put(char(*p)) : !(put('%') && put(kHex[*p >> 4]) && put(kHex[*p & 15])))
            return false;
    }
    dst[n] = '\0';
    return true;
}

// A subscription is named by its reference address, which the camera may have
// given a query ("?sub=3") or another port: requests on it go there whole. Its
// host, when an address literal, is tried first; the transport falls back to the
// device's own address when it cannot be reached (a camera behind a port forward
// names its inner address). A host name the camera chose is not looked up: the
// device's connection carries the request. A device reached through a remote
// peer keeps its route too: only the target changes.
void aim_at_subscription(const ONVIF_DEVICE* device, http_req* req)
{
    if (device->subscriptionAddress[0] == '\0')
        return;
    char host[sizeof(req->host)];
    char path[sizeof(req->path)];
    int port = 80, https = 0;
    if (!onvif_parse_xaddr_(device->subscriptionAddress, host, sizeof(host), path, sizeof(path), &port, &https))
        return;
    char target[sizeof(req->path)];
    if (!request_target(path, target, sizeof(target)))
        return;
    snprintf(req->path, sizeof(req->path), "%s", target);
    if (onvif_is_remote_host(device->binfo.XAddr.host) || !is_address_literal(host))
        return;
    snprintf(req->host, sizeof(req->host), "%s", host);
    req->port = uint32_t(port);
    if (https)
        req->flags |= HTTP_REQ_USE_TLS;
    else
        req->flags &= ~uint32_t(HTTP_REQ_USE_TLS);
}

} // namespace

const char* onvif_service_path(const ONVIF_DEVICE* device, int service)
{
    const char* path = device->binfo.XAddr.path[0] != '\0' ? device->binfo.XAddr.path : "/onvif/device_service";
    const char* own = nullptr;
    switch (service) {
#define ONVIF_SVC(svc, SVC, body_prefix, caps, name)                                               \
    case ONVIF_SVC_##svc:                                                                          \
        own = device->Capabilities.caps.XAddr.path;                                                \
        break;
#include "onvif/core/ops/onvif_services.def"
#undef ONVIF_SVC
    default:
        break;
    }
    if (service != ONVIF_SVC_tds && own != nullptr && own[0] != '\0')
        path = own;
    return path;
}

int onvif_op_call(ONVIF_DEVICE* device, eOnvifAction action, void* request, void* response)
{
    const ONVIF_OP_INFO* info = onvif_op_info(action);
    if (device == nullptr)
        return 0;
    http_req req;
    memset(&req, 0, sizeof(req));
    const onvif_XAddr& dev = device->binfo.XAddr;
    snprintf(req.host, sizeof(req.host), "%s", dev.host);
    req.port = uint32_t(dev.port);
    if (dev.https & 1)
        req.flags |= HTTP_REQ_USE_TLS;
    snprintf(req.path, sizeof(req.path), "%s",
        info ? onvif_service_path(device, info->service) : "/onvif/device_service");
    if (onvif_on_subscription(action))
        aim_at_subscription(device, &req);

    int timeout = device->timeout;
    // A long poll must not be cut short by the transport's own time-out.
    if (action == eTEV_PullMessages && request != nullptr) {
        long long poll_ms = (long long)static_cast<tev_PullMessages_REQ*>(request)->Timeout * 1000;
        if (poll_ms > timeout)
            timeout = poll_ms > 0x7fffffff ? 0x7fffffff : int(poll_ms);
    }
    int ok = http_onvif_trans(&req, timeout, action, device, request, response);
    return ok;
}

#define ONVIF_OP(num, SVC, svc, Name, action, req, reply, body, reset)                             \
    int onvif_##svc##_##Name(ONVIF_DEVICE* device, void* request, void* response)                 \
    {                                                                                              \
        return onvif_op_call(device, e##SVC##_##Name, request, response);                          \
    }                                                                                              \
    int onvif_##svc##_##Name##_rly(XMLN* body, ONVIF_DEVICE* device, void* response)               \
    {                                                                                              \
        return onvif_rly_handler(body, e##SVC##_##Name, device, response);                         \
    }
#include "onvif/core/onvif_action.def"
#undef ONVIF_OP
