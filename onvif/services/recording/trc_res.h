// Reply records of the recording service operations (trc_<Op>_RES), filled by
// the parsers of trc_parse.h. List heads belong to the caller (onvif_list.h).
#pragma once

#include "onvif/model/onvif_caps.h"
#include "onvif/model/onvif_list.h"
#include "onvif/model/onvif_recording_types.h"

// Replies consisting of one model record are plain aliases, while those made of a token, a list or
// several parts get a struct. The parsers only write what they find in the reply, so a record has
// to be zeroed before it is passed in.
typedef onvif_RecordingCapabilities trc_GetServiceCapabilities_RES;

typedef struct {
    char RecordingToken[100];
} trc_CreateRecording_RES;

typedef struct {
    _RecordingList* Recordings;
} trc_GetRecordings_RES;

typedef onvif_RecordingConfiguration trc_GetRecordingConfiguration_RES;
typedef onvif_RecordingOptions trc_GetRecordingOptions_RES;

typedef struct {
    char TrackToken[100];
} trc_CreateTrack_RES;

typedef onvif_TrackConfiguration trc_GetTrackConfiguration_RES;

typedef struct {
    char JobToken[100];
    onvif_RecordingJobConfiguration JobConfiguration;
} trc_CreateRecordingJob_RES;

typedef struct {
    _RecordingJobList* RecordingJobs;
} trc_GetRecordingJobs_RES;

typedef onvif_RecordingJobConfiguration trc_SetRecordingJobConfiguration_RES;
// Must stay the same type as the set reply above, because the get parser passes its record
// straight to the set parser.
typedef onvif_RecordingJobConfiguration trc_GetRecordingJobConfiguration_RES;
typedef onvif_RecordingJobStateInformation trc_GetRecordingJobState_RES;

typedef struct {
    char OperationToken[100];
    uint32_t sizeFileNames; // 0 to 100
    // The names take 100 x 256 = 25,600 bytes within the record, which matters when it is placed
    // on a stack. Only the first sizeFileNames entries are filled.
    char FileNames[100][256];
} trc_ExportRecordedData_RES;

typedef struct {
    float Progress;
    onvif_ArrayOfFileProgress FileProgressStatus;
} trc_GetExportRecordedDataState_RES;
typedef trc_GetExportRecordedDataState_RES trc_StopExportRecordedData_RES;
