// Reply parsers of the analytics service.
#include "onvif/services/analytics/tan_parse.h"

#include "onvif/model/onvif_parse_common.h"
#include "onvif/model/onvif_parse_macros.h"
#include "onvif/model/onvif_parse_media_cfg.h"
#include "onvif/model/onvif_parse_rows.h"

#include <cstdio>
#include <cstring>

namespace {

// An item list description child (Source, Key, Data); 1 when present.
int item_lists(XMLN* node, const char* name, onvif_ItemListDescription* items)
{
    // Callers turn the result into a presence flag, so an element that is there but holds no items
    // still returns 1. The result of parse_ItemListDescription is not looked at.
    XMLN* n = xml_node_soap_get(node, name);
    if (n == nullptr)
        return 0;
    parse_ItemListDescription(n, items);
    return 1;
}

// Parameters and the Messages run shared by module and rule descriptions.
void parse_description_body(XMLN* node, onvif_ConfigDescription* desc)
{
    VX_ATTR_TEXT(node, "Name", desc->Name);
    // Without a Parameters child there is nothing to parse, and the list pointers stay as the
    // caller zeroed them.
    onvif_child_into(node, "Parameters", parse_ItemListDescription, &desc->Parameters);
    VX_FOR_RUN(msg, node, "Messages")
    {
        _ConfigDescription_MessageList* item = onvif_add_ConfigDescription_Message(&desc->Messages);
        // A message that gets no list node is dropped alone; the loop goes on, so one failure does
        // not lose the messages after it.
        if (item == nullptr)
            continue;
        onvif_ConfigDescription_Message* m = &item->ConfigDescription_Message;
        // IsProperty is an attribute of the Messages element itself, while
        // parse_ConfigDescription_Messages reads only its children, so it has to be picked up
        // here. The flag records that the attribute was sent: "false" gives IsProperty 0 with flag
        // 1, and a missing attribute leaves both as they were.
        const char* is_property = xml_attr_get(msg, "IsProperty");
        if (is_property) {
            m->IsProperty = uint8_t(parse_Bool(is_property));
            m->IsPropertyFlag = 1;
        }
        parse_ConfigDescription_Messages(msg, m);
    }
}

} // namespace

int parse_SimpleItemDescriptions(XMLN* parent, const char* tag, _SimpleItemDescriptionList** list)
{
    VX_FOR_RUN(n, parent, tag)
    {
        // The node is appended before its attributes are read, so a child without Name or Type
        // still takes a place in the list.
        _SimpleItemDescriptionList* item = onvif_add_SimpleItemDescription(list);
        if (item == nullptr)
            continue;
        VX_ATTR_TEXT(n, "Name", item->SimpleItemDescription.Name);
        VX_ATTR_TEXT(n, "Type", item->SimpleItemDescription.Type);
    }
    return 1;
}

int parse_ItemListDescription(XMLN* node, onvif_ItemListDescription* items)
{
    // Both kinds of child share one item type and one parser, so of an ElementItemDescription just
    // the Name and Type are kept. The two lists stay apart, which lets a reader still tell simple
    // items from element items.
    parse_SimpleItemDescriptions(node, "SimpleItemDescription", &items->SimpleItemDescription);
    parse_SimpleItemDescriptions(node, "ElementItemDescription", &items->ElementItemDescription);
    return 1;
}

int parse_ConfigDescription_Messages(XMLN* node, onvif_ConfigDescription_Message* m)
{
    // Each of the three lists has its own flag, because an empty list pointer alone cannot tell a
    // missing element from one without items.
    if (item_lists(node, "Source", &m->Source))
        m->SourceFlag = 1;
    if (item_lists(node, "Key", &m->Key))
        m->KeyFlag = 1;
    if (item_lists(node, "Data", &m->Data))
        m->DataFlag = 1;
    // ParentTopic has no flag; a reader has to test the text itself.
    VX_CHILD_TEXT(node, "ParentTopic", m->ParentTopic);
    return 1;
}

int parse_ConfigDescription(XMLN* node, onvif_ConfigDescription* desc)
{
    parse_description_body(node, desc);
    const char* fixed = xml_attr_get(node, "fixed");
    // As with IsProperty, the flag is set for any value that was sent, so fixed="false" differs
    // from no attribute at all.
    if (fixed) {
        desc->fixed = uint8_t(parse_Bool(fixed));
        desc->fixedFlag = 1;
    }
    VX_ATTR_INT_FLAG(node, "maxInstances", desc->maxInstances, desc->maxInstancesFlag);
    return 1;
}

int parse_RuleDescription(XMLN* node, onvif_ConfigDescription* desc)
{
    // A rule that does carry fixed or maxInstances has them ignored: in a zeroed record both flags
    // stay 0, as if the device had sent neither.
    parse_description_body(node, desc);
    return 1;
}

int parse_ConfigOptions(XMLN* node, onvif_ConfigOptions* options)
{
    VX_ATTR_TEXT_FLAG(node, "RuleType", options->RuleType, options->RuleTypeFlag);
    VX_ATTR_TEXT(node, "Name", options->Name);
    VX_ATTR_TEXT(node, "Type", options->Type);
    VX_ATTR_TEXT_FLAG(node, "AnalyticsModule", options->AnalyticsModule, options->AnalyticsModuleFlag);
    // Any points to heap text that belongs to the record. An existing text is kept, since
    // overwriting the pointer would lose the only reference to it. Just the first child element is
    // turned into text.
    if (options->Any == nullptr)
        options->Any = onvif_serialise_first_child(node);
    return 1;
}

int parse_AnalyticsModuleConfigOptions(XMLN* node, onvif_AnalyticsModuleConfigOptions* options)
{
    VX_ATTR_TEXT(node, "Type", options->Type);
    return 1;
}

int parse_SupportedAnalyticsModules(XMLN* node, onvif_SupportedAnalyticsModules* modules)
{
    // The count is also the next write index, so it has to start at 0 even when the record was
    // used before. The description list below is not reset; new nodes are added to what is there.
    modules->sizeAnalyticsModuleContentSchemaLocation = 0;
    VX_FOR_RUN(loc, node, "AnalyticsModuleContentSchemaLocation")
    {
        uint32_t i = modules->sizeAnalyticsModuleContentSchemaLocation;
        // The array has 10 places, so an eleventh location ends the loop before anything is
        // written past it. An empty location ends it too: with a filled, an empty and a filled
        // element, the count ends at 1 and the third is not read.
        if (i >= 10 || loc->data == nullptr || loc->data[0] == '\0')
            break;
        onvif_copy_text(modules->AnalyticsModuleContentSchemaLocation[i],
            int(sizeof(modules->AnalyticsModuleContentSchemaLocation[0])), loc->data);
        // The count is raised after the copy, so the entries below it are always filled.
        modules->sizeAnalyticsModuleContentSchemaLocation = i + 1;
    }
    VX_FOR_RUN(desc, node, "AnalyticsModuleDescription")
    {
        _ConfigDescriptionList* item = onvif_add_ConfigDescription(&modules->AnalyticsModuleDescription);
        if (item)
            parse_ConfigDescription(desc, &item->ConfigDescription);
    }
    return 1;
}

int parse_MetadataInfo(XMLN* node, onvif_MetadataInfo* info)
{
    XMLN* type = xml_attr_node_get(node, "Type");
    XMLN* last = node->last_attr;
    // The last attribute of the element is taken as the prefix declaration, provided it is not
    // Type itself. With Type="a:B" followed by a last attribute p of value v, Type becomes a:B and
    // Namespace becomes p="v", ready to be put into a start tag as it stands.
    if (type != nullptr && type->data != nullptr && last != nullptr && last != type) {
        // Keep the prefixed type with the declaration of its prefix.
        onvif_copy_text(info->Type, int(sizeof(info->Type)), type->data);
        snprintf(info->Namespace, sizeof(info->Namespace), "%s=\"%s\"", last->name ? last->name : "",
            last->data ? last->data : "");
        info->NamespaceFlag = 1;
    } else if (type != nullptr && type->data != nullptr) {
        // With no other attribute to keep as the declaration, a prefix would have no meaning, so
        // it is cut at the first colon: "a:B" gives "B", and a type without a colon is copied
        // whole.
        const char* colon = strchr(type->data, ':');
        onvif_copy_text(info->Type, int(sizeof(info->Type)), colon ? colon + 1 : type->data);
    }
    // Same ownership rule as in parse_ConfigOptions: a text already held is neither replaced nor
    // freed.
    if (info->Any == nullptr)
        info->Any = onvif_serialise_first_child(node);
    return 1;
}

int parse_tan_GetServiceCapabilities(XMLN* p_node, tan_GetServiceCapabilities_RES* p_res)
{
    // The reply record is the capabilities record itself, so it is passed on directly. The return
    // value is the support bit, which is why the record must be zeroed first: an old bit would
    // report success for a reply without Capabilities.
    if (onvif_child_into(p_node, "Capabilities", parse_AnalyticsServiceCapabilities, p_res))
        p_res->support = 1;
    return p_res->support;
}

int parse_tan_GetSupportedRules(XMLN* p_node, tan_GetSupportedRules_RES* p_res)
{
    // The schema wraps the rules in a SupportedRules child; some devices do not.
    XMLN* base = xml_node_soap_get(p_node, "SupportedRules");
    // From here on everything is read from base, including the Limit attribute, so both reply
    // shapes go through the same code.
    if (base == nullptr)
        base = p_node;
    onvif_SupportedRules* rules = &p_res->SupportedRules;
    rules->sizeRuleContentSchemaLocation = 0;
    VX_FOR_RUN(loc, base, "RuleContentSchemaLocation")
    {
        uint32_t i = rules->sizeRuleContentSchemaLocation;
        // Same bound and same stop at an empty text as in parse_SupportedAnalyticsModules.
        if (i >= 10 || loc->data == nullptr || loc->data[0] == '\0')
            break;
        onvif_copy_text(rules->RuleContentSchemaLocation[i], int(sizeof(rules->RuleContentSchemaLocation[0])),
            loc->data);
        rules->sizeRuleContentSchemaLocation = i + 1;
    }
    VX_FOR_RUN(desc, base, "RuleDescription")
    {
        _ConfigDescriptionList* item = onvif_add_ConfigDescription(&rules->RuleDescription);
        if (item)
            parse_RuleDescription(desc, &item->ConfigDescription);
    }
    // Limit and its flag live in the reply record and not in SupportedRules, although the
    // attribute sits on the same element as the rules.
    VX_ATTR_INT_FLAG(base, "Limit", p_res->Limit, p_res->LimitFlag);
    return 1;
}

// Each run row names the operation, the repeated child element, the list field of the reply
// record, the item type and the item parser. GetSupportedAnalyticsModules differs: its data sits
// in one wrapper child, which is parsed into an embedded record.
ONVIF_RUN_PARSER(tan, GetRules, "Rule", Rule, Config, parse_Config)
ONVIF_RUN_PARSER(tan, GetAnalyticsModules, "AnalyticsModule", AnalyticsModule, Config, parse_Config)
ONVIF_CHILD_PARSER(tan, GetSupportedAnalyticsModules,
    "SupportedAnalyticsModules", ONVIF_INTO_FIELD(SupportedAnalyticsModules, parse_SupportedAnalyticsModules))
ONVIF_RUN_PARSER(tan, GetRuleOptions, "RuleOptions", RuleOptions, ConfigOptions, parse_ConfigOptions)
ONVIF_RUN_PARSER(tan, GetAnalyticsModuleOptions,
    "Options", Options, AnalyticsModuleConfigOptions, parse_AnalyticsModuleConfigOptions)
ONVIF_RUN_PARSER(tan, GetSupportedMetadata, "AnalyticsModule", AnalyticsModule, MetadataInfo, parse_MetadataInfo)
