// The recording operations bound to their request bodies and reply parsers.
#include "onvif/core/onvif_op_impl.h"
#include "onvif/services/recording/trc_build.h"
#include "onvif/services/recording/trc_parse.h"

ONVIF_IMPL_TABLE(trc)
ONVIF_IMPL(eTRC_GetServiceCapabilities, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_trc_GetServiceCapabilities),
    ONVIF_RESET_ZERO(trc_GetServiceCapabilities_RES))
ONVIF_IMPL(eTRC_CreateRecording, ONVIF_BODY(build_trc_CreateRecording_xml), ONVIF_PARSER(parse_trc_CreateRecording),
    ONVIF_RESET_ZERO(trc_CreateRecording_RES))
ONVIF_IMPL(eTRC_DeleteRecording, ONVIF_BODY(build_trc_DeleteRecording_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTRC_GetRecordings, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_trc_GetRecordings),
    ONVIF_RESET_ZERO(trc_GetRecordings_RES))
ONVIF_IMPL(eTRC_SetRecordingConfiguration, ONVIF_BODY(build_trc_SetRecordingConfiguration_xml), ONVIF_CHECKED,
    ONVIF_RESET_NONE)
ONVIF_IMPL(eTRC_GetRecordingConfiguration, ONVIF_BODY(build_trc_GetRecordingConfiguration_xml),
    ONVIF_PARSER(parse_trc_GetRecordingConfiguration), ONVIF_RESET_ZERO(trc_GetRecordingConfiguration_RES))
ONVIF_IMPL(eTRC_GetRecordingOptions, ONVIF_BODY(build_trc_GetRecordingOptions_xml),
    ONVIF_PARSER(parse_trc_GetRecordingOptions), ONVIF_RESET_ZERO(trc_GetRecordingOptions_RES))
ONVIF_IMPL(eTRC_CreateTrack, ONVIF_BODY(build_trc_CreateTrack_xml), ONVIF_PARSER(parse_trc_CreateTrack),
    ONVIF_RESET_ZERO(trc_CreateTrack_RES))
ONVIF_IMPL(eTRC_DeleteTrack, ONVIF_BODY(build_trc_DeleteTrack_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTRC_GetTrackConfiguration, ONVIF_BODY(build_trc_GetTrackConfiguration_xml),
    ONVIF_PARSER(parse_trc_GetTrackConfiguration), ONVIF_RESET_ZERO(trc_GetTrackConfiguration_RES))
ONVIF_IMPL(eTRC_SetTrackConfiguration, ONVIF_BODY(build_trc_SetTrackConfiguration_xml), ONVIF_CHECKED,
    ONVIF_RESET_NONE)
ONVIF_IMPL(eTRC_CreateRecordingJob, ONVIF_BODY(build_trc_CreateRecordingJob_xml),
    ONVIF_PARSER(parse_trc_CreateRecordingJob), ONVIF_RESET_ZERO(trc_CreateRecordingJob_RES))
ONVIF_IMPL(eTRC_DeleteRecordingJob, ONVIF_BODY(build_trc_DeleteRecordingJob_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTRC_GetRecordingJobs, ONVIF_BODY_EMPTY, ONVIF_PARSER(parse_trc_GetRecordingJobs),
    ONVIF_RESET_ZERO(trc_GetRecordingJobs_RES))
ONVIF_IMPL(eTRC_SetRecordingJobConfiguration, ONVIF_BODY(build_trc_SetRecordingJobConfiguration_xml),
    ONVIF_PARSER(parse_trc_SetRecordingJobConfiguration), ONVIF_RESET_ZERO(trc_SetRecordingJobConfiguration_RES))
ONVIF_IMPL(eTRC_GetRecordingJobConfiguration, ONVIF_BODY(build_trc_GetRecordingJobConfiguration_xml),
    ONVIF_PARSER(parse_trc_GetRecordingJobConfiguration), ONVIF_RESET_ZERO(trc_GetRecordingJobConfiguration_RES))
ONVIF_IMPL(eTRC_SetRecordingJobMode, ONVIF_BODY(build_trc_SetRecordingJobMode_xml), ONVIF_CHECKED, ONVIF_RESET_NONE)
ONVIF_IMPL(eTRC_GetRecordingJobState, ONVIF_BODY(build_trc_GetRecordingJobState_xml),
    ONVIF_PARSER(parse_trc_GetRecordingJobState), ONVIF_RESET_ZERO(trc_GetRecordingJobState_RES))
ONVIF_IMPL(eTRC_ExportRecordedData, ONVIF_BODY(build_trc_ExportRecordedData_xml),
    ONVIF_PARSER(parse_trc_ExportRecordedData), ONVIF_RESET_ZERO(trc_ExportRecordedData_RES))
ONVIF_IMPL(eTRC_StopExportRecordedData, ONVIF_BODY(build_trc_StopExportRecordedData_xml),
    ONVIF_PARSER(parse_trc_StopExportRecordedData), ONVIF_RESET_ZERO(trc_StopExportRecordedData_RES))
ONVIF_IMPL(eTRC_GetExportRecordedDataState, ONVIF_BODY(build_trc_GetExportRecordedDataState_xml),
    ONVIF_PARSER(parse_trc_GetExportRecordedDataState), ONVIF_RESET_ZERO(trc_GetExportRecordedDataState_RES))
ONVIF_IMPL_TABLE_END
