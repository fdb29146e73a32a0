// Request records that the envelope and the transport read themselves: the
// subscription operations whose bodies the envelope writes, and PTZ
// ContinuousMove, whose time-out the remote route bounds. Service headers
// include this file and do not define these records again.
#pragma once

#include "onvif/model/onvif_types.h"

#include <cstdint>

typedef struct {
    int32_t TerminationTime; // seconds
} tev_Renew_REQ;

typedef struct {
    int32_t Timeout; // seconds; also stretches the call's time-out
    int32_t MessageLimit;
} tev_PullMessages_REQ;

typedef struct {
    int32_t MaximumNumber;
} tev_GetMessages_REQ;

typedef struct {
    uint32_t TimeoutFlag : 1; // Timeout is sent
    uint32_t Reserved : 31;
    char ProfileToken[100];
    onvif_PTZSpeed Velocity;
    int32_t Timeout; // seconds
} ptz_ContinuousMove_REQ;
