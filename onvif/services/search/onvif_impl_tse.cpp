// The search operations bound to their request bodies and reply parsers.
#include "onvif/core/onvif_op_impl.h"
#include "onvif/services/search/tse_build.h"
#include "onvif/services/search/tse_parse.h"

// Binds each search operation code to its body writer, its reply parser and the clearing of its
// reply record. Searching takes several of these rows in turn: a Find operation returns a
// SearchToken, the matching Get...SearchResults is called with that token to fetch results and the
// search state, and EndSearch closes the search. GetServiceCapabilities and GetRecordingSummary
// take no parameters and send an empty body. Every row zeroes its record first, which the parsers
// need: the result parsers append to a list head that must start out empty, and presence flags are
// set but not cleared when a child is absent.
ONVIF_IMPL_TABLE(tse)
ONVIF_IMPL(eTSE_GetServiceCapabilities, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_tse_GetServiceCapabilities),
    ONVIF_RESET_ZERO(tse_GetServiceCapabilities_RES))
ONVIF_IMPL(eTSE_GetRecordingSummary, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_tse_GetRecordingSummary),
    ONVIF_RESET_ZERO(tse_GetRecordingSummary_RES))
ONVIF_IMPL(eTSE_GetRecordingInformation, ONVIF_BODY(build_tse_GetRecordingInformation_xml),
    ONVIF_PARSER(parse_tse_GetRecordingInformation), ONVIF_RESET_ZERO(tse_GetRecordingInformation_RES))
ONVIF_IMPL(eTSE_GetMediaAttributes, ONVIF_BODY(build_tse_GetMediaAttributes_xml),
    ONVIF_PARSER(parse_tse_GetMediaAttributes), ONVIF_RESET_ZERO(tse_GetMediaAttributes_RES))
ONVIF_IMPL(eTSE_FindRecordings, ONVIF_BODY(build_tse_FindRecordings_xml), ONVIF_PARSER(parse_tse_FindRecordings),
    ONVIF_RESET_ZERO(tse_FindRecordings_RES))
ONVIF_IMPL(eTSE_GetRecordingSearchResults, ONVIF_BODY(build_tse_GetRecordingSearchResults_xml),
    ONVIF_PARSER(parse_tse_GetRecordingSearchResults), ONVIF_RESET_ZERO(tse_GetRecordingSearchResults_RES))
ONVIF_IMPL(eTSE_FindEvents, ONVIF_BODY(build_tse_FindEvents_xml), ONVIF_PARSER(parse_tse_FindEvents),
    ONVIF_RESET_ZERO(tse_FindEvents_RES))
ONVIF_IMPL(eTSE_GetEventSearchResults, ONVIF_BODY(build_tse_GetEventSearchResults_xml),
    ONVIF_PARSER(parse_tse_GetEventSearchResults), ONVIF_RESET_ZERO(tse_GetEventSearchResults_RES))
ONVIF_IMPL(eTSE_FindMetadata, ONVIF_BODY(build_tse_FindMetadata_xml), ONVIF_PARSER(parse_tse_FindMetadata),
    ONVIF_RESET_ZERO(tse_FindMetadata_RES))
ONVIF_IMPL(eTSE_GetMetadataSearchResults, ONVIF_BODY(build_tse_GetMetadataSearchResults_xml),
    ONVIF_PARSER(parse_tse_GetMetadataSearchResults), ONVIF_RESET_ZERO(tse_GetMetadataSearchResults_RES))
ONVIF_IMPL(eTSE_FindPTZPosition, ONVIF_BODY(build_tse_FindPTZPosition_xml), ONVIF_PARSER(parse_tse_FindPTZPosition),
    ONVIF_RESET_ZERO(tse_FindPTZPosition_RES))
ONVIF_IMPL(eTSE_GetPTZPositionSearchResults, ONVIF_BODY(build_tse_GetPTZPositionSearchResults_xml),
    ONVIF_PARSER(parse_tse_GetPTZPositionSearchResults), ONVIF_RESET_ZERO(tse_GetPTZPositionSearchResults_RES))
ONVIF_IMPL(eTSE_GetSearchState, ONVIF_BODY(build_tse_GetSearchState_xml), ONVIF_PARSER(parse_tse_GetSearchState),
    ONVIF_RESET_ZERO(tse_GetSearchState_RES))
ONVIF_IMPL(eTSE_EndSearch, ONVIF_BODY(build_tse_EndSearch_xml), ONVIF_PARSER(parse_tse_EndSearch),
    ONVIF_RESET_ZERO(tse_EndSearch_RES))
ONVIF_IMPL_TABLE_END
