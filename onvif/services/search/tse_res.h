// Reply records of the search service operations (tse_<Op>_RES), filled by the
// parsers of tse_parse.h. List heads belong to the caller (onvif_list.h).
#pragma once

#include "onvif/model/onvif_caps.h"
#include "onvif/model/onvif_list.h"
#include "onvif/model/onvif_recording_types.h"

#include <ctime>

// Reply data of the search service, from the token that a Find call returns to the pages and state
// read with it. Each result page joins the search state with a list head, so a caller can see from
// one record whether to ask for more.
typedef onvif_SearchCapabilities tse_GetServiceCapabilities_RES;

typedef struct {
    time_t DataFrom;
    time_t DataUntil;
    int32_t NumberRecordings;
} tse_GetRecordingSummary_RES;

typedef onvif_RecordingInformation tse_GetRecordingInformation_RES;

typedef struct {
    char RecordingToken[100];
    uint32_t sizeTrackAttributes; // 0 to 4
    // Room for four tracks; an index must stay below sizeTrackAttributes, so with a size of 2 just
    // entries 0 and 1 count.
    onvif_TrackAttributes TrackAttributes[4];
    time_t From;
    time_t Until;
} tse_GetMediaAttributes_RES;

typedef struct {
    char SearchToken[100];
} tse_FindRecordings_RES;
typedef tse_FindRecordings_RES tse_FindEvents_RES;
typedef tse_FindRecordings_RES tse_FindMetadata_RES;
typedef tse_FindRecordings_RES tse_FindPTZPosition_RES;

typedef struct {
    onvif_SearchState SearchState;
    // Null when no result was appended to the zeroed record, so an empty page needs no special
    // case.
    _RecordingInformationList* RecordingInformation;
} tse_GetRecordingSearchResults_RES;

typedef struct {
    onvif_SearchState SearchState;
    _FindEventResultList* Result;
} tse_GetEventSearchResults_RES;

typedef struct {
    onvif_SearchState SearchState;
    _FindMetadataResultList* Result;
} tse_GetMetadataSearchResults_RES;

typedef struct {
    onvif_SearchState SearchState;
    _FindPTZPositionResultList* Result;
} tse_GetPTZPositionSearchResults_RES;

typedef struct {
    onvif_SearchState State;
} tse_GetSearchState_RES;

typedef struct {
    time_t Endpoint;
} tse_EndSearch_RES;
