// Request records of the provisioning service operations (tpv_<Op>_REQ).
#pragma once

#include "onvif/model/onvif_types.h"

#include <cstdint>

// Also the request of TiltMove, ZoomMove, RollMove and FocusMove: Direction is
// read with the direction enumeration of the operation.
typedef struct {
    uint32_t TimeoutFlag : 1;
    uint32_t Reserved : 31;
    char VideoSource[100];
    int32_t Direction;
    int32_t Timeout; // seconds
} tpv_PanMove_REQ;
typedef tpv_PanMove_REQ tpv_TiltMove_REQ;
typedef tpv_PanMove_REQ tpv_ZoomMove_REQ;
typedef tpv_PanMove_REQ tpv_RollMove_REQ;
typedef tpv_PanMove_REQ tpv_FocusMove_REQ;

typedef struct {
    char VideoSource[100];
} tpv_Stop_REQ;
typedef tpv_Stop_REQ tpv_GetUsage_REQ;
