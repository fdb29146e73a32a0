// Recording and search records: tracks and search results.
#pragma once

#include "onvif/model/onvif_event_types.h"
#include "onvif/model/onvif_types.h"

#include <cstdint>
#include <ctime>

// Describes recordings, the jobs that fill them and the results of searches over them. The records
// refer to each other by token text and not by pointer: a job names its recording, and a search
// result names its recording and track. Nested settings are held by value and repeated ones in
// bounded arrays whose count must not pass the array size. The exceptions are the track list of a
// recording and the item lists of an event result, which are separate memory that the owner must
// release.
struct _TrackList;

typedef struct {
    char SourceId[128];
    char Name[100];
    char Location[100];
    char Description[128];
    char Address[128];
} onvif_RecordingSourceInformation;

// One encryption entry of a recording target (read from replies only).
typedef struct {
    // Covers Key only; KID and Mode have no presence bit.
    uint32_t KeyFlag : 1;
    uint32_t Reserved : 31;
    char KID[64];
    char Key[1024];
    // Only the first TrackCount rows of Track count as filled.
    uint32_t TrackCount; // 0 to 4
    char Track[4][32];
    char Mode[32];
} onvif_RecordingEncryption;

typedef struct {
    // Storage and Format have no bit here, unlike the four optional members whose bits stand in
    // member order.
    uint32_t PrefixFlag : 1;
    uint32_t PostfixFlag : 1;
    uint32_t SpanDurationFlag : 1;
    uint32_t SegmentDurationFlag : 1;
    uint32_t Reserved : 28;
    char Storage[100];
    char Format[32];
    char Prefix[64];
    char Postfix[64];
    int32_t SpanDuration;    // seconds
    int32_t SegmentDuration; // seconds
    uint32_t EncryptionCount; // 0 to 4
    // Each entry takes 1256 bytes, so these four add about 5 KB to every configuration and to each
    // record that embeds one; prefer passing such records by pointer.
    onvif_RecordingEncryption Encryption[4];
} onvif_RecordingTargetConfiguration;

typedef struct {
    // The bit separates a retention time given as 0 from one that was not given.
    uint32_t MaximumRetentionTimeFlag : 1;
    uint32_t TargetFlag : 1;
    uint32_t Reserved : 30;
    onvif_RecordingSourceInformation Source;
    char Content[256];
    int32_t MaximumRetentionTime; // seconds
    onvif_RecordingTargetConfiguration Target;
} onvif_RecordingConfiguration;

// A recording; it owns its track list.
typedef struct {
    char RecordingToken[100];
    onvif_RecordingConfiguration Configuration;
    // Copying the record copies this pointer and not the tracks, so just one copy may free them.
    struct _TrackList* Tracks;
} onvif_Recording;

typedef struct {
    // Token has no bit; only Type is optional.
    uint32_t TypeFlag : 1;
    uint32_t Reserved : 31;
    char Token[100];
    char Type[100];
} onvif_SourceReference;

typedef struct {
    char SourceTag[64];
    char Destination[100]; // a track token of the recording
} onvif_RecordingJobTrack;

typedef struct {
    // The two bits are independent, so a source may carry a token, the receiver setting, both or
    // neither.
    uint32_t SourceTokenFlag : 1;
    uint32_t AutoCreateReceiverFlag : 1;
    uint32_t Reserved : 30;
    onvif_SourceReference SourceToken;
    uint8_t AutoCreateReceiver;
    uint32_t TracksCount; // 0 to 5
    // With up to 5 sources of 5 tracks each, one job configuration can hold at most 25 track
    // entries.
    onvif_RecordingJobTrack Tracks[5];
} onvif_RecordingJobSource;

typedef struct {
    // Links the job to a recording by its token; nothing here keeps that recording in existence.
    char RecordingToken[100];
    char Mode[16]; // "Active" or "Idle"
    int32_t Priority;
    uint32_t SourceCount; // 0 to 5
    onvif_RecordingJobSource Source[5];
    char ScheduleToken[100];
} onvif_RecordingJobConfiguration;

typedef struct {
    char JobToken[100];
    onvif_RecordingJobConfiguration JobConfiguration;
} onvif_RecordingJob;

typedef struct {
    char TrackToken[100];
    onvif_TrackType TrackType;
    char Description[100];
    // Neither end of this time span has a presence bit, unlike the earliest and latest times in
    // onvif_RecordingInformation.
    time_t DataFrom;
    time_t DataTo;
} onvif_TrackInformation;

typedef struct {
    uint32_t EarliestRecordingFlag : 1;
    uint32_t LatestRecordingFlag : 1;
    uint32_t Reserved : 30;
    char RecordingToken[100];
    onvif_RecordingSourceInformation Source;
    time_t EarliestRecording;
    time_t LatestRecording;
    char Content[256];
    // Tracks are summarised in a fixed array here, while onvif_Recording keeps its tracks in a
    // list; code that fills this must stop at 5.
    uint32_t sizeTrack; // 0 to 5
    onvif_TrackInformation Track[5];
    onvif_RecordingStatus RecordingStatus;
} onvif_RecordingInformation;

typedef struct {
    // No member of this record is optional, so the whole flags word is reserved; whether the
    // record applies is told by a bit in onvif_TrackAttributes.
    uint32_t Reserved;
    int32_t Bitrate;
    int32_t Width;
    int32_t Height;
    onvif_VideoEncoding Encoding;
    float Framerate;
} onvif_VideoAttributes;

typedef struct {
    uint32_t Reserved;
    int32_t Bitrate;
    onvif_AudioEncoding Encoding;
    int32_t Samplerate;
} onvif_AudioAttributes;

typedef struct {
    uint32_t Reserved;
    uint8_t CanContainPTZ;
    uint8_t CanContainAnalytics;
    uint8_t CanContainNotifications;
} onvif_MetadataAttributes;

typedef struct {
    // All three attribute records take up space in every instance; the bits say which of them to
    // read. TrackInformation has no bit.
    uint32_t VideoAttributesFlag : 1;
    uint32_t AudioAttributesFlag : 1;
    uint32_t MetadataAttributesFlag : 1;
    uint32_t Reserved : 29;
    onvif_TrackInformation TrackInformation;
    onvif_VideoAttributes VideoAttributes;
    onvif_AudioAttributes AudioAttributes;
    onvif_MetadataAttributes MetadataAttributes;
} onvif_TrackAttributes;

typedef struct {
    onvif_TrackType TrackType;
    char Description[100];
} onvif_TrackConfiguration;

typedef struct {
    char TrackToken[100];
    onvif_TrackConfiguration Configuration;
} onvif_Track;

// An event search result; its message owns the Source, Key and Data item lists.
typedef struct {
    char RecordingToken[100];
    char TrackToken[100];
    time_t Time;
    // Embedded by value, yet its item lists are separate memory: release them before dropping the
    // result, and do not release them again through a copy.
    onvif_NotificationMessageHolderType Event;
    uint8_t StartStateEvent;
} onvif_FindEventResult;

// Owns no outside memory, so it can be copied and dropped freely.
typedef struct {
    char RecordingToken[100];
    char TrackToken[100];
    time_t Time;
} onvif_FindMetadataResult;

typedef struct {
    char RecordingToken[100];
    char TrackToken[100];
    time_t Time;
    // Carries its own PanTiltFlag and ZoomFlag, so test those before reading either part.
    onvif_PTZVector Position;
} onvif_FindPTZPositionResult;
