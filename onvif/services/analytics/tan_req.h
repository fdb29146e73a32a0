// Request records of the analytics service operations (tan_<Op>_REQ).
#pragma once

#include "onvif/model/onvif_list.h"

#include <cstdint>

typedef struct {
    char ConfigurationToken[100]; // the video analytics configuration
} tan_GetSupportedRules_REQ;
typedef tan_GetSupportedRules_REQ tan_GetRules_REQ;
typedef tan_GetSupportedRules_REQ tan_GetAnalyticsModules_REQ;
typedef tan_GetSupportedRules_REQ tan_GetSupportedAnalyticsModules_REQ;

// The rule list stays the caller's; the builder only reads it.
typedef struct {
    char ConfigurationToken[100];
    _ConfigList* Rule;
} tan_CreateRules_REQ;
typedef tan_CreateRules_REQ tan_ModifyRules_REQ;

typedef struct {
    char ConfigurationToken[100];
    _ConfigList* AnalyticsModule;
} tan_CreateAnalyticsModules_REQ;
typedef tan_CreateAnalyticsModules_REQ tan_ModifyAnalyticsModules_REQ;

typedef struct {
    char ConfigurationToken[100];
    int32_t RuleNameCount; // names used, 0 to 10
    char RuleName[10][100];
} tan_DeleteRules_REQ;

typedef struct {
    char ConfigurationToken[100];
    int32_t AnalyticsModuleNameCount; // names used, 0 to 10
    char AnalyticsModuleName[10][100];
} tan_DeleteAnalyticsModules_REQ;

typedef struct {
    uint32_t RuleTypeFlag : 1;
    uint32_t Reserved : 31;
    char RuleType[128];
    char ConfigurationToken[100];
} tan_GetRuleOptions_REQ;

typedef struct {
    char Type[128];
    char ConfigurationToken[100];
} tan_GetAnalyticsModuleOptions_REQ;

typedef struct {
    char Type[128];
} tan_GetSupportedMetadata_REQ;
