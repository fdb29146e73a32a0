// Request records of the replay service operations (trp_<Op>_REQ).
#pragma once

#include "onvif/model/onvif_recording_types.h"
#include "onvif/model/onvif_types.h"

typedef struct {
    onvif_StreamSetup StreamSetup;
    char RecordingToken[100];
} trp_GetReplayUri_REQ;

typedef struct {
    onvif_ReplayConfiguration Configuration;
} trp_SetReplayConfiguration_REQ;
