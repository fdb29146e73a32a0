// Request bodies of the search service.
#include "onvif/services/search/tse_build.h"

#include "onvif/core/onvif_out_xml.h"
#include "onvif/services/events/tev_build.h"
#include "onvif/services/recording/trc_build.h"

namespace {

// Writes the request bodies of the search service. Small writers for the shared parts (scope, time
// window, closing limits) are combined by one body writer per kind of request, and the rows at the
// end turn those into the public builders. The Find bodies keep the element order of the service
// schema: window, scope, filter, then the limits. All writers append to the same ONVIF_OUT, so the
// order of the calls is the order of the elements.
void scope(ONVIF_OUT* o, const onvif_SearchScope* s)
{
    onvif_out_wrap(o, "tse:Scope", trc_out_search_scope, s);
}

// The window of the event, metadata and PTZ position searches: StartPoint
// always (0 is the epoch), EndPoint with its bit.
template <typename T> void window(ONVIF_OUT* o, const T* r)
{
    onvif_out_elem_utc(o, "tse:StartPoint", r->StartPoint);
    if (r->EndPointFlag)
        onvif_out_elem_utc(o, "tse:EndPoint", r->EndPoint);
}

// Ends each Find body. MaxMatches is optional, while KeepAliveTime goes out even when it is 0.
template <typename T> void tail(ONVIF_OUT* o, const T* r)
{
    if (r->MaxMatchesFlag)
        onvif_out_elem_int(o, "tse:MaxMatches", r->MaxMatches);
    onvif_out_elem_seconds(o, "tse:KeepAliveTime", r->KeepAliveTime);
}

void b_recording_token(ONVIF_OUT* o, const tse_GetRecordingInformation_REQ* r)
{
    onvif_out_elem(o, "tse:RecordingToken", r->RecordingToken);
}

void b_media_attributes(ONVIF_OUT* o, const tse_GetMediaAttributes_REQ* r)
{
    // Empty slots are skipped wherever they stand, so the array needs no count: "a", "", "b" gives
    // two elements.
    for (const auto& token : r->RecordingTokens)
        if (token[0] != '\0')
            onvif_out_elem(o, "tse:RecordingTokens", token);
    onvif_out_elem_utc(o, "tse:Time", r->Time);
}

void b_find_recordings(ONVIF_OUT* o, const tse_FindRecordings_REQ* r)
{
    scope(o, &r->Scope);
    tail(o, r);
}

// Serves all four result requests, so their records must keep the same layout. The three limits
// are independent, each sent only with its flag.
void b_results(ONVIF_OUT* o, const tse_GetRecordingSearchResults_REQ* r)
{
    onvif_out_elem(o, "tse:SearchToken", r->SearchToken);
    if (r->MinResultsFlag)
        onvif_out_elem_int(o, "tse:MinResults", r->MinResults);
    if (r->MaxResultsFlag)
        onvif_out_elem_int(o, "tse:MaxResults", r->MaxResults);
    if (r->WaitTimeFlag)
        onvif_out_elem_seconds(o, "tse:WaitTime", r->WaitTime);
}

void b_find_events(ONVIF_OUT* o, const tse_FindEvents_REQ* r)
{
    window(o, r);
    scope(o, &r->Scope);
    onvif_out_printf(o, "<tse:SearchFilter>");
    // The request is const here, so the event writer is given a local copy.
    onvif_EventFilter filter = r->SearchFilter;
    // The filter is written directly into the free end of the buffer, and the output learns its
    // length only through onvif_out_advance. Without that step the closing tag would land on top
    // of the filter text.
    onvif_out_advance(o, build_EventFilter_xml(onvif_out_tail(o), onvif_out_room(o), &filter));
    onvif_out_printf(o, "</tse:SearchFilter>");
    onvif_out_elem_bool(o, "tse:IncludeStartState", r->IncludeStartState);
    tail(o, r);
}

void b_find_metadata(ONVIF_OUT* o, const tse_FindMetadata_REQ* r)
{
    window(o, r);
    scope(o, &r->Scope);
    onvif_out_printf(o, "<tse:MetadataFilter>");
    // The tag uses the tt prefix, unlike its tse parent, because the filter's content belongs to
    // the common ONVIF schema.
    onvif_out_elem(o, "tt:MetadataStreamFilter", r->MetadataFilter.MetadataStreamFilter);
    onvif_out_printf(o, "</tse:MetadataFilter>");
    tail(o, r);
}

void b_find_ptz(ONVIF_OUT* o, const tse_FindPTZPosition_REQ* r)
{
    window(o, r);
    scope(o, &r->Scope);
    onvif_out_wrap(o, "tse:SearchFilter", trc_out_ptz_position_filter, &r->SearchFilter);
    tail(o, r);
}

void b_search_token(ONVIF_OUT* o, const tse_GetSearchState_REQ* r)
{
    onvif_out_elem(o, "tse:SearchToken", r->SearchToken);
}

} // namespace

// b_results and b_search_token stand in several rows: those operations differ only in the name of
// the element around the same content.
ONVIF_BODY_ROW(tse, GetRecordingInformation, b_recording_token)
ONVIF_BODY_ROW(tse, GetMediaAttributes, b_media_attributes)
ONVIF_BODY_ROW(tse, FindRecordings, b_find_recordings)
ONVIF_BODY_ROW(tse, GetRecordingSearchResults, b_results)
ONVIF_BODY_ROW(tse, FindEvents, b_find_events)
ONVIF_BODY_ROW(tse, GetEventSearchResults, b_results)
ONVIF_BODY_ROW(tse, FindMetadata, b_find_metadata)
ONVIF_BODY_ROW(tse, GetMetadataSearchResults, b_results)
ONVIF_BODY_ROW(tse, FindPTZPosition, b_find_ptz)
ONVIF_BODY_ROW(tse, GetPTZPositionSearchResults, b_results)
ONVIF_BODY_ROW(tse, GetSearchState, b_search_token)
ONVIF_BODY_ROW(tse, EndSearch, b_search_token)
