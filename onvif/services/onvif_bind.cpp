// Every operation bound to its request body, reply parser and reply reset,
// expanded by name from the operation table; the rows whose reset does not
// follow the naming rule are listed below.
#include "onvif/core/onvif_op_impl.h"

#include "onvif/services/accesscontrol/tac_build.h"
#include "onvif/services/accesscontrol/tac_parse.h"
#include "onvif/services/accessrules/tar_build.h"
#include "onvif/services/accessrules/tar_parse.h"
#include "onvif/services/analytics/tan_build.h"
#include "onvif/services/analytics/tan_parse.h"
#include "onvif/services/credential/tcr_build.h"
#include "onvif/services/credential/tcr_parse.h"
#include "onvif/services/device/tds_build.h"
#include "onvif/services/device/tds_build_net.h"
#include "onvif/services/device/tds_build_store.h"
#include "onvif/services/device/tds_parse.h"
#include "onvif/services/device/tds_parse_net.h"
#include "onvif/services/deviceio/tmd_build.h"
#include "onvif/services/deviceio/tmd_parse.h"
#include "onvif/services/doorcontrol/tdc_build.h"
#include "onvif/services/doorcontrol/tdc_parse.h"
#include "onvif/services/events/tev_build.h"
#include "onvif/services/events/tev_parse.h"
#include "onvif/services/imaging/img_build.h"
#include "onvif/services/imaging/img_parse.h"
#include "onvif/services/media/trt_build.h"
#include "onvif/services/media/trt_parse.h"
#include "onvif/services/media2/tr2_build.h"
#include "onvif/services/media2/tr2_parse.h"
#include "onvif/services/provisioning/tpv_build.h"
#include "onvif/services/provisioning/tpv_parse.h"
#include "onvif/services/ptz/ptz_build.h"
#include "onvif/services/ptz/ptz_parse.h"
#include "onvif/services/receiver/trv_build.h"
#include "onvif/services/receiver/trv_parse.h"
#include "onvif/services/recording/trc_build.h"
#include "onvif/services/recording/trc_parse.h"
#include "onvif/services/replay/trp_build.h"
#include "onvif/services/replay/trp_parse.h"
#include "onvif/services/schedule/tsc_build.h"
#include "onvif/services/schedule/tsc_parse.h"
#include "onvif/services/search/tse_build.h"
#include "onvif/services/search/tse_parse.h"
#include "onvif/services/thermal/tth_build.h"
#include "onvif/services/thermal/tth_parse.h"

namespace {

// The rows marked RESET_LISTED: a row without an entry here does not compile.
template <eOnvifAction A> struct ListedReset;
#define ONVIF_LISTED_RESET(action, reset)                                                          \
    template <> struct ListedReset<action> {                                                       \
        static constexpr onvif_reset_fn fn = reset;                                                \
    };

// The events capabilities are the shared record, not a reply record of their own.
ONVIF_LISTED_RESET(eTEV_GetServiceCapabilities, ONVIF_RESET_ZERO(onvif_EventCapabilities))
// A pull keeps the message limit the caller set in its reply record.
ONVIF_LISTED_RESET(eTEV_PullMessages, ONVIF_RESET_FN(reset_tev_PullMessages))

#undef ONVIF_LISTED_RESET

} // namespace

#define ONVIF_BIND_BODY_BUILT(svc, Name) ONVIF_BODY(build_##svc##_##Name##_xml)
#define ONVIF_BIND_BODY_EMPTY(svc, Name) ONVIF_BODY_EMPTY
#define ONVIF_BIND_ONVIF_REPLY_PARSED(svc, Name) ONVIF_PARSER(parse_##svc##_##Name)
#define ONVIF_BIND_ONVIF_REPLY_CHECKED(svc, Name) ONVIF_CHECKED
#define ONVIF_BIND_RESET_ZERO(SVC, svc, Name) ONVIF_RESET_ZERO(svc##_##Name##_RES)
#define ONVIF_BIND_RESET_NONE(SVC, svc, Name) ONVIF_RESET_NONE
#define ONVIF_BIND_RESET_LISTED(SVC, svc, Name) ListedReset<e##SVC##_##Name>::fn

extern const ONVIF_OP_IMPL onvif_impl_table[] = {
#define ONVIF_OP(num, SVC, svc, Name, action, req, reply, body, reset)                             \
    {e##SVC##_##Name, ONVIF_BIND_##body(svc, Name), ONVIF_BIND_##reply(svc, Name),                 \
        ONVIF_BIND_##reset(SVC, svc, Name)},
#include "onvif/core/onvif_action.def"
#undef ONVIF_OP
    {eActionNull, nullptr, nullptr, nullptr},
};
