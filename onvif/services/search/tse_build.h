// Request body builders of the search service. Every builder writes at buf,
// never more than size characters with the NUL, and returns the length written,
// or -1 when the text does not fit or the request record is missing. The scope
// and filters are the recording service's writers (trc_build.h).
#pragma once

#include "onvif/model/onvif_device.h"
#include "onvif/services/search/tse_req.h"

int build_tse_GetRecordingInformation_xml(char* buf, int size, ONVIF_DEVICE*, tse_GetRecordingInformation_REQ* req);
int build_tse_GetMediaAttributes_xml(char* buf, int size, ONVIF_DEVICE*, tse_GetMediaAttributes_REQ* req);
int build_tse_FindRecordings_xml(char* buf, int size, ONVIF_DEVICE*, tse_FindRecordings_REQ* req);
int build_tse_GetRecordingSearchResults_xml(char* buf, int size, ONVIF_DEVICE*, tse_GetRecordingSearchResults_REQ* req);
int build_tse_FindEvents_xml(char* buf, int size, ONVIF_DEVICE*, tse_FindEvents_REQ* req);
int build_tse_GetEventSearchResults_xml(char* buf, int size, ONVIF_DEVICE*, tse_GetEventSearchResults_REQ* req);
int build_tse_FindMetadata_xml(char* buf, int size, ONVIF_DEVICE*, tse_FindMetadata_REQ* req);
int build_tse_GetMetadataSearchResults_xml(char* buf, int size, ONVIF_DEVICE*, tse_GetMetadataSearchResults_REQ* req);
int build_tse_FindPTZPosition_xml(char* buf, int size, ONVIF_DEVICE*, tse_FindPTZPosition_REQ* req);
int build_tse_GetPTZPositionSearchResults_xml(char* buf, int size, ONVIF_DEVICE*,
                                              tse_GetPTZPositionSearchResults_REQ* req);
int build_tse_GetSearchState_xml(char* buf, int size, ONVIF_DEVICE*, tse_GetSearchState_REQ* req);
int build_tse_EndSearch_xml(char* buf, int size, ONVIF_DEVICE*, tse_EndSearch_REQ* req);
