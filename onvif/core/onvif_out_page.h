// Request bodies shared by the paged services (credential, access rules,
// schedule, access control, door control): paged reads, token lists, and the
// bound on the counted lists of their records.
#pragma once

#include "onvif/core/onvif_out.h"
#include "onvif/model/onvif_access_types.h"

// How a paged read writes its Limit.
enum {
    ONVIF_PAGE_LIMIT_AS_GIVEN = 0, // written only when LimitFlag is set
    ONVIF_PAGE_LIMIT_ALWAYS = 1,   // always written, 1 to 10; none or out of range as 10
};

// "<prefix:op>", Limit and StartReference, "</prefix:op>". A null request writes
// the bare element. A StartReference that fills its field without a terminating
// NUL is refused. Length, or -1.
int onvif_body_page(char* buf, int size, const char* prefix, const char* op, const onvif_PageRequest* req,
                    int limit_mode);

// "<prefix:op>" with one "<prefix:Token>" per entry 0 to TokenCount-1 (none for
// a count of 0 or less; above ONVIF_PAGE_MAX the first ones and a WARN line),
// "</prefix:op>". Length, or -1.
int onvif_body_token_list(char* buf, int size, const char* prefix, const char* op, const onvif_TokenList* req);

// "<prefix:op>" with one "<prefix:Token>" per slot that is not empty, in slot
// order, "</prefix:op>". Length, or -1.
int onvif_body_token_slots(char* buf, int size, const char* prefix, const char* op, const onvif_TokenSlots* req);

// "<prefix:op><prefix:tag token=\"...\">" (the token escaped).
void onvif_out_entity_open(ONVIF_OUT* out, const char* prefix, const char* op, const char* tag, const char* token);

// "<prefix:op><prefix:tag token=\"...\">", the children body writes of record,
// "</prefix:tag></prefix:op>": the create, set and modify bodies. Length, or -1.
template <typename T>
int onvif_body_entity(char* buf, int size, const char* prefix, const char* op, const char* tag, const char* token,
                      int (*body)(ONVIF_OUT*, const T*), const T* record)
{
    ONVIF_OUT out;
    onvif_out_init(&out, buf, size);
    onvif_out_entity_open(&out, prefix, op, tag, token);
    body(&out, record);
    onvif_out_printf(&out, "</%s:%s></%s:%s>", prefix, tag, prefix, op);
    return onvif_out_result(&out);
}

// The builders of the paged services that differ only by names, one row each in
// the service's build file (the element prefix is the service's name):
//   ONVIF_PAGE_BODY_ROW(tcr, GetCredentialList, ONVIF_PAGE_LIMIT_ALWAYS)
//   ONVIF_TOKEN_LIST_BODY_ROW(tcr, GetCredentials)
//   ONVIF_TOKEN_SLOTS_BODY_ROW(tac, GetAreas)
//   ONVIF_ENTITY_BODY_ROW(tac, CreateArea, Area, token, build_AreaInfo_xml)
// each define build_<svc>_<Op>_xml(buf, size, device, <svc>_<Op>_REQ* req).
#define ONVIF_PAGED_BUILDER(svc, Op, ...)                                                          \
    int build_##svc##_##Op##_xml(char* buf, int size, ONVIF_DEVICE*, svc##_##Op##_REQ* req)        \
    {                                                                                              \
        return __VA_ARGS__;                                                                        \
    }
#define ONVIF_PAGE_BODY_ROW(svc, Op, limit_mode)                                                   \
    ONVIF_PAGED_BUILDER(svc, Op, onvif_body_page(buf, size, #svc, #Op, req, limit_mode))
#define ONVIF_TOKEN_LIST_BODY_ROW(svc, Op)                                                         \
    ONVIF_PAGED_BUILDER(svc, Op, onvif_body_token_list(buf, size, #svc, #Op, req))
#define ONVIF_TOKEN_SLOTS_BODY_ROW(svc, Op)                                                        \
    ONVIF_PAGED_BUILDER(svc, Op, onvif_body_token_slots(buf, size, #svc, #Op, req))
#define ONVIF_ENTITY_BODY_ROW(svc, Op, tag, token, children)                                       \
    ONVIF_PAGED_BUILDER(svc, Op, onvif_body_entity(buf, size, #svc, #Op, #tag, req->token, children, req))

// The result of an element writer: 1, or 0 once the body overflowed.
inline int onvif_out_ok(const ONVIF_OUT* out)
{
    return out->overflow ? 0 : 1;
}
