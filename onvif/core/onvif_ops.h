// Entry points onvif_<svc>_<Op>(device, request, reply) and reply handlers
// onvif_<svc>_<Op>_rly(body, device, reply) of the 408 ONVIF operations,
// expanded from the operation table. Entry points return 1 on success and 0 on
// failure (the device's errCode tells why); request is null for operations
// without one, reply may be null (the answer is then only checked). Records are
// passed untyped: each service's header names them (<svc>_<Op>_REQ / _RES).
#pragma once

#include "base/xml_node.h"
#include "onvif/core/onvif_action.h"
#include "onvif/model/onvif_device.h"

#define ONVIF_OP(num, SVC, svc, Name, action, req, reply, body, reset)                             \
    int onvif_##svc##_##Name(ONVIF_DEVICE* device, void* request, void* response);                \
    int onvif_##svc##_##Name##_rly(XMLN* body, ONVIF_DEVICE* device, void* response);
#include "onvif/core/onvif_action.def"
#undef ONVIF_OP

// What every entry point does: the exchange from the device service address,
// the path of the operation's service, and the transport call with the device's
// time-out (PullMessages: at least its own Timeout). 0 for a null device.
int onvif_op_call(ONVIF_DEVICE* device, eOnvifAction action, void* request, void* response);

// The request path of a service for device: the device service path (or
// "/onvif/device_service"), replaced by the path of the service's Capabilities
// address when that is not empty (never for the device service).
const char* onvif_service_path(const ONVIF_DEVICE* device, int service);
