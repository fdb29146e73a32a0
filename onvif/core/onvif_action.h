// The ONVIF operation table: operation numbers (eOnvifAction), their SOAPAction
// URIs, services and request and reply kinds, expanded from onvif_action.def.
// How a service binds its request bodies and reply parsers: onvif_op_impl.h.
#pragma once

#include <cstdint>

// Whether an operation reads a request record (third column of the rows).
enum onvif_req_kind {
    ONVIF_REQ_NONE = 0,     // takes no request record
    ONVIF_REQ_OPTIONAL = 1, // null means the default
    ONVIF_REQ_REQUIRED = 2, // a call without one fails (-8) before a body is written
};

// What the reply handler of an operation does with the <Op>Response element.
enum onvif_reply_kind {
    ONVIF_REPLY_CHECKED = 0, // its presence is the result
    ONVIF_REPLY_PARSED = 1,  // a parser fills the reply record
};

// The services, numbered in table order (ONVIF_SVC_tds = 0 ...).
enum onvif_service {
#define ONVIF_SVC(svc, SVC, body_prefix, caps, name) ONVIF_SVC_##svc,
#include "onvif/core/ops/onvif_services.def"
#undef ONVIF_SVC
    ONVIF_SVC_COUNT
};

// Operation numbers 1 to 408, named e<SVC>_<Op> (eTDS_GetCapabilities = 1).
enum eOnvifAction : int32_t {
    eActionNull = 0,
#define ONVIF_OP(num, SVC, svc, Name, action, req, reply, body, reset) e##SVC##_##Name = num,
#include "onvif/core/onvif_action.def"
#undef ONVIF_OP
};

constexpr int ONVIF_ACTION_COUNT = 408;

// One row of the SOAPAction table.
typedef struct {
    eOnvifAction action_type;
    char action_url[256];
} ONVIF_ACTION;

extern const ONVIF_ACTION g_onvif_acts[ONVIF_ACTION_COUNT];

// The row of type; null for numbers outside 1 to 408.
const ONVIF_ACTION* onvif_find_action_by_type(eOnvifAction type);

// The rest of an operation's row.
typedef struct {
    eOnvifAction action;
    int service;         // onvif_service
    const char* name;    // "GetCapabilities"
    const char* response; // "GetCapabilitiesResponse"
    int req;             // onvif_req_kind
    int reply;           // onvif_reply_kind
} ONVIF_OP_INFO;

// The row of action; null for numbers outside 1 to 408.
const ONVIF_OP_INFO* onvif_op_info(eOnvifAction action);

typedef struct {
    const char* prefix;      // entry prefix: "tds", "ptz" ...
    const char* body_prefix; // prefix of the body elements: "tds", "tptz" ...
    const char* name;        // "device", "PTZ" ...
} ONVIF_SVC_INFO;

// The service's row; null outside 0 .. ONVIF_SVC_COUNT-1.
const ONVIF_SVC_INFO* onvif_svc_info(int service);
