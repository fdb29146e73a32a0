// Request records of the search service operations (tse_<Op>_REQ).
#pragma once

#include "onvif/model/onvif_recording_types.h"
#include "onvif/services/events/tev_req.h"

#include <ctime>

// Fixed-size argument records for the recording search calls. A Find request starts a search, the
// token from its reply goes into SearchToken of the result and state requests, and EndSearch takes
// the same token to finish. Optional values are paired with a one-bit flag, which keeps a value of
// 0 distinct from an absent one.
typedef struct {
    char RecordingToken[100];
} tse_GetRecordingInformation_REQ;

typedef struct {
    char RecordingTokens[10][100]; // entries not in use are empty
    time_t Time;
} tse_GetMediaAttributes_REQ;

typedef struct {
    uint32_t MaxMatchesFlag : 1;
    uint32_t Reserved : 31;
    onvif_SearchScope Scope;
    int32_t MaxMatches;
    int32_t KeepAliveTime; // seconds
} tse_FindRecordings_REQ;

typedef struct {
    // EndPoint and MaxMatches can be marked absent through their bits; StartPoint has no bit, so
    // its value alone must carry the meaning.
    uint32_t EndPointFlag : 1;
    uint32_t MaxMatchesFlag : 1;
    uint32_t Reserved : 30;
    time_t StartPoint;
    time_t EndPoint;
    onvif_SearchScope Scope;
    onvif_EventFilter SearchFilter;
    uint8_t IncludeStartState;
    int32_t MaxMatches;
    int32_t KeepAliveTime; // seconds
} tse_FindEvents_REQ;

typedef struct {
    uint32_t EndPointFlag : 1;
    uint32_t MaxMatchesFlag : 1;
    uint32_t Reserved : 30;
    time_t StartPoint;
    time_t EndPoint;
    onvif_SearchScope Scope;
    onvif_MetadataFilter MetadataFilter;
    int32_t MaxMatches;
    int32_t KeepAliveTime; // seconds
} tse_FindMetadata_REQ;

typedef struct {
    uint32_t EndPointFlag : 1;
    uint32_t MaxMatchesFlag : 1;
    uint32_t Reserved : 30;
    time_t StartPoint;
    time_t EndPoint;
    onvif_SearchScope Scope;
    onvif_PTZPositionFilter SearchFilter;
    int32_t MaxMatches;
    int32_t KeepAliveTime; // seconds
} tse_FindPTZPosition_REQ;

typedef struct {
    uint32_t MinResultsFlag : 1;
    uint32_t MaxResultsFlag : 1;
    uint32_t WaitTimeFlag : 1;
    uint32_t Reserved : 29;
    // Same size as SearchToken in the Find replies, so a token of up to 99 characters carries over
    // with its terminator.
    char SearchToken[100];
    int32_t MinResults;
    int32_t MaxResults;
    int32_t WaitTime; // seconds
} tse_GetRecordingSearchResults_REQ;
// These are aliases, not new types: a field added for one getter appears in all four.
typedef tse_GetRecordingSearchResults_REQ tse_GetEventSearchResults_REQ;
typedef tse_GetRecordingSearchResults_REQ tse_GetMetadataSearchResults_REQ;
typedef tse_GetRecordingSearchResults_REQ tse_GetPTZPositionSearchResults_REQ;

typedef struct {
    char SearchToken[100];
} tse_GetSearchState_REQ;
typedef tse_GetSearchState_REQ tse_EndSearch_REQ;
