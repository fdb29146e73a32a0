// Reply parsers of the analytics service: rule and module descriptions with
// their messages, rules and modules, their options and metadata samples.
//
// Each parser fills a record the caller zeroed, appends list members as heap
// nodes the caller frees (onvif_list.h) and returns 1, or 0 where noted.
// XML fragments are kept as heap texts owned by their list nodes.
#pragma once

#include "base/xml_node.h"
#include "onvif/services/analytics/tan_res.h"

// Appends one item per child named tag (same-name run): Name and Type attributes.
int parse_SimpleItemDescriptions(XMLN* parent, const char* tag, _SimpleItemDescriptionList** list);
// SimpleItemDescription and ElementItemDescription children.
int parse_ItemListDescription(XMLN* node, onvif_ItemListDescription* items);
// Source, Key, Data and ParentTopic; the IsProperty attribute is read by the
// description parsers.
int parse_ConfigDescription_Messages(XMLN* node, onvif_ConfigDescription_Message* message);
int parse_ConfigDescription(XMLN* node, onvif_ConfigDescription* desc);
// As parse_ConfigDescription without fixed and maxInstances.
int parse_RuleDescription(XMLN* node, onvif_ConfigDescription* desc);
int parse_ConfigOptions(XMLN* node, onvif_ConfigOptions* options);
int parse_AnalyticsModuleConfigOptions(XMLN* node, onvif_AnalyticsModuleConfigOptions* options);
int parse_SupportedAnalyticsModules(XMLN* node, onvif_SupportedAnalyticsModules* modules);
int parse_MetadataInfo(XMLN* node, onvif_MetadataInfo* info);

// 0 when Capabilities is missing; sets the record's support bit.
int parse_tan_GetServiceCapabilities(XMLN* p_node, tan_GetServiceCapabilities_RES* p_res);
// Read directly under the response element, or inside a SupportedRules child.
int parse_tan_GetSupportedRules(XMLN* p_node, tan_GetSupportedRules_RES* p_res);
int parse_tan_GetRules(XMLN* p_node, tan_GetRules_RES* p_res);
int parse_tan_GetAnalyticsModules(XMLN* p_node, tan_GetAnalyticsModules_RES* p_res);
int parse_tan_GetSupportedAnalyticsModules(XMLN* p_node, tan_GetSupportedAnalyticsModules_RES* p_res);
int parse_tan_GetRuleOptions(XMLN* p_node, tan_GetRuleOptions_RES* p_res);
int parse_tan_GetAnalyticsModuleOptions(XMLN* p_node, tan_GetAnalyticsModuleOptions_RES* p_res);
int parse_tan_GetSupportedMetadata(XMLN* p_node, tan_GetSupportedMetadata_RES* p_res);
