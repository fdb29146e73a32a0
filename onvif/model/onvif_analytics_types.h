// Analytics description records: rule and module descriptions with their
// message descriptions, rule and module options, and metadata samples.
#pragma once

#include <cstdint>

struct _SimpleItemDescriptionList;
struct _ConfigDescription_MessageList;
struct _ConfigDescriptionList;

typedef struct {
    char Name[100];
    char Type[100];
} onvif_SimpleItemDescription;

// Simple and element item descriptions; both lists hold onvif_SimpleItemDescription nodes.
typedef struct {
    struct _SimpleItemDescriptionList* SimpleItemDescription;
    struct _SimpleItemDescriptionList* ElementItemDescription;
} onvif_ItemListDescription;

typedef struct {
    uint32_t SourceFlag : 1;
    uint32_t KeyFlag : 1;
    uint32_t DataFlag : 1;
    uint32_t IsPropertyFlag : 1;
    uint32_t Reserved : 28;
    onvif_ItemListDescription Source;
    onvif_ItemListDescription Key;
    onvif_ItemListDescription Data;
    uint8_t IsProperty;
    char ParentTopic[100];
} onvif_ConfigDescription_Message;

// Description of one rule or analytics module.
typedef struct {
    uint32_t fixedFlag : 1;
    uint32_t maxInstancesFlag : 1;
    uint32_t Reserved : 30;
    onvif_ItemListDescription Parameters;
    struct _ConfigDescription_MessageList* Messages;
    char Name[100];
    uint8_t fixed;
    int32_t maxInstances;
} onvif_ConfigDescription;

// Rule descriptions held beside a video analytics configuration.
typedef struct {
    uint32_t sizeRuleContentSchemaLocation;
    char RuleContentSchemaLocation[10][256];
    struct _ConfigDescriptionList* RuleDescription;
} onvif_SupportedRules;

typedef struct {
    uint32_t RuleTypeFlag : 1;
    uint32_t AnalyticsModuleFlag : 1;
    uint32_t Reserved : 30;
    char RuleType[100];
    char Name[100];
    char Type[100];
    char AnalyticsModule[100];
    char* Any; // heap text: the first child element serialised; owned
} onvif_ConfigOptions;

typedef struct {
    char Type[128];
} onvif_AnalyticsModuleConfigOptions;

typedef struct {
    uint32_t NamespaceFlag : 1;
    uint32_t Reserved : 31;
    char Type[128];
    char Namespace[255]; // the namespace declaration text
    char* Any;           // heap text: the metadata sample serialised; owned
} onvif_MetadataInfo;
