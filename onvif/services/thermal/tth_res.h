// Reply records of the thermal service operations (tth_<Op>_RES). Lists belong
// to the caller (onvif_free_ThermalConfigurations, onvif_free_ColorPalettes,
// onvif_free_NUCTables).
#pragma once

#include "onvif/model/onvif_caps.h"
#include "onvif/model/onvif_list.h"

// Shapes of the thermal replies, mostly aliases of the model records so that a parser can fill the
// reply directly. The lists start out null in a zeroed record and grow by appending.
typedef onvif_ThermalCapabilities tth_GetServiceCapabilities_RES;

typedef struct {
    _ThermalConfigurationList* Configurations;
} tth_GetConfigurations_RES;

typedef onvif_ThermalConfiguration tth_GetConfiguration_RES;

typedef struct {
    // Only the cooler options need a bit; for palettes and tables a null head already means none.
    uint32_t CoolerOptionsFlag : 1;
    uint32_t Reserved : 31;
    _ColorPaletteList* ColorPalette;
    _NUCTableList* NUCTable;
    onvif_CoolerOptions CoolerOptions;
} onvif_ThermalConfigurationOptions;
typedef onvif_ThermalConfigurationOptions tth_GetConfigurationOptions_RES;

typedef onvif_RadiometryConfiguration tth_GetRadiometryConfiguration_RES;
typedef onvif_RadiometryConfigurationOptions tth_GetRadiometryConfigurationOptions_RES;
