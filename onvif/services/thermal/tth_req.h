// Request records of the thermal service operations (tth_<Op>_REQ). The reads
// of one video source take its token as NUL-terminated text.
#pragma once

#include "onvif/model/onvif_io_types.h"

typedef struct {
    char VideoSourceToken[100];
    onvif_ThermalConfiguration Configuration;
} tth_SetConfiguration_REQ;

typedef struct {
    char VideoSourceToken[100];
    onvif_RadiometryConfiguration Configuration;
} tth_SetRadiometryConfiguration_REQ;
