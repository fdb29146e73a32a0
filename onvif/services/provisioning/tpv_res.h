// Reply records of the provisioning service operations (tpv_<Op>_RES).
#pragma once

#include "onvif/model/onvif_caps.h"

#include <cstdint>

typedef onvif_ProvisioningCapabilities tpv_GetServiceCapabilities_RES;

// The usage counters of a video source's mechanisms, each with its bit.
typedef struct {
    uint32_t PanFlag : 1;
    uint32_t TiltFlag : 1;
    uint32_t ZoomFlag : 1;
    uint32_t RollFlag : 1;
    uint32_t FocusFlag : 1;
    uint32_t Reserved : 27;
    int32_t Pan;
    int32_t Tilt;
    int32_t Zoom;
    int32_t Roll;
    int32_t Focus;
} onvif_Usage;
typedef onvif_Usage tpv_GetUsage_RES;
