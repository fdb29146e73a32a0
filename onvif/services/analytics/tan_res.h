// Reply records of the analytics service operations (tan_<Op>_RES).
#pragma once

#include "onvif/model/onvif_analytics_types.h"
#include "onvif/model/onvif_caps.h"
#include "onvif/model/onvif_list.h"

#include <cstdint>

// Holds what the analytics reply parsers extract from a response. Most records are just the head
// of a linked list, where a null head means no entries. Schema locations sit in fixed arrays,
// valid up to their size field, and optional values carry a flag bit. The list nodes outlive the
// parser, so whoever owns the record must free them.
typedef struct {
    uint32_t sizeAnalyticsModuleContentSchemaLocation;
    char AnalyticsModuleContentSchemaLocation[10][128];
    _ConfigDescriptionList* AnalyticsModuleDescription;
} onvif_SupportedAnalyticsModules;

typedef onvif_AnalyticsCapabilities tan_GetServiceCapabilities_RES;

typedef struct {
    // Tells a Limit of 0 sent by the device from no Limit at all.
    uint32_t LimitFlag : 1;
    uint32_t Reserved : 31;
    onvif_SupportedRules SupportedRules;
    int32_t Limit;
} tan_GetSupportedRules_RES;

typedef struct {
    _ConfigList* Rule;
} tan_GetRules_RES;

typedef struct {
    _ConfigList* AnalyticsModule;
} tan_GetAnalyticsModules_RES;

typedef struct {
    onvif_SupportedAnalyticsModules SupportedAnalyticsModules;
} tan_GetSupportedAnalyticsModules_RES;

typedef struct {
    _ConfigOptionsList* RuleOptions;
} tan_GetRuleOptions_RES;

typedef struct {
    _AnalyticsModuleConfigOptionsList* Options;
} tan_GetAnalyticsModuleOptions_RES;

typedef struct {
    _MetadataInfoList* AnalyticsModule;
} tan_GetSupportedMetadata_RES;
