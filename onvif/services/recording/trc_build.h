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

// The operation builders of every row whose body is built, declared from
// the table: build_trc_<Op>_xml(buf, size, device, trc_<Op>_REQ* req).
#define ONVIF_OP ONVIF_BUILDER_OF_ROW
#include "onvif/core/ops/onvif_ops_trc.def"
#undef ONVIF_OP
