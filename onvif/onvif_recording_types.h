// Recording and search records: tracks and search results.
#pragma once

#include "onvif/onvif_event_types.h"
#include "onvif/onvif_types.h"

#include <cstdint>
#include <ctime>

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
    onvif_NotificationMessageHolderType Event;
    uint8_t StartStateEvent;
} onvif_FindEventResult;

typedef struct {
    char RecordingToken[100];
    char TrackToken[100];
    time_t Time;
} onvif_FindMetadataResult;

typedef struct {
    char RecordingToken[100];
    char TrackToken[100];
    time_t Time;
    onvif_PTZVector Position;
} onvif_FindPTZPositionResult;
