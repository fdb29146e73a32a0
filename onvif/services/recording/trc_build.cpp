// Request bodies of the recording service and the recording element writers.
#include "onvif/services/recording/trc_build.h"

#include "onvif/core/onvif_out_xml.h"
#include "onvif/services/ptz/ptz_build.h"

namespace {

// Turns recording request records into the XML inside an operation element. The b_ functions write
// an operation's own trc children and hand nested records to the w_ functions, which write tt
// elements, mostly through onvif_out_wrap so that the caller chooses the enclosing tag. All of
// them append to one ONVIF_OUT, so the order of calls is the order of elements in the message. The
// rows at the end tie these static writers to the public builder names, and one body may serve
// several operations whose request types are aliases.
void w_source_information(ONVIF_OUT* o, const onvif_RecordingSourceInformation* s)
{
    onvif_out_printf(o, "<tt:Source>");
    onvif_out_elem(o, "tt:SourceId", s->SourceId);
    onvif_out_elem(o, "tt:Name", s->Name);
    onvif_out_elem(o, "tt:Location", s->Location);
    onvif_out_elem(o, "tt:Description", s->Description);
    onvif_out_elem(o, "tt:Address", s->Address);
    onvif_out_printf(o, "</tt:Source>");
}

void w_recording_configuration(ONVIF_OUT* o, const onvif_RecordingConfiguration* c)
{
    w_source_information(o, &c->Source);
    onvif_out_elem(o, "tt:Content", c->Content);
    // The flag decides, not the value: a retention time of 0 with the flag set still goes to the
    // writer, while a cleared flag leaves the element out whatever the field holds.
    if (c->MaximumRetentionTimeFlag)
        onvif_out_elem_seconds(o, "tt:MaximumRetentionTime", c->MaximumRetentionTime);
}

void w_track_configuration(ONVIF_OUT* o, const onvif_TrackConfiguration* c)
{
    onvif_out_printf(o, "<tt:TrackType>%s</tt:TrackType>", onvif_TrackTypeToString(c->TrackType));
    onvif_out_elem(o, "tt:Description", c->Description);
}

// Writes its own enclosing tag, unlike the writers meant for onvif_out_wrap, so calling it in a
// loop gives a run of sibling tt:Tracks elements, one per track.
void w_job_track(ONVIF_OUT* o, const onvif_RecordingJobTrack* t)
{
    onvif_out_printf(o, "<tt:Tracks>");
    onvif_out_elem(o, "tt:SourceTag", t->SourceTag);
    onvif_out_elem(o, "tt:Destination", t->Destination);
    onvif_out_printf(o, "</tt:Tracks>");
}

// "<tag[ Type="..."]><tt:Token>token</tt:Token></tag>".
void w_source_reference(ONVIF_OUT* o, const char* tag, const onvif_SourceReference* r)
{
    // The start tag is left open here because Type is an attribute: it has to be written before
    // the ">" below, and Token, a child element, after it.
    onvif_out_printf(o, "<%s", tag);
    if (r->TypeFlag)
        onvif_out_attr(o, "Type", r->Type);
    onvif_out_printf(o, ">");
    onvif_out_elem(o, "tt:Token", r->Token);
    onvif_out_printf(o, "</%s>", tag);
}

void w_job_source(ONVIF_OUT* o, const onvif_RecordingJobSource* s)
{
    // The two optional parts are tested separately, so a source may carry a token, the auto-create
    // choice, both or neither.
    if (s->SourceTokenFlag)
        w_source_reference(o, "tt:SourceToken", &s->SourceToken);
    if (s->AutoCreateReceiverFlag)
        onvif_out_elem_bool(o, "tt:AutoCreateReceiver", s->AutoCreateReceiver);
    // The count is limited to the array bound before the loop indexes Tracks: a TracksCount of 7
    // writes entries 0 to 4, and 0 writes none.
    int tracks = onvif_out_count("recording job source tracks", int(s->TracksCount), 5);
    for (int i = 0; i < tracks; i++)
        w_job_track(o, &s->Tracks[i]);
}

void w_job_configuration(ONVIF_OUT* o, const onvif_RecordingJobConfiguration* c)
{
    onvif_out_elem(o, "tt:RecordingToken", c->RecordingToken);
    onvif_out_elem(o, "tt:Mode", c->Mode);
    onvif_out_elem_int(o, "tt:Priority", c->Priority);
    // Limited the same way as the tracks inside each source, so one job configuration writes at
    // most 5 sources of 5 tracks, 25 tracks in all.
    int sources = onvif_out_count("recording job sources", int(c->SourceCount), 5);
    for (int i = 0; i < sources; i++) {
        // w_job_source writes only children, so the wrap inside the loop is what keeps the sources
        // apart as separate tt:Source elements.
        onvif_out_wrap(o, "tt:Source", w_job_source, &c->Source[i]);
    }
}

void w_metadata_filter(ONVIF_OUT* o, const onvif_MetadataFilter* f)
{
    onvif_out_elem(o, "tt:MetadataStreamFilter", f->MetadataStreamFilter);
}

void w_storage_path(ONVIF_OUT* o, const onvif_StorageReferencePath* p)
{
    onvif_out_elem(o, "tt:StorageToken", p->StorageToken);
    // This field has no presence flag; an empty string stands for "not given" and leaves the
    // element out.
    if (p->RelativePath[0] != '\0')
        onvif_out_elem(o, "tt:RelativePath", p->RelativePath);
}

// Operation bodies: the children of each operation element.
void b_create_recording(ONVIF_OUT* o, const trc_CreateRecording_REQ* r)
{
    onvif_out_wrap(o, "trc:RecordingConfiguration", w_recording_configuration, &r->RecordingConfiguration);
}

// Also bound to GetRecordingConfiguration and GetRecordingOptions, whose request types are aliases
// of this record. If one of those requests gains a field of its own, it needs its own struct and
// its own body.
void b_recording_token(ONVIF_OUT* o, const trc_DeleteRecording_REQ* r)
{
    onvif_out_elem(o, "trc:RecordingToken", r->RecordingToken);
}

void b_set_recording_configuration(ONVIF_OUT* o, const trc_SetRecordingConfiguration_REQ* r)
{
    onvif_out_elem(o, "trc:RecordingToken", r->RecordingToken);
    onvif_out_wrap(o, "trc:RecordingConfiguration", w_recording_configuration, &r->RecordingConfiguration);
}

void b_create_track(ONVIF_OUT* o, const trc_CreateTrack_REQ* r)
{
    onvif_out_elem(o, "trc:RecordingToken", r->RecordingToken);
    onvif_out_wrap(o, "trc:TrackConfiguration", w_track_configuration, &r->TrackConfiguration);
}

// Serves GetTrackConfiguration as well, through the same kind of alias. Both tokens are written,
// the recording's first and then the track's.
void b_track_token(ONVIF_OUT* o, const trc_DeleteTrack_REQ* r)
{
    onvif_out_elem(o, "trc:RecordingToken", r->RecordingToken);
    onvif_out_elem(o, "trc:TrackToken", r->TrackToken);
}

void b_set_track_configuration(ONVIF_OUT* o, const trc_SetTrackConfiguration_REQ* r)
{
    onvif_out_elem(o, "trc:RecordingToken", r->RecordingToken);
    onvif_out_elem(o, "trc:TrackToken", r->TrackToken);
    onvif_out_wrap(o, "trc:TrackConfiguration", w_track_configuration, &r->TrackConfiguration);
}

void b_create_job(ONVIF_OUT* o, const trc_CreateRecordingJob_REQ* r)
{
    onvif_out_wrap(o, "trc:JobConfiguration", w_job_configuration, &r->JobConfiguration);
}

// Shared with GetRecordingJobConfiguration and GetRecordingJobState, which also send nothing but
// the job token.
void b_job_token(ONVIF_OUT* o, const trc_DeleteRecordingJob_REQ* r)
{
    onvif_out_elem(o, "trc:JobToken", r->JobToken);
}

void b_set_job_configuration(ONVIF_OUT* o, const trc_SetRecordingJobConfiguration_REQ* r)
{
    onvif_out_elem(o, "trc:JobToken", r->JobToken);
    onvif_out_wrap(o, "trc:JobConfiguration", w_job_configuration, &r->JobConfiguration);
}

void b_set_job_mode(ONVIF_OUT* o, const trc_SetRecordingJobMode_REQ* r)
{
    onvif_out_elem(o, "trc:JobToken", r->JobToken);
    onvif_out_elem(o, "trc:Mode", r->Mode);
}

void b_export(ONVIF_OUT* o, const trc_ExportRecordedData_REQ* r)
{
    // Zero means "not given", so each end of the time range can be left out on its own; a
    // StartPoint of 0 with an EndPoint set sends only the end. The epoch itself cannot be
    // requested.
    if (r->StartPoint != 0)
        onvif_out_elem_utc(o, "trc:StartPoint", r->StartPoint);
    if (r->EndPoint != 0)
        onvif_out_elem_utc(o, "trc:EndPoint", r->EndPoint);
    // The scope and the storage destination are wrapped without a condition, so both elements are
    // requested even when their records hold nothing to write.
    onvif_out_wrap(o, "trc:SearchScope", trc_out_search_scope, &r->SearchScope);
    onvif_out_elem(o, "trc:FileFormat", r->FileFormat);
    onvif_out_wrap(o, "trc:StorageDestination", w_storage_path, &r->StorageDestination);
}

void b_operation_token(ONVIF_OUT* o, const trc_StopExportRecordedData_REQ* r)
{
    onvif_out_elem(o, "trc:OperationToken", r->OperationToken);
}

} // namespace

// Has external linkage because the search builders append it to their own bodies. It writes no
// enclosing tag: b_export wraps it in trc:SearchScope, and other callers must supply theirs.
void trc_out_search_scope(ONVIF_OUT* o, const onvif_SearchScope* s)
{
    // Both lists are cut at 10 entries, each by its own count: 12 sources and 3 recordings write
    // 10 and 3.
    int sources = onvif_out_count("search scope sources", s->IncludedSourcesCount, 10);
    for (int i = 0; i < sources; i++)
        w_source_reference(o, "tt:IncludedSources", &s->IncludedSources[i]);
    int recordings = onvif_out_count("search scope recordings", s->IncludedRecordingsCount, 10);
    for (int i = 0; i < recordings; i++)
        onvif_out_elem(o, "tt:IncludedRecordings", s->IncludedRecordings[i]);
    if (s->RecordingInformationFilterFlag)
        onvif_out_elem(o, "tt:RecordingInformationFilter", s->RecordingInformationFilter);
}

// The enclosing element is the caller's, as with the search scope. The tags around each position
// are written here because build_PTZVector_xml is called for the minimum and the maximum alike and
// is not told which one it is writing.
void trc_out_ptz_position_filter(ONVIF_OUT* o, const onvif_PTZPositionFilter* f)
{
    onvif_out_printf(o, "<tt:MinPosition>");
    build_PTZVector_xml(o, &f->MinPosition);
    // Closes the minimum and opens the maximum in one call; keep it between the two vector calls
    // or the second vector lands in the wrong element.
    onvif_out_printf(o, "</tt:MinPosition><tt:MaxPosition>");
    build_PTZVector_xml(o, &f->MaxPosition);
    onvif_out_printf(o, "</tt:MaxPosition>");
    onvif_out_elem_bool(o, "tt:EnterOrExit", f->EnterOrExit);
}

// The writer rows correspond to the build_<Type>_xml functions of the header, and the body rows
// below to its build_trc_<Op>_xml functions. A body named in several rows must accept the request
// type of every operation it is listed for.
ONVIF_WRITER_ROW(RecordingConfiguration, onvif_out_run, w_recording_configuration)
ONVIF_WRITER_ROW(TrackConfiguration, onvif_out_run, w_track_configuration)
ONVIF_WRITER_ROW(RecordingJobTrack, onvif_out_run, w_job_track)
ONVIF_WRITER_ROW(RecordingJobSource, onvif_out_run, w_job_source)
ONVIF_WRITER_ROW(RecordingJobConfiguration, onvif_out_run, w_job_configuration)
ONVIF_WRITER_ROW(SearchScope, onvif_out_run, trc_out_search_scope)
ONVIF_WRITER_ROW(MetadataFilter, onvif_out_run, w_metadata_filter)
ONVIF_WRITER_ROW(PTZPositionFilter, onvif_out_run, trc_out_ptz_position_filter)
ONVIF_WRITER_ROW(StorageReferencePath, onvif_out_run, w_storage_path)
ONVIF_BODY_ROW(trc, CreateRecording, b_create_recording)
ONVIF_BODY_ROW(trc, DeleteRecording, b_recording_token)
ONVIF_BODY_ROW(trc, SetRecordingConfiguration, b_set_recording_configuration)
ONVIF_BODY_ROW(trc, GetRecordingConfiguration, b_recording_token)
ONVIF_BODY_ROW(trc, GetRecordingOptions, b_recording_token)
ONVIF_BODY_ROW(trc, CreateTrack, b_create_track)
ONVIF_BODY_ROW(trc, DeleteTrack, b_track_token)
ONVIF_BODY_ROW(trc, GetTrackConfiguration, b_track_token)
ONVIF_BODY_ROW(trc, SetTrackConfiguration, b_set_track_configuration)
ONVIF_BODY_ROW(trc, CreateRecordingJob, b_create_job)
ONVIF_BODY_ROW(trc, DeleteRecordingJob, b_job_token)
ONVIF_BODY_ROW(trc, SetRecordingJobConfiguration, b_set_job_configuration)
ONVIF_BODY_ROW(trc, GetRecordingJobConfiguration, b_job_token)
ONVIF_BODY_ROW(trc, SetRecordingJobMode, b_set_job_mode)
ONVIF_BODY_ROW(trc, GetRecordingJobState, b_job_token)
ONVIF_BODY_ROW(trc, ExportRecordedData, b_export)
ONVIF_BODY_ROW(trc, StopExportRecordedData, b_operation_token)
ONVIF_BODY_ROW(trc, GetExportRecordedDataState, b_operation_token)
