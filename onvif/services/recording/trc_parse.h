// Reply parsers of the recording service, and the recording element parsers the
// search service shares (source information, source references).
//
// Each parser fills a record the caller zeroed and returns 1, or 0 where noted
// when an element the operation cannot do without is missing. Fixed arrays keep
// their first entries (the bound of each); list nodes come from onvif_add_<Type>
// and belong to the caller.
#pragma once

#include "base/xml_node.h"
#include "onvif/services/recording/trc_res.h"

int parse_RecordingSourceInformation(XMLN* node, onvif_RecordingSourceInformation* info);
int parse_RecordingEncryption(XMLN* node, onvif_RecordingEncryption* enc);
int parse_RecordingTargetConfiguration(XMLN* node, onvif_RecordingTargetConfiguration* target);
int parse_RecordingConfiguration(XMLN* node, onvif_RecordingConfiguration* cfg);
int parse_TrackConfiguration(XMLN* node, onvif_TrackConfiguration* cfg);
int parse_Track(XMLN* node, onvif_Track* track);
int parse_Recording(XMLN* node, onvif_Recording* recording);
int parse_SourceReference(XMLN* node, onvif_SourceReference* ref);
int parse_RecordingJobTrack(XMLN* node, onvif_RecordingJobTrack* track);
int parse_RecordingJobSource(XMLN* node, onvif_RecordingJobSource* source);
int parse_RecordingJobConfiguration(XMLN* node, onvif_RecordingJobConfiguration* cfg);
int parse_RecordingJobItem(XMLN* node, onvif_RecordingJob* job);
int parse_RecordingJobStateTrack(XMLN* node, onvif_RecordingJobStateTrack* track);
int parse_RecordingJobStateSource(XMLN* node, onvif_RecordingJobStateSource* source);
int parse_RecordingJobStateInformation(XMLN* node, onvif_RecordingJobStateInformation* state);
int parse_JobOptions(XMLN* node, onvif_JobOptions* options);
int parse_TrackOptions(XMLN* node, onvif_TrackOptions* options);
int parse_RecordingOptions(XMLN* node, onvif_RecordingOptions* options);
int parse_FileProgress(XMLN* node, onvif_FileProgress* progress);
int parse_ArrayOfFileProgress(XMLN* node, onvif_ArrayOfFileProgress* array);

// 0 when Capabilities is missing; sets the record's support bit.
int parse_trc_GetServiceCapabilities(XMLN* p_node, trc_GetServiceCapabilities_RES* p_res);
int parse_trc_CreateRecording(XMLN* p_node, trc_CreateRecording_RES* p_res);
int parse_trc_GetRecordings(XMLN* p_node, trc_GetRecordings_RES* p_res);
int parse_trc_GetRecordingConfiguration(XMLN* p_node, trc_GetRecordingConfiguration_RES* p_res);
int parse_trc_GetRecordingOptions(XMLN* p_node, trc_GetRecordingOptions_RES* p_res);
int parse_trc_CreateTrack(XMLN* p_node, trc_CreateTrack_RES* p_res);
int parse_trc_GetTrackConfiguration(XMLN* p_node, trc_GetTrackConfiguration_RES* p_res);
int parse_trc_CreateRecordingJob(XMLN* p_node, trc_CreateRecordingJob_RES* p_res);
int parse_trc_GetRecordingJobs(XMLN* p_node, trc_GetRecordingJobs_RES* p_res);
int parse_trc_SetRecordingJobConfiguration(XMLN* p_node, trc_SetRecordingJobConfiguration_RES* p_res);
int parse_trc_GetRecordingJobConfiguration(XMLN* p_node, trc_GetRecordingJobConfiguration_RES* p_res);
int parse_trc_GetRecordingJobState(XMLN* p_node, trc_GetRecordingJobState_RES* p_res);
int parse_trc_ExportRecordedData(XMLN* p_node, trc_ExportRecordedData_RES* p_res);
int parse_trc_StopExportRecordedData(XMLN* p_node, trc_StopExportRecordedData_RES* p_res);
int parse_trc_GetExportRecordedDataState(XMLN* p_node, trc_GetExportRecordedDataState_RES* p_res);
