// How a service binds request bodies and reply parsers to its operations.
//
// HOW A SERVICE MAKES ITS OPERATIONS AVAILABLE
// Every operation row already exists (onvif/ops/onvif_ops_<svc>.def: number,
// name, SOAPAction, request kind, reply kind); its entry point onvif_<svc>_<Op>
// and reply handler onvif_<svc>_<Op>_rly exist too and, until bound, fail
// cleanly (0, errCode -8, one WARN line naming the operation). A service issue:
//  1. writes its records in its own header (onvif/onvif_<svc>_req.h ...) and its
//     body builders and parsers in its own files (onvif/onvif_<svc>_pkt.cpp,
//     onvif/onvif_<svc>_parse.cpp ...); onvif/CMakeLists.txt globs onvif/*.cpp
//     and onvif/ops/*.cpp, so no CMake edit is needed;
//  2. binds each operation by adding one ONVIF_IMPL row to the table in its own
//     file onvif/ops/onvif_impl_<svc>.cpp (present from the start, empty):
//
//        ONVIF_IMPL_TABLE(tds)
//            ONVIF_IMPL(eTDS_GetUsers, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_tds_GetUsers),
//                       ONVIF_RESET_ZERO(tds_GetUsers_RES))
//            ONVIF_IMPL(eTDS_SetUser, ONVIF_BODY(build_tds_SetUser_xml), ONVIF_CHECKED,
//                       ONVIF_RESET_NONE)
//        ONVIF_IMPL_TABLE_END
//
//     ONVIF_BODY(fn): fn(char* buf, int size, ONVIF_DEVICE* device, REQ* req)
//       writes the operation element (device is null) and returns its length, or
//       -1 when it does not fit in size (use ONVIF_OUT, onvif_out.h). req is never
//       null for ONVIF_REQ_REQUIRED rows: the call fails before the builder runs.
//     ONVIF_BODY_EMPTY: "<prefix:Name />"; also the fixed event bodies the
//       envelope writes (Renew, Unsubscribe, Pause/Resume, DestroyPullPoint,
//       PullMessages, GetMessages).
//     ONVIF_PARSER(fn): fn(XMLN* response, RES* res) -> 1 or 0, for rows of kind
//       ONVIF_REPLY_PARSED; ONVIF_CHECKED for ONVIF_REPLY_CHECKED rows (a test
//       walks every row and checks the kinds agree).
//     ONVIF_RESET_NONE / ONVIF_RESET_ZERO(RES) / ONVIF_RESET_FN(fn(RES*)): what
//       the handler clears before the parser runs (only when a reply is given).
//  3. corrects the REQ column of its .def rows if its Part says otherwise.
// No shared file is edited: the dispatch finds the 19 tables by name.
#pragma once

#include "base/xml_node.h"
#include "onvif/core/onvif_action.h"
#include "onvif/model/onvif_device.h"

#include <cstring>

typedef int (*onvif_body_fn)(char* buf, int size, ONVIF_DEVICE* device, void* req);
typedef int (*onvif_parse_fn)(XMLN* response, void* res);
typedef void (*onvif_reset_fn)(void* res);

// One bound operation. A table ends with a row whose action is eActionNull.
typedef struct {
    eOnvifAction action;
    onvif_body_fn build;  // null: the empty element (or the envelope's own body)
    onvif_parse_fn parse; // null: checked
    onvif_reset_fn reset; // null: nothing cleared
} ONVIF_OP_IMPL;

// The bound row of action, or null while its service has not bound it.
const ONVIF_OP_IMPL* onvif_op_impl(eOnvifAction action);

// Replaces the binding of action at run time (tools and tests exercising the
// road of an operation whose service is not built); null restores the table's.
// Returns 1, or 0 for a number outside 1 to 408. Not for use while calls run.
int onvif_op_impl_override(eOnvifAction action, const ONVIF_OP_IMPL* impl);

namespace onvif_impl_detail {

template <typename T> struct body_traits;
template <typename Req> struct body_traits<int (*)(char*, int, ONVIF_DEVICE*, Req*)> {
    using req = Req;
};
template <auto F> int body_thunk(char* buf, int size, ONVIF_DEVICE* device, void* req)
{
    using Req = typename body_traits<decltype(F)>::req;
    return F(buf, size, device, static_cast<Req*>(req));
}

template <typename T> struct parse_traits;
template <typename Res> struct parse_traits<int (*)(XMLN*, Res*)> {
    using res = Res;
};
template <auto F> int parse_thunk(XMLN* response, void* res)
{
    using Res = typename parse_traits<decltype(F)>::res;
    return F(response, static_cast<Res*>(res));
}

template <typename T> void reset_zero(void* res)
{
    memset(res, 0, sizeof(T));
}

template <typename T> struct reset_traits;
template <typename Res> struct reset_traits<void (*)(Res*)> {
    using res = Res;
};
template <auto F> void reset_thunk(void* res)
{
    using Res = typename reset_traits<decltype(F)>::res;
    F(static_cast<Res*>(res));
}

} // namespace onvif_impl_detail

#define ONVIF_BODY(fn) (&onvif_impl_detail::body_thunk<&fn>)
#define ONVIF_BODY_EMPTY nullptr
#define ONVIF_PARSER(fn) (&onvif_impl_detail::parse_thunk<&fn>)
#define ONVIF_CHECKED nullptr
#define ONVIF_RESET_NONE nullptr
#define ONVIF_RESET_ZERO(T) (&onvif_impl_detail::reset_zero<T>)
#define ONVIF_RESET_FN(fn) (&onvif_impl_detail::reset_thunk<&fn>)

#define ONVIF_IMPL_TABLE(svc) extern const ONVIF_OP_IMPL onvif_impl_##svc[] = {
#define ONVIF_IMPL(action, body, parse, reset) {action, body, parse, reset},
#define ONVIF_IMPL_TABLE_END {eActionNull, nullptr, nullptr, nullptr} };

// The 19 tables, one per service file.
#define ONVIF_SVC(svc, SVC, body_prefix, caps, name) extern const ONVIF_OP_IMPL onvif_impl_##svc[];
#include "onvif/core/ops/onvif_services.def"
#undef ONVIF_SVC
