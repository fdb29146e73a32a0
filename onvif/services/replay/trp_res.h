// Reply records of the replay service operations (trp_<Op>_RES).
#pragma once

#include "onvif/model/onvif_caps.h"
#include "onvif/model/onvif_recording_types.h"

typedef onvif_ReplayCapabilities trp_GetServiceCapabilities_RES;

typedef struct {
    char Uri[300]; // the playback address, "&amp;" already turned into "&"
} trp_GetReplayUri_RES;

typedef onvif_ReplayConfiguration trp_GetReplayConfiguration_RES;
