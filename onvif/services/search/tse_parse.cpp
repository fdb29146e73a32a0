// Reply parsers of the search service.
#include "onvif/services/search/tse_parse.h"

#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_rows.h"
#include "onvif/model/tds_parse_svc.h"
#include "onvif/services/events/tev_parse.h"
#include "onvif/services/recording/trc_parse.h"

namespace {

// Reads search replies, from single records up to linked lists of results. Helpers deal with
// times, endpoint addresses and the ResultList shape; the public element parsers build on them,
// and the operation parsers find the reply's outer element and hand it on. Nested tracks go into
// fixed arrays with a cap, whereas search results are appended to lists whose nodes come from the
// onvif_add_ functions. Optional parts mostly set a flag and leave it alone when absent, so
// records must arrive zeroed. Whether a missing outer element is a failure differs between
// operations.
void child_time(XMLN* node, const char* name, time_t* field)
{
    const char* t = onvif_child_text(node, name);
    // Text that does not convert sets the field to 0, while an absent child leaves the field as it
    // was. With a zeroed record both read as 0.
    if (t != nullptr && !parse_XSDDatetime(t, field))
        *field = 0;
}

// A time whose presence bit is set only when the text converts.
template <typename SetFlag> void child_time_flag(XMLN* node, const char* name, time_t* field, SetFlag set_flag)
{
    const char* t = onvif_child_text(node, name);
    if (t == nullptr)
        return;
    // Converting into a local keeps the caller's field untouched when the text is unreadable.
    time_t value = 0;
    if (parse_XSDDatetime(t, &value)) {
        *field = value;
        set_flag();
    }
}

// Copies the Address inside a reference element. Found reports the reference element itself, even
// one without an Address, and is never cleared here, so the caller must set it to 0 first.
void address(XMLN* node, const char* name, char* field, int size, int* found)
{
    XMLN* ref = xml_node_soap_get(node, name);
    if (ref == nullptr)
        return;
    *found = 1;
    const char* a = onvif_child_text(ref, "Address");
    if (a)
        onvif_copy_text(field, size, a);
}

// "ResultList": its SearchState, then each same-name result appended to head.
template <typename Node, typename Rec>
int result_list(XMLN* p_node, onvif_SearchState* state, const char* tag, Node** head, Node* (*add)(Node**),
                Rec Node::*member, int (*parse)(XMLN*, Rec*))
{
    // Fails only when ResultList is missing; a list without results succeeds, as happens while a
    // search is still running. The member pointer selects the record inside the list node, which
    // lets one loop serve all four node types.
    XMLN* list = xml_node_soap_get(p_node, "ResultList");
    if (list == nullptr)
        return 0;
    VX_CHILD_ENUM(list, "SearchState", *state, SearchState);
    VX_FOR_RUN(r, list, tag)
    {
        Node* item = add(head);
        // When no node could be added, this result is dropped and the loop goes on, so the list
        // may be shorter than the reply.
        if (item)
            parse(r, &(item->*member));
    }
    return 1;
}

} // namespace

int parse_TrackInformation(XMLN* node, onvif_TrackInformation* track)
{
    VX_CHILD_TEXT(node, "TrackToken", track->TrackToken);
    VX_CHILD_ENUM(node, "TrackType", track->TrackType, TrackType);
    VX_CHILD_TEXT(node, "Description", track->Description);
    child_time(node, "DataFrom", &track->DataFrom);
    child_time(node, "DataTo", &track->DataTo);
    return 1;
}

int parse_RecordingInformation(XMLN* node, onvif_RecordingInformation* info)
{
    VX_CHILD_TEXT(node, "RecordingToken", info->RecordingToken);
    onvif_child_into(node, "Source", parse_RecordingSourceInformation, &info->Source);
    // The lambda sets the presence bit because a bit-field cannot be passed by pointer.
    child_time_flag(node, "EarliestRecording", &info->EarliestRecording, [&] { info->EarliestRecordingFlag = 1; });
    child_time_flag(node, "LatestRecording", &info->LatestRecording, [&] { info->LatestRecordingFlag = 1; });
    VX_CHILD_TEXT(node, "Content", info->Content);
    // The count doubles as the write index, so it must start at 0 even if the record was used
    // before.
    info->sizeTrack = 0;
    VX_FOR_RUN(t, node, "Track")
    {
        // Track holds 5 entries. With sizeTrack at 5 the loop stops before Track[5] is touched; a
        // sixth track is ignored and the parse still succeeds.
        if (info->sizeTrack >= 5)
            break;
        parse_TrackInformation(t, &info->Track[info->sizeTrack++]);
    }
    VX_CHILD_ENUM(node, "RecordingStatus", info->RecordingStatus, RecordingStatus);
    return 1;
}

int parse_VideoAttributes(XMLN* node, onvif_VideoAttributes* attrs)
{
    VX_CHILD_INT(node, "Bitrate", attrs->Bitrate);
    VX_CHILD_INT(node, "Width", attrs->Width);
    VX_CHILD_INT(node, "Height", attrs->Height);
    VX_CHILD_ENUM(node, "Encoding", attrs->Encoding, VideoEncoding);
    VX_CHILD_FLOAT(node, "Framerate", attrs->Framerate);
    return 1;
}

int parse_AudioAttributes(XMLN* node, onvif_AudioAttributes* attrs)
{
    VX_CHILD_INT(node, "Bitrate", attrs->Bitrate);
    VX_CHILD_ENUM(node, "Encoding", attrs->Encoding, AudioEncoding);
    VX_CHILD_INT(node, "Samplerate", attrs->Samplerate);
    return 1;
}

int parse_MetadataAttributes(XMLN* node, onvif_MetadataAttributes* attrs)
{
    VX_CHILD_BOOL(node, "CanContainPTZ", attrs->CanContainPTZ);
    VX_CHILD_BOOL(node, "CanContainAnalytics", attrs->CanContainAnalytics);
    VX_CHILD_BOOL(node, "CanContainNotifications", attrs->CanContainNotifications);
    return 1;
}

// Each of the three attribute groups gets its flag only when its child was read, so a video track
// normally ends with just VideoAttributesFlag set. TrackInformation has no flag, and its absence
// goes unreported.
int parse_TrackAttributes(XMLN* node, onvif_TrackAttributes* attrs)
{
    onvif_child_into(node, "TrackInformation", parse_TrackInformation, &attrs->TrackInformation);
    if (onvif_child_into(node, "VideoAttributes", parse_VideoAttributes, &attrs->VideoAttributes))
        attrs->VideoAttributesFlag = 1;
    if (onvif_child_into(node, "AudioAttributes", parse_AudioAttributes, &attrs->AudioAttributes))
        attrs->AudioAttributesFlag = 1;
    if (onvif_child_into(node, "MetadataAttributes", parse_MetadataAttributes, &attrs->MetadataAttributes))
        attrs->MetadataAttributesFlag = 1;
    return 1;
}

int parse_NotificationMessageHolderType(XMLN* node, onvif_NotificationMessageHolderType* msg)
{
    int found = 0;
    // Goes through a local int because the flag is assigned from it afterwards, not handed to the
    // helper.
    address(node, "SubscriptionReference", msg->SubscriptionReference, int(sizeof(msg->SubscriptionReference)), &found);
    msg->SubscriptionReferenceFlag = found;
    XMLN* topic = xml_node_soap_get(node, "Topic");
    if (topic) {
        // The flag marks the element's presence; a Topic without text still sets it and leaves the
        // topic string alone.
        msg->TopicFlag = 1;
        VX_ATTR_TEXT(topic, "Dialect", msg->Dialect);
        if (topic->data)
            onvif_copy_text(msg->Topic, int(sizeof(msg->Topic)), topic->data);
    }
    // Must be cleared again, or a SubscriptionReference found above would mark a missing
    // ProducerReference as present.
    found = 0;
    address(node, "ProducerReference", msg->ProducerReference, int(sizeof(msg->ProducerReference)), &found);
    msg->ProducerReferenceFlag = found;
    onvif_child_into(node, "Message", parse_Message, &msg->Message);
    return 1;
}

int parse_FindEventResult(XMLN* node, onvif_FindEventResult* result)
{
    VX_CHILD_TEXT(node, "RecordingToken", result->RecordingToken);
    VX_CHILD_TEXT(node, "TrackToken", result->TrackToken);
    child_time(node, "Time", &result->Time);
    // The result of the nested parse is not checked, so an entry without an Event is still kept
    // with its tokens and time.
    onvif_child_into(node, "Event", parse_NotificationMessageHolderType, &result->Event);
    VX_CHILD_BOOL(node, "StartStateEvent", result->StartStateEvent);
    return 1;
}

int parse_FindMetadataResult(XMLN* node, onvif_FindMetadataResult* result)
{
    VX_CHILD_TEXT(node, "RecordingToken", result->RecordingToken);
    VX_CHILD_TEXT(node, "TrackToken", result->TrackToken);
    child_time(node, "Time", &result->Time);
    return 1;
}

int parse_FindPTZPositionResult(XMLN* node, onvif_FindPTZPositionResult* result)
{
    VX_CHILD_TEXT(node, "RecordingToken", result->RecordingToken);
    VX_CHILD_TEXT(node, "TrackToken", result->TrackToken);
    child_time(node, "Time", &result->Time);
    onvif_child_into(node, "Position", parse_PTZVector, &result->Position);
    return 1;
}

ONVIF_CHILD_PARSER(tse, GetServiceCapabilities, "Capabilities", ONVIF_INTO_CAPS(parse_SearchServiceCapabilities))

int parse_tse_GetRecordingSummary(XMLN* p_node, tse_GetRecordingSummary_RES* p_res)
{
    XMLN* summary = xml_node_soap_get(p_node, "Summary");
    // A reply without Summary still succeeds and leaves the record as it came in, so the caller
    // sees zero recordings rather than an error.
    if (summary) {
        child_time(summary, "DataFrom", &p_res->DataFrom);
        child_time(summary, "DataUntil", &p_res->DataUntil);
        VX_CHILD_INT(summary, "NumberRecordings", p_res->NumberRecordings);
    }
    return 1;
}

ONVIF_CHILD_PARSER(tse, GetRecordingInformation,
    "RecordingInformation", ONVIF_INTO_RECORD(parse_RecordingInformation))

int parse_tse_GetMediaAttributes(XMLN* p_node, tse_GetMediaAttributes_RES* p_res)
{
    XMLN* attrs = xml_node_soap_get(p_node, "MediaAttributes");
    // Unlike the summary, a reply without MediaAttributes is a failure.
    if (attrs == nullptr)
        return 0;
    VX_CHILD_TEXT(attrs, "RecordingToken", p_res->RecordingToken);
    p_res->sizeTrackAttributes = 0;
    VX_FOR_RUN(t, attrs, "TrackAttributes")
    {
        // TrackAttributes has 4 slots; further tracks are ignored, while From and Until below are
        // still read.
        if (p_res->sizeTrackAttributes >= 4)
            break;
        parse_TrackAttributes(t, &p_res->TrackAttributes[p_res->sizeTrackAttributes++]);
    }
    child_time(attrs, "From", &p_res->From);
    child_time(attrs, "Until", &p_res->Until);
    return 1;
}

// Defines parse_tse_FindRecordings, which the other three Find parsers call, so it has to come
// before them.
ONVIF_CHILD_PARSER(tse, FindRecordings, "SearchToken", ONVIF_INTO_TEXT(SearchToken))
int parse_tse_FindEvents(XMLN* p_node, tse_FindEvents_RES* p_res)
{
    // Each Find operation answers with just a SearchToken. The direct call requires the reply
    // records to remain the same type.
    return parse_tse_FindRecordings(p_node, p_res);
}
int parse_tse_FindMetadata(XMLN* p_node, tse_FindMetadata_RES* p_res)
{
    return parse_tse_FindRecordings(p_node, p_res);
}
int parse_tse_FindPTZPosition(XMLN* p_node, tse_FindPTZPosition_RES* p_res)
{
    return parse_tse_FindRecordings(p_node, p_res);
}

int parse_tse_GetRecordingSearchResults(XMLN* p_node, tse_GetRecordingSearchResults_RES* p_res)
{
    // Recording results use the element name RecordingInformation; the other three searches name
    // theirs Result.
    return result_list(p_node, &p_res->SearchState, "RecordingInformation", &p_res->RecordingInformation,
        onvif_add_RecordingInformation, &_RecordingInformationList::RecordingInformation, parse_RecordingInformation);
}

int parse_tse_GetEventSearchResults(XMLN* p_node, tse_GetEventSearchResults_RES* p_res)
{
    // Result means a different record in each search, so the parser passed here, not the tag,
    // decides how an entry is read.
    return result_list(p_node, &p_res->SearchState, "Result", &p_res->Result, onvif_add_FindEventResult,
        &_FindEventResultList::FindEventResult, parse_FindEventResult);
}

int parse_tse_GetMetadataSearchResults(XMLN* p_node, tse_GetMetadataSearchResults_RES* p_res)
{
    return result_list(p_node, &p_res->SearchState, "Result", &p_res->Result, onvif_add_FindMetadataResult,
        &_FindMetadataResultList::FindMetadataResult, parse_FindMetadataResult);
}

int parse_tse_GetPTZPositionSearchResults(XMLN* p_node, tse_GetPTZPositionSearchResults_RES* p_res)
{
    return result_list(p_node, &p_res->SearchState, "Result", &p_res->Result, onvif_add_FindPTZPositionResult,
        &_FindPTZPositionResultList::FindPTZPositionResult, parse_FindPTZPositionResult);
}

int parse_tse_GetSearchState(XMLN* p_node, tse_GetSearchState_RES* p_res)
{
    // State is a direct child of the response here, not inside a ResultList.
    VX_CHILD_ENUM(p_node, "State", p_res->State, SearchState);
    return 1;
}

int parse_tse_EndSearch(XMLN* p_node, tse_EndSearch_RES* p_res)
{
    // An Endpoint that is missing or unreadable leaves 0 in the zeroed record, and ending the
    // search still counts as successful.
    child_time(p_node, "Endpoint", &p_res->Endpoint);
    return 1;
}
