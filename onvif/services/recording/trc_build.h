// Request body builders of the recording service, and the element writers the
// recording and search services share (recording and track configurations, job
// configurations and sources, search scope, metadata and PTZ position filters,
// storage path).
//
// Every function writes at buf, never more than size characters with the NUL,
// and returns the length written, or -1 when the text does not fit or the
// request record is missing. Record text is escaped for XML. Counts above an
// array's bound write the bound's entries (one WARN line); 0 or less writes none.
#pragma once

#include "onvif/core/onvif_out.h"
#include "onvif/model/onvif_device.h"
#include "onvif/services/recording/trc_req.h"

// Element writers.
int build_RecordingConfiguration_xml(char* buf, int size, const onvif_RecordingConfiguration* cfg);
int build_TrackConfiguration_xml(char* buf, int size, const onvif_TrackConfiguration* cfg);
int build_RecordingJobTrack_xml(char* buf, int size, const onvif_RecordingJobTrack* track);
int build_RecordingJobSource_xml(char* buf, int size, const onvif_RecordingJobSource* source);
int build_RecordingJobConfiguration_xml(char* buf, int size, const onvif_RecordingJobConfiguration* cfg);
int build_SearchScope_xml(char* buf, int size, const onvif_SearchScope* scope);
int build_MetadataFilter_xml(char* buf, int size, const onvif_MetadataFilter* filter);
int build_PTZPositionFilter_xml(char* buf, int size, const onvif_PTZPositionFilter* filter);
int build_StorageReferencePath_xml(char* buf, int size, const onvif_StorageReferencePath* path);

// The same writers appending to a body in progress (for the search builders).
void trc_out_search_scope(ONVIF_OUT* out, const onvif_SearchScope* scope);
void trc_out_ptz_position_filter(ONVIF_OUT* out, const onvif_PTZPositionFilter* filter);

int build_trc_CreateRecording_xml(char* buf, int size, ONVIF_DEVICE*, trc_CreateRecording_REQ* req);
int build_trc_DeleteRecording_xml(char* buf, int size, ONVIF_DEVICE*, trc_DeleteRecording_REQ* req);
int build_trc_SetRecordingConfiguration_xml(char* buf, int size, ONVIF_DEVICE*, trc_SetRecordingConfiguration_REQ* req);
int build_trc_GetRecordingConfiguration_xml(char* buf, int size, ONVIF_DEVICE*, trc_GetRecordingConfiguration_REQ* req);
int build_trc_GetRecordingOptions_xml(char* buf, int size, ONVIF_DEVICE*, trc_GetRecordingOptions_REQ* req);
int build_trc_CreateTrack_xml(char* buf, int size, ONVIF_DEVICE*, trc_CreateTrack_REQ* req);
int build_trc_DeleteTrack_xml(char* buf, int size, ONVIF_DEVICE*, trc_DeleteTrack_REQ* req);
int build_trc_GetTrackConfiguration_xml(char* buf, int size, ONVIF_DEVICE*, trc_GetTrackConfiguration_REQ* req);
int build_trc_SetTrackConfiguration_xml(char* buf, int size, ONVIF_DEVICE*, trc_SetTrackConfiguration_REQ* req);
int build_trc_CreateRecordingJob_xml(char* buf, int size, ONVIF_DEVICE*, trc_CreateRecordingJob_REQ* req);
int build_trc_DeleteRecordingJob_xml(char* buf, int size, ONVIF_DEVICE*, trc_DeleteRecordingJob_REQ* req);
int build_trc_SetRecordingJobConfiguration_xml(char* buf, int size, ONVIF_DEVICE*,
                                               trc_SetRecordingJobConfiguration_REQ* req);
int build_trc_GetRecordingJobConfiguration_xml(char* buf, int size, ONVIF_DEVICE*,
                                               trc_GetRecordingJobConfiguration_REQ* req);
int build_trc_SetRecordingJobMode_xml(char* buf, int size, ONVIF_DEVICE*, trc_SetRecordingJobMode_REQ* req);
int build_trc_GetRecordingJobState_xml(char* buf, int size, ONVIF_DEVICE*, trc_GetRecordingJobState_REQ* req);
int build_trc_ExportRecordedData_xml(char* buf, int size, ONVIF_DEVICE*, trc_ExportRecordedData_REQ* req);
int build_trc_StopExportRecordedData_xml(char* buf, int size, ONVIF_DEVICE*, trc_StopExportRecordedData_REQ* req);
int build_trc_GetExportRecordedDataState_xml(char* buf, int size, ONVIF_DEVICE*,
                                             trc_GetExportRecordedDataState_REQ* req);
