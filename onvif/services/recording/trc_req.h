// Request records of the recording service operations (trc_<Op>_REQ).
#pragma once

#include "onvif/model/onvif_recording_types.h"

#include <ctime>

// Holds the arguments of the recording operations, which the caller fills in and the b_ functions
// of trc_build.cpp turn into XML. Operations that send the same fields share one struct through
// aliases. Tokens are fixed character arrays inside the record, so 99 characters plus the
// terminator is the longest that fits.
typedef struct {
    onvif_RecordingConfiguration RecordingConfiguration;
} trc_CreateRecording_REQ;

typedef struct {
    char RecordingToken[100];
    onvif_RecordingConfiguration RecordingConfiguration;
} trc_SetRecordingConfiguration_REQ;

typedef struct {
    char RecordingToken[100];
} trc_DeleteRecording_REQ;
// These aliases let one body builder serve three operations; a field added to the delete request
// would appear in the other two as well.
typedef trc_DeleteRecording_REQ trc_GetRecordingConfiguration_REQ;
typedef trc_DeleteRecording_REQ trc_GetRecordingOptions_REQ;

typedef struct {
    char RecordingToken[100];
    onvif_TrackConfiguration TrackConfiguration;
} trc_CreateTrack_REQ;

typedef struct {
    char RecordingToken[100];
    char TrackToken[100];
} trc_DeleteTrack_REQ;
typedef trc_DeleteTrack_REQ trc_GetTrackConfiguration_REQ;

typedef struct {
    char RecordingToken[100];
    char TrackToken[100];
    onvif_TrackConfiguration TrackConfiguration;
} trc_SetTrackConfiguration_REQ;

typedef struct {
    onvif_RecordingJobConfiguration JobConfiguration;
} trc_CreateRecordingJob_REQ;

// JobToken selects the job, and JobConfiguration carries the configuration to send with it.
typedef struct {
    char JobToken[100];
    onvif_RecordingJobConfiguration JobConfiguration;
} trc_SetRecordingJobConfiguration_REQ;

typedef struct {
    char JobToken[100];
} trc_DeleteRecordingJob_REQ;
// Aliased for the same reason as the recording token requests: b_job_token takes this one type for
// all three operations.
typedef trc_DeleteRecordingJob_REQ trc_GetRecordingJobConfiguration_REQ;
typedef trc_DeleteRecordingJob_REQ trc_GetRecordingJobState_REQ;

typedef struct {
    char JobToken[100];
    char Mode[16]; // "Active" starts the job, "Idle" stops it
} trc_SetRecordingJobMode_REQ;

typedef struct {
    time_t StartPoint; // 0: not given
    time_t EndPoint;   // 0: not given
    onvif_SearchScope SearchScope;
    char FileFormat[32];
    onvif_StorageReferencePath StorageDestination;
} trc_ExportRecordedData_REQ;

typedef struct {
    char OperationToken[100];
} trc_StopExportRecordedData_REQ;
typedef trc_StopExportRecordedData_REQ trc_GetExportRecordedDataState_REQ;
