// Reply parsers of the search service: recording summary and information, media
// attributes, search tokens, result pages and search state.
//
// Each parser fills a record the caller zeroed and returns 1, or 0 where noted
// when an element the operation cannot do without is missing. Result lists are
// appended with onvif_add_<Type> and belong to the caller.
#pragma once

#include "base/xml_node.h"
#include "onvif/services/search/tse_res.h"

int parse_TrackInformation(XMLN* node, onvif_TrackInformation* track);
// EarliestRecording and LatestRecording set their bits only when the time converts.
int parse_RecordingInformation(XMLN* node, onvif_RecordingInformation* info);
int parse_VideoAttributes(XMLN* node, onvif_VideoAttributes* attrs);
int parse_AudioAttributes(XMLN* node, onvif_AudioAttributes* attrs);
int parse_MetadataAttributes(XMLN* node, onvif_MetadataAttributes* attrs);
int parse_TrackAttributes(XMLN* node, onvif_TrackAttributes* attrs);
int parse_NotificationMessageHolderType(XMLN* node, onvif_NotificationMessageHolderType* msg);
int parse_FindEventResult(XMLN* node, onvif_FindEventResult* result);
int parse_FindMetadataResult(XMLN* node, onvif_FindMetadataResult* result);
int parse_FindPTZPositionResult(XMLN* node, onvif_FindPTZPositionResult* result);

// 0 when Capabilities is missing; sets the record's support bit.
int parse_tse_GetServiceCapabilities(XMLN* p_node, tse_GetServiceCapabilities_RES* p_res);
int parse_tse_GetRecordingSummary(XMLN* p_node, tse_GetRecordingSummary_RES* p_res);
int parse_tse_GetRecordingInformation(XMLN* p_node, tse_GetRecordingInformation_RES* p_res);
// 0 when MediaAttributes is missing.
int parse_tse_GetMediaAttributes(XMLN* p_node, tse_GetMediaAttributes_RES* p_res);
int parse_tse_FindRecordings(XMLN* p_node, tse_FindRecordings_RES* p_res);
int parse_tse_FindEvents(XMLN* p_node, tse_FindEvents_RES* p_res);
int parse_tse_FindMetadata(XMLN* p_node, tse_FindMetadata_RES* p_res);
int parse_tse_FindPTZPosition(XMLN* p_node, tse_FindPTZPosition_RES* p_res);
// The result getters: 0 when ResultList is missing.
int parse_tse_GetRecordingSearchResults(XMLN* p_node, tse_GetRecordingSearchResults_RES* p_res);
int parse_tse_GetEventSearchResults(XMLN* p_node, tse_GetEventSearchResults_RES* p_res);
int parse_tse_GetMetadataSearchResults(XMLN* p_node, tse_GetMetadataSearchResults_RES* p_res);
int parse_tse_GetPTZPositionSearchResults(XMLN* p_node, tse_GetPTZPositionSearchResults_RES* p_res);
int parse_tse_GetSearchState(XMLN* p_node, tse_GetSearchState_RES* p_res);
int parse_tse_EndSearch(XMLN* p_node, tse_EndSearch_RES* p_res);
