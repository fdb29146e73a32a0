// The receiver operations bound to their request bodies and reply parsers.
#include "onvif/core/onvif_op_impl.h"
#include "onvif/services/receiver/trv_build.h"
#include "onvif/services/receiver/trv_parse.h"

// Binds each receiver operation to the builder of its request body, the parser of its reply and
// the way its reply record is reset. Operations without parameters use an empty body. Those that
// return data name a parser and a zeroing reset, which the parsers depend on because absent
// elements leave fields untouched. Delete, configure and set-mode have no reply record, so they
// name neither a parser nor a reset.
ONVIF_IMPL_TABLE(trv)
ONVIF_IMPL(eTRV_GetServiceCapabilities, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_trv_GetServiceCapabilities),
    ONVIF_RESET_ZERO(trv_GetServiceCapabilities_RES))
ONVIF_IMPL(eTRV_GetReceivers, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_trv_GetReceivers),
    ONVIF_RESET_ZERO(trv_GetReceivers_RES))
ONVIF_IMPL(eTRV_GetReceiver, ONVIF_BODY(build_trv_GetReceiver_xml), ONVIF_PARSER(parse_trv_GetReceiver),
    ONVIF_RESET_ZERO(trv_GetReceiver_RES))
ONVIF_IMPL(eTRV_CreateReceiver, ONVIF_BODY(build_trv_CreateReceiver_xml), ONVIF_PARSER(parse_trv_CreateReceiver),
    ONVIF_RESET_ZERO(trv_CreateReceiver_RES))
ONVIF_IMPL(eTRV_DeleteReceiver, ONVIF_BODY(build_trv_DeleteReceiver_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTRV_ConfigureReceiver, ONVIF_BODY(build_trv_ConfigureReceiver_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTRV_SetReceiverMode, ONVIF_BODY(build_trv_SetReceiverMode_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTRV_GetReceiverState, ONVIF_BODY(build_trv_GetReceiverState_xml), ONVIF_PARSER(parse_trv_GetReceiverState),
    ONVIF_RESET_ZERO(trv_GetReceiverState_RES))
ONVIF_IMPL_TABLE_END
