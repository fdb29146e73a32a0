// Reply parsers of the recording service.
#include "onvif/services/recording/trc_parse.h"

#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_rows.h"
#include "onvif/model/tds_parse_svc.h"

namespace {

// A duration child whose presence bit takes the conversion's result: set when
// the text converts, cleared when it is malformed; absent leaves both.
template <typename SetFlag> void duration_flag(XMLN* node, const char* name, int32_t* field, SetFlag set_flag)
{
    // An absent child never reaches set_flag, so the flag keeps the 0 of the caller's zeroed
    // record. Taking the flag through a callable also works for bit-fields, whose address C++ does
    // not allow to be taken.
    const char* t = onvif_child_text(node, name);
    if (t != nullptr)
        set_flag(parse_XSDDuration(t, field) ? 1 : 0);
}

} // namespace

// Returns 1 even if no child is found; a missing field just keeps what the record held, which is
// why callers zero it first. Most element parsers below follow the same rule.
int parse_RecordingSourceInformation(XMLN* node, onvif_RecordingSourceInformation* info)
{
    VX_CHILD_TEXT(node, "SourceId", info->SourceId);
    VX_CHILD_TEXT(node, "Name", info->Name);
    VX_CHILD_TEXT(node, "Location", info->Location);
    VX_CHILD_TEXT(node, "Description", info->Description);
    VX_CHILD_TEXT(node, "Address", info->Address);
    return 1;
}

int parse_RecordingEncryption(XMLN* node, onvif_RecordingEncryption* enc)
{
    VX_CHILD_TEXT(node, "KID", enc->KID);
    // Read by hand rather than through a text macro so that the copy, bounded by the size of the
    // field, and the presence flag depend on the same test.
    const char* key = onvif_child_text(node, "Key");
    if (key != nullptr) {
        onvif_copy_text(enc->Key, int(sizeof(enc->Key)), key);
        enc->KeyFlag = 1;
    }
    enc->TrackCount = 0;
    VX_FOR_RUN(t, node, "Track")
    {
        // An empty Track ends the run instead of being skipped: "a", "", "b" stores only "a". The
        // null test must come first because the next one reads the text, and the count test keeps
        // the index below 4.
        if (t->data == nullptr || t->data[0] == '\0' || enc->TrackCount >= 4)
            break;
        // The post-increment stores into the old count and leaves TrackCount equal to the number
        // of entries held: the first name goes to index 0 and the count becomes 1.
        onvif_copy_text(enc->Track[enc->TrackCount++], 32, t->data);
    }
    // Mode is an attribute of the element itself, not a child like the fields above.
    VX_ATTR_TEXT(node, "Mode", enc->Mode);
    return 1;
}

int parse_RecordingTargetConfiguration(XMLN* node, onvif_RecordingTargetConfiguration* target)
{
    VX_CHILD_TEXT(node, "Storage", target->Storage);
    VX_CHILD_TEXT(node, "Format", target->Format);
    VX_CHILD_TEXT_FLAG(node, "Prefix", target->Prefix, target->PrefixFlag);
    VX_CHILD_TEXT_FLAG(node, "Postfix", target->Postfix, target->PostfixFlag);
    // For both durations the lambda stores the conversion result: valid text sets the flag, and
    // malformed text clears it, so a reader must test the flag before using the seconds.
    duration_flag(node, "SpanDuration", &target->SpanDuration, [&](int v) { target->SpanDurationFlag = v; });
    duration_flag(node, "SegmentDuration", &target->SegmentDuration, [&](int v) { target->SegmentDurationFlag = v; });
    target->EncryptionCount = 0;
    VX_FOR_RUN(e, node, "Encryption")
    {
        // Checked before the slot is taken, so a fifth Encryption element is ignored and the first
        // four stay as parsed.
        if (target->EncryptionCount >= 4)
            break;
        parse_RecordingEncryption(e, &target->Encryption[target->EncryptionCount++]);
    }
    return 1;
}

int parse_RecordingConfiguration(XMLN* node, onvif_RecordingConfiguration* cfg)
{
    // The result is ignored: a reply without Source still parses, leaving cfg->Source as it was.
    onvif_child_into(node, "Source", parse_RecordingSourceInformation, &cfg->Source);
    VX_CHILD_TEXT(node, "Content", cfg->Content);
    duration_flag(node, "MaximumRetentionTime", &cfg->MaximumRetentionTime,
        [&](int v) { cfg->MaximumRetentionTimeFlag = v; });
    // The target parser always returns 1, so it never holds the flag back itself. Nothing here
    // clears TargetFlag, so a record used twice without zeroing would keep the old one.
    if (onvif_child_into(node, "Target", parse_RecordingTargetConfiguration, &cfg->Target))
        cfg->TargetFlag = 1;
    return 1;
}

int parse_TrackConfiguration(XMLN* node, onvif_TrackConfiguration* cfg)
{
    VX_CHILD_ENUM(node, "TrackType", cfg->TrackType, TrackType);
    VX_CHILD_TEXT(node, "Description", cfg->Description);
    return 1;
}

int parse_Track(XMLN* node, onvif_Track* track)
{
    VX_CHILD_TEXT(node, "TrackToken", track->TrackToken);
    onvif_child_into(node, "Configuration", parse_TrackConfiguration, &track->Configuration);
    return 1;
}

int parse_Recording(XMLN* node, onvif_Recording* recording)
{
    VX_CHILD_TEXT(node, "RecordingToken", recording->RecordingToken);
    onvif_child_into(node, "Configuration", parse_RecordingConfiguration, &recording->Configuration);
    // Here Tracks is a single container and the run is over its Track children. In a job source
    // the repeated element is itself called Tracks and has no container.
    XMLN* tracks = xml_node_soap_get(node, "Tracks");
    VX_FOR_RUN(t, tracks, "Track")
    {
        // The node is added to the list first and then filled in place, so nothing is copied. If
        // no node is obtained, that track is dropped and the loop goes on to the next.
        _TrackList* item = onvif_add_Track(&recording->Tracks);
        if (item)
            parse_Track(t, &item->Track);
    }
    return 1;
}

// Reads the shape that w_source_reference writes: Token as a child, Type as an optional attribute.
// Since TypeFlag is recorded, a parsed reference can be sent back without inventing a Type.
int parse_SourceReference(XMLN* node, onvif_SourceReference* ref)
{
    VX_CHILD_TEXT(node, "Token", ref->Token);
    VX_ATTR_TEXT_FLAG(node, "Type", ref->Type, ref->TypeFlag);
    return 1;
}

int parse_RecordingJobTrack(XMLN* node, onvif_RecordingJobTrack* track)
{
    VX_CHILD_TEXT(node, "SourceTag", track->SourceTag);
    VX_CHILD_TEXT(node, "Destination", track->Destination);
    return 1;
}

int parse_RecordingJobSource(XMLN* node, onvif_RecordingJobSource* source)
{
    // The flag is set only when the child parser ran with success, and w_job_source later uses it
    // to decide whether to write the token.
    if (onvif_child_into(node, "SourceToken", parse_SourceReference, &source->SourceToken))
        source->SourceTokenFlag = 1;
    VX_CHILD_BOOL_FLAG(node, "AutoCreateReceiver", source->AutoCreateReceiver, source->AutoCreateReceiverFlag);
    // The count restarts at 0 before the run, so old entries are overwritten rather than added to.
    // The limit of 5 matches the one w_job_source applies when writing.
    source->TracksCount = 0;
    VX_FOR_RUN(t, node, "Tracks")
    {
        if (source->TracksCount >= 5)
            break;
        parse_RecordingJobTrack(t, &source->Tracks[source->TracksCount++]);
    }
    return 1;
}

int parse_RecordingJobConfiguration(XMLN* node, onvif_RecordingJobConfiguration* cfg)
{
    VX_CHILD_TEXT(node, "RecordingToken", cfg->RecordingToken);
    VX_CHILD_TEXT(node, "Mode", cfg->Mode);
    VX_CHILD_INT(node, "Priority", cfg->Priority);
    cfg->SourceCount = 0;
    VX_FOR_RUN(s, node, "Source")
    {
        // Sources past the fifth are ignored without failing the parse, so a truncated
        // configuration still returns 1.
        if (cfg->SourceCount >= 5)
            break;
        parse_RecordingJobSource(s, &cfg->Source[cfg->SourceCount++]);
    }
    VX_ATTR_TEXT(node, "ScheduleToken", cfg->ScheduleToken);
    return 1;
}

// Parses one JobItem of the GetRecordingJobs reply, pairing the job's token with its
// configuration; the run parser row further down names this function.
int parse_RecordingJobItem(XMLN* node, onvif_RecordingJob* job)
{
    VX_CHILD_TEXT(node, "JobToken", job->JobToken);
    onvif_child_into(node, "JobConfiguration", parse_RecordingJobConfiguration, &job->JobConfiguration);
    return 1;
}

int parse_RecordingJobStateTrack(XMLN* node, onvif_RecordingJobStateTrack* track)
{
    VX_CHILD_TEXT(node, "SourceTag", track->SourceTag);
    VX_CHILD_TEXT(node, "Destination", track->Destination);
    VX_CHILD_TEXT(node, "Error", track->Error);
    VX_CHILD_TEXT(node, "State", track->State);
    return 1;
}

int parse_RecordingJobStateSource(XMLN* node, onvif_RecordingJobStateSource* source)
{
    onvif_child_into(node, "SourceToken", parse_SourceReference, &source->SourceToken);
    VX_CHILD_TEXT(node, "State", source->State);
    XMLN* tracks = xml_node_soap_get(node, "Tracks");
    // sizeTrack is reset only when the Tracks container exists; without it the count stays as the
    // caller left it, 0 in a zeroed record.
    if (tracks) {
        source->sizeTrack = 0;
        VX_FOR_RUN(t, tracks, "Track")
        {
            if (source->sizeTrack >= 5)
                break;
            parse_RecordingJobStateTrack(t, &source->Track[source->sizeTrack++]);
        }
    }
    return 1;
}

int parse_RecordingJobStateInformation(XMLN* node, onvif_RecordingJobStateInformation* state)
{
    VX_CHILD_TEXT(node, "RecordingToken", state->RecordingToken);
    VX_CHILD_TEXT(node, "State", state->State);
    // Limits nest here as in the job configuration: up to 5 sources, each with up to 5 tracks
    // carrying their own state and error text.
    state->sizeSources = 0;
    VX_FOR_RUN(s, node, "Sources")
    {
        if (state->sizeSources >= 5)
            break;
        parse_RecordingJobStateSource(s, &state->Sources[state->sizeSources++]);
    }
    return 1;
}

// Both values are attributes with a presence flag, so a spare count of 0 can be told from a device
// that reports none.
int parse_JobOptions(XMLN* node, onvif_JobOptions* options)
{
    VX_ATTR_INT_FLAG(node, "Spare", options->Spare, options->SpareFlag);
    VX_ATTR_TEXT_FLAG(node, "CompatibleSources", options->CompatibleSources, options->CompatibleSourcesFlag);
    return 1;
}

int parse_TrackOptions(XMLN* node, onvif_TrackOptions* options)
{
    VX_ATTR_INT_FLAG(node, "SpareTotal", options->SpareTotal, options->SpareTotalFlag);
    VX_ATTR_INT_FLAG(node, "SpareVideo", options->SpareVideo, options->SpareVideoFlag);
    VX_ATTR_INT_FLAG(node, "SpareAudio", options->SpareAudio, options->SpareAudioFlag);
    VX_ATTR_INT_FLAG(node, "SpareMetadata", options->SpareMetadata, options->SpareMetadataFlag);
    return 1;
}

// Job and Track have no presence flag at this level; when either is missing, the flags inside its
// zeroed record stay clear and tell the caller so.
int parse_RecordingOptions(XMLN* node, onvif_RecordingOptions* options)
{
    onvif_child_into(node, "Job", parse_JobOptions, &options->Job);
    onvif_child_into(node, "Track", parse_TrackOptions, &options->Track);
    return 1;
}

int parse_FileProgress(XMLN* node, onvif_FileProgress* progress)
{
    VX_CHILD_TEXT(node, "FileName", progress->FileName);
    VX_CHILD_FLOAT(node, "Progress", progress->Progress);
    return 1;
}

int parse_ArrayOfFileProgress(XMLN* node, onvif_ArrayOfFileProgress* array)
{
    array->sizeFileProgress = 0;
    VX_FOR_RUN(f, node, "FileProgress")
    {
        // A reply with 120 entries keeps the first 100 and sizeFileProgress ends at 100, which is
        // also the highest count a reader can meet.
        if (array->sizeFileProgress >= 100)
            break;
        parse_FileProgress(f, &array->FileProgress[array->sizeFileProgress++]);
    }
    return 1;
}

// These rows supply the parse_trc_<Op> functions declared in the header for replies read from one
// child or one run of children. Each names the reply element and how it is stored: as
// capabilities, as a token's text or as a whole record.
ONVIF_CHILD_PARSER(trc, GetServiceCapabilities, "Capabilities", ONVIF_INTO_CAPS(parse_RecordingServiceCapabilities))
ONVIF_CHILD_PARSER(trc, CreateRecording, "RecordingToken", ONVIF_INTO_TEXT(RecordingToken))
ONVIF_RUN_PARSER(trc, GetRecordings, "RecordingItem", Recordings, Recording, parse_Recording)
ONVIF_CHILD_PARSER(trc, GetRecordingConfiguration,
    "RecordingConfiguration", ONVIF_INTO_RECORD(parse_RecordingConfiguration))
ONVIF_CHILD_PARSER(trc, GetRecordingOptions, "Options", ONVIF_INTO_RECORD(parse_RecordingOptions))
ONVIF_CHILD_PARSER(trc, CreateTrack, "TrackToken", ONVIF_INTO_TEXT(TrackToken))
ONVIF_CHILD_PARSER(trc, GetTrackConfiguration, "TrackConfiguration", ONVIF_INTO_RECORD(parse_TrackConfiguration))

int parse_trc_CreateRecordingJob(XMLN* p_node, trc_CreateRecordingJob_RES* p_res)
{
    // Written out because the reply has two children to read. Neither is required: a reply without
    // JobToken still returns 1, so the caller has to check for an empty token.
    VX_CHILD_TEXT(p_node, "JobToken", p_res->JobToken);
    onvif_child_into(p_node, "JobConfiguration", parse_RecordingJobConfiguration, &p_res->JobConfiguration);
    return 1;
}

ONVIF_RUN_PARSER(trc, GetRecordingJobs, "JobItem", RecordingJobs, RecordingJob, parse_RecordingJobItem)
ONVIF_CHILD_PARSER(trc, SetRecordingJobConfiguration,
    "JobConfiguration", ONVIF_INTO_RECORD(parse_RecordingJobConfiguration))

int parse_trc_GetRecordingJobConfiguration(XMLN* p_node, trc_GetRecordingJobConfiguration_RES* p_res)
{
    // Both reply types are aliases of onvif_RecordingJobConfiguration and both replies use the
    // JobConfiguration element, so one parser can serve the two.
    return parse_trc_SetRecordingJobConfiguration(p_node, p_res);
}

ONVIF_CHILD_PARSER(trc, GetRecordingJobState, "State", ONVIF_INTO_RECORD(parse_RecordingJobStateInformation))

int parse_trc_ExportRecordedData(XMLN* p_node, trc_ExportRecordedData_RES* p_res)
{
    VX_CHILD_TEXT(p_node, "OperationToken", p_res->OperationToken);
    p_res->sizeFileNames = 0;
    VX_FOR_RUN(f, p_node, "FileNames")
    {
        // As with encryption tracks, an empty name ends the list, and names after it are not read.
        // The limit of 100 protects the fixed array.
        if (f->data == nullptr || f->data[0] == '\0' || p_res->sizeFileNames >= 100)
            break;
        onvif_copy_text(p_res->FileNames[p_res->sizeFileNames++], 256, f->data);
    }
    return 1;
}

int parse_trc_GetExportRecordedDataState(XMLN* p_node, trc_GetExportRecordedDataState_RES* p_res)
{
    VX_CHILD_FLOAT(p_node, "Progress", p_res->Progress);
    onvif_child_into(p_node, "FileProgressStatus", parse_ArrayOfFileProgress, &p_res->FileProgressStatus);
    return 1;
}

int parse_trc_StopExportRecordedData(XMLN* p_node, trc_StopExportRecordedData_RES* p_res)
{
    // The stop reply is an alias of the state reply, so stopping an export also yields the
    // progress and the per-file list.
    return parse_trc_GetExportRecordedDataState(p_node, p_res);
}
