// How request bodies and reply parsers are bound to the operations.
//
// HOW A SERVICE MAKES ITS OPERATIONS AVAILABLE
// Every operation row exists in onvif/core/ops/onvif_ops_<svc>.def (number,
// name, SOAPAction, request kind, reply kind, body, reset); its entry point
// onvif_<svc>_<Op> and reply handler onvif_<svc>_<Op>_rly are expanded from it.
// A service lives in its own folder, onvif/services/<name>/ (named as in
// onvif_services.def, lower case), and:
//  1. writes its records in its own headers (<svc>_req.h, <svc>_res.h) and its
//     body builders and parsers in its own files (<svc>_build.cpp,
//     <svc>_parse.cpp ...), writing bodies through the element writer
//     (onvif/core/onvif_out_xml.h); onvif/CMakeLists.txt globs the folders
//     recursively, so no CMake edit is needed;
//  2. names them by the rule, and the binding follows from its .def columns
//     (onvif/services/onvif_bind.cpp expands every row; its header list names
//     the service's headers):
//       body  BODY_BUILT: int build_<svc>_<Op>_xml(char* buf, int size,
//               ONVIF_DEVICE* device, REQ* req) writes the operation element
//               (device is null) and returns its length, or -1 when it does not
//               fit in size (use ONVIF_OUT, onvif_out.h). req is never null for
//               ONVIF_REQ_REQUIRED rows: the call fails before the builder runs.
//             BODY_EMPTY: "<prefix:Name />"; also the fixed event bodies the
//               envelope writes (Renew, Unsubscribe, Pause/Resume,
//               DestroyPullPoint, PullMessages, GetMessages).
//       reply ONVIF_REPLY_PARSED: int parse_<svc>_<Op>(XMLN* response, RES* res)
//               -> 1 or 0; ONVIF_REPLY_CHECKED: no parser.
//       reset RESET_ZERO: <svc>_<Op>_RES is zeroed before the parser runs (only
//               when a reply record is given); RESET_NONE: nothing is cleared;
//               RESET_LISTED: the reset stands in the binding file's short list
//               (a reply record of another name, or a reset function).
//  3. sets the request column of its .def rows to what its operations take:
//     ONVIF_REQ_REQUIRED where the body cannot be written without a record,
//     ONVIF_REQ_OPTIONAL where a null record still gives a valid body.
// A function missing under its name fails the build, not the call.
#pragma once

#include "base/xml_node.h"
#include "onvif/core/onvif_action.h"
#include "onvif/model/onvif_device.h"

#include <cstring>

typedef int (*onvif_body_fn)(char* buf, int size, ONVIF_DEVICE* device, void* req);
typedef int (*onvif_parse_fn)(XMLN* response, void* res);
typedef void (*onvif_reset_fn)(void* res);

// One bound operation.
typedef struct {
    eOnvifAction action;
    onvif_body_fn build;  // null: the empty element (or the envelope's own body)
    onvif_parse_fn parse; // null: checked
    onvif_reset_fn reset; // null: nothing cleared
} ONVIF_OP_IMPL;

// The bound row of action; null for a number outside 1 to 408 or a row the
// test hook unbound.
const ONVIF_OP_IMPL* onvif_op_impl(eOnvifAction action);

// Replaces the binding of action at run time (tools and tests exercising the
// road of an operation whose service is not built); null restores the table's.
// Returns 1, or 0 for a number outside 1 to 408. Not for use while calls run.
int onvif_op_impl_override(eOnvifAction action, const ONVIF_OP_IMPL* impl);

// Tests only: makes action unbound (its entry point then fails cleanly, as an
// operation whose service is not built does) until onvif_op_impl_override(action,
// null) restores the table's row. Returns 1, or 0 for a number outside 1 to 408.
int onvif_op_impl_unbind(eOnvifAction action);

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

// One binding row, for a table of overrides (tools and tests).
#define ONVIF_IMPL(action, body, parse, reset) {action, body, parse, reset},

// Every row of the operation table, bound; ends with a row whose action is
// eActionNull (onvif/services/onvif_bind.cpp).
extern const ONVIF_OP_IMPL onvif_impl_table[];
