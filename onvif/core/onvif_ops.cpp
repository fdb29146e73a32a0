// Entry points and reply handlers of the 408 ONVIF operations.
#include "onvif/core/onvif_ops.h"

#include "base/http_cln.h"
#include "onvif/core/onvif_dispatch.h"
#include "onvif/core/onvif_op_reqs.h"
#include "onvif/core/onvif_transport.h"

#include <cstdio>
#include <cstring>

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

#define ONVIF_OP(num, SVC, svc, Name, action, req, reply)                                          \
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
