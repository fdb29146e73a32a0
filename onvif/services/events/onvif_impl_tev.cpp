// The events operations bound to their request bodies and reply parsers.
#include "onvif/core/onvif_op_impl.h"
#include "onvif/services/events/tev_build.h"
#include "onvif/services/events/tev_parse.h"

// Renew, Unsubscribe, Pause/Resume, DestroyPullPoint, PullMessages and
// GetMessages bodies are written by the envelope itself.
ONVIF_IMPL_TABLE(tev)
    ONVIF_IMPL(eTEV_GetServiceCapabilities, ONVIF_BODY_EMPTY,
        ONVIF_PARSER(parse_tev_GetServiceCapabilities), ONVIF_RESET_ZERO(onvif_EventCapabilities))
    ONVIF_IMPL(eTEV_GetEventProperties, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_tev_GetEventProperties),
        ONVIF_RESET_ZERO(tev_GetEventProperties_RES))
    ONVIF_IMPL(eTEV_Renew, ONVIF_BODY_EMPTY, ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTEV_Unsubscribe, ONVIF_BODY_EMPTY, ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTEV_Subscribe, ONVIF_BODY(build_tev_Subscribe_xml), ONVIF_PARSER(parse_tev_Subscribe),
        ONVIF_RESET_ZERO(tev_Subscribe_RES))
    ONVIF_IMPL(eTEV_PauseSubscription, ONVIF_BODY_EMPTY, ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTEV_ResumeSubscription, ONVIF_BODY_EMPTY, ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTEV_CreatePullPointSubscription, ONVIF_BODY(build_tev_CreatePullPointSubscription_xml),
        ONVIF_PARSER(parse_tev_CreatePullPointSubscription),
        ONVIF_RESET_ZERO(tev_CreatePullPointSubscription_RES))
    ONVIF_IMPL(eTEV_DestroyPullPoint, ONVIF_BODY_EMPTY, ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTEV_PullMessages, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_tev_PullMessages),
        ONVIF_RESET_FN(reset_tev_PullMessages))
    ONVIF_IMPL(eTEV_GetMessages, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_tev_GetMessages),
        ONVIF_RESET_ZERO(tev_GetMessages_RES))
    ONVIF_IMPL(eTEV_Seek, ONVIF_BODY(build_tev_Seek_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
    ONVIF_IMPL(eTEV_SetSynchronizationPoint, ONVIF_BODY_EMPTY, ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL_TABLE_END
