// Request bodies of the analytics service operations.
#include "onvif/services/analytics/tan_build.h"

#include "onvif/core/onvif_out.h"
#include "onvif/model/onvif_list.h"
#include "onvif/core/onvif_out_xml.h"
#include "onvif/services/media/trt_build.h"

namespace {

// Shared by the four reads whose only parameter is a configuration token. The op text is used for
// both the start and the end tag, which keeps them matched. Overflow is not tested between the
// writes; onvif_out_result gives the outcome for the whole body.
int token_body(char* p_buf, int mlen, const char* op, const char* token)
{
    ONVIF_OUT o;
    onvif_out_init(&o, p_buf, mlen);
    onvif_out_printf(&o, "<tan:%s>", op);
    onvif_out_elem(&o, "tan:ConfigurationToken", token);
    onvif_out_printf(&o, "</tan:%s>", op);
    return onvif_out_result(&o);
}

// The token then the first count names of a 10-name array; a count outside
// 0..10 is held to that range so the array is never read past its end.
int delete_body(char* p_buf, int mlen, const char* op, const char* token, const char* tag,
    const char (*names)[100], int count)
{
    // Only the upper end needs a test: with a count of -1 the loop below does not run, so the body
    // then holds just the token.
    if (count > 10)
        count = 10;
    ONVIF_OUT o;
    onvif_out_init(&o, p_buf, mlen);
    onvif_out_printf(&o, "<tan:%s>", op);
    onvif_out_elem(&o, "tan:ConfigurationToken", token);
    for (int i = 0; i < count; i++) {
        onvif_out_printf(&o, "<tan:%s>", tag);
        onvif_out_text(&o, names[i]);
        onvif_out_printf(&o, "</tan:%s>", tag);
    }
    onvif_out_printf(&o, "</tan:%s>", op);
    return onvif_out_result(&o);
}

// The token, then one <tan:tag> element per config node: Name and Type, the
// raw extra attribute when set, and the parameters written by build_Config_xml.
int config_list_body(char* p_buf, int mlen, const char* op, const char* token, const char* tag,
    const _ConfigList* configs)
{
    ONVIF_OUT o;
    onvif_out_init(&o, p_buf, mlen);
    onvif_out_printf(&o, "<tan:%s>", op);
    onvif_out_elem(&o, "tan:ConfigurationToken", token);
    // Nodes are written in list order, and a null list gives a body with only the token.
    for (const _ConfigList* node = configs; node != nullptr; node = node->next) {
        const onvif_Config& config = node->Config;
        // The start tag is built in pieces so that Name and Type go through onvif_out_text, while
        // the fixed markup goes through onvif_out_printf.
        onvif_out_printf(&o, "<tan:%s Name=\"", tag);
        onvif_out_text(&o, config.Name);
        onvif_out_printf(&o, "\" Type=\"");
        onvif_out_text(&o, config.Type);
        onvif_out_printf(&o, "\"");
        // The space in the format parts this attribute from the closing quote of Type. The text
        // must already be a complete name="value" pair, as it is copied without change.
        if (config.AnyAttributeFlag)
            onvif_out_printf(&o, " %s", config.AnyAttribute);
        onvif_out_printf(&o, ">");
        // build_Config_xml writes to a plain buffer and does not know ONVIF_OUT, so it gets the
        // unused tail with the room left, and its returned length then moves the output on. If it
        // returns 120, the next write starts 120 bytes further. After an overflow there is no
        // valid tail to hand out, so the call is skipped.
        if (!o.overflow)
            onvif_out_advance(&o, build_Config_xml(onvif_out_tail(&o), onvif_out_room(&o), &config));
        onvif_out_printf(&o, "</tan:%s>", tag);
    }
    onvif_out_printf(&o, "</tan:%s>", op);
    return onvif_out_result(&o);
}

} // namespace

// Takes no request, so there is no null case; the fixed text still goes through ONVIF_OUT to have
// its length checked against mlen.
int build_tan_GetServiceCapabilities_xml(char* p_buf, int mlen, ONVIF_DEVICE*)
{
    ONVIF_OUT o;
    onvif_out_init(&o, p_buf, mlen);
    onvif_out_printf(&o, "<tan:GetServiceCapabilities />");
    return onvif_out_result(&o);
}

// A null request returns -1, the same value as a body that cannot be built, and the buffer is left
// untouched.
int build_tan_GetSupportedRules_xml(char* p_buf, int mlen, ONVIF_DEVICE*, tan_GetSupportedRules_REQ* p_req)
{
    return p_req ? token_body(p_buf, mlen, "GetSupportedRules", p_req->ConfigurationToken) : -1;
}

int build_tan_DeleteRules_xml(char* p_buf, int mlen, ONVIF_DEVICE*, tan_DeleteRules_REQ* p_req)
{
    if (p_req == nullptr)
        return -1;
    // The tag is repeated once per name: a RuleNameCount of 2 gives two RuleName elements after
    // the token.
    return delete_body(p_buf, mlen, "DeleteRules", p_req->ConfigurationToken, "RuleName",
        p_req->RuleName, p_req->RuleNameCount);
}

int build_tan_GetRules_xml(char* p_buf, int mlen, ONVIF_DEVICE*, tan_GetRules_REQ* p_req)
{
    return p_req ? token_body(p_buf, mlen, "GetRules", p_req->ConfigurationToken) : -1;
}

int build_tan_DeleteAnalyticsModules_xml(char* p_buf, int mlen, ONVIF_DEVICE*,
    tan_DeleteAnalyticsModules_REQ* p_req)
{
    if (p_req == nullptr)
        return -1;
    // Same layout as DeleteRules; only the operation, the tag and the source array differ.
    return delete_body(p_buf, mlen, "DeleteAnalyticsModules", p_req->ConfigurationToken,
        "AnalyticsModuleName", p_req->AnalyticsModuleName, p_req->AnalyticsModuleNameCount);
}

int build_tan_GetAnalyticsModules_xml(char* p_buf, int mlen, ONVIF_DEVICE*, tan_GetAnalyticsModules_REQ* p_req)
{
    return p_req ? token_body(p_buf, mlen, "GetAnalyticsModules", p_req->ConfigurationToken) : -1;
}

int build_tan_GetSupportedAnalyticsModules_xml(char* p_buf, int mlen, ONVIF_DEVICE*,
    tan_GetSupportedAnalyticsModules_REQ* p_req)
{
    return p_req ? token_body(p_buf, mlen, "GetSupportedAnalyticsModules", p_req->ConfigurationToken) : -1;
}

namespace {

// RuleType is an optional filter and comes before the token; the schema fixes that order, so the
// two writes must not be swapped.
void w_get_rule_options(ONVIF_OUT* o, const tan_GetRuleOptions_REQ* r)
{
    if (r->RuleTypeFlag)
        onvif_out_elem(o, "tan:RuleType", r->RuleType);
    onvif_out_elem(o, "tan:ConfigurationToken", r->ConfigurationToken);
}

// Type has no flag in this request, so it is written even when its text is empty.
void w_get_analytics_module_options(ONVIF_OUT* o, const tan_GetAnalyticsModuleOptions_REQ* r)
{
    onvif_out_elem(o, "tan:Type", r->Type);
    onvif_out_elem(o, "tan:ConfigurationToken", r->ConfigurationToken);
}

void w_get_supported_metadata(ONVIF_OUT* o, const tan_GetSupportedMetadata_REQ* r)
{
    onvif_out_elem(o, "tan:Type", r->Type);
}

} // namespace

// These rows make the public builders from the writers above, which supply only the children of
// the operation element. A writer must be declared before the row that names it.
ONVIF_BODY_ROW(tan, GetRuleOptions, w_get_rule_options)
ONVIF_BODY_ROW(tan, GetAnalyticsModuleOptions, w_get_analytics_module_options)
ONVIF_BODY_ROW(tan, GetSupportedMetadata, w_get_supported_metadata)

int build_tan_CreateRules_xml(char* p_buf, int mlen, ONVIF_DEVICE*, tan_CreateRules_REQ* p_req)
{
    // Create and Modify send the same layout and differ only in the operation name, so a change in
    // config_list_body affects the four builders from here on.
    return p_req ? config_list_body(p_buf, mlen, "CreateRules", p_req->ConfigurationToken, "Rule", p_req->Rule)
                 : -1;
}

int build_tan_ModifyRules_xml(char* p_buf, int mlen, ONVIF_DEVICE*, tan_ModifyRules_REQ* p_req)
{
    return p_req ? config_list_body(p_buf, mlen, "ModifyRules", p_req->ConfigurationToken, "Rule", p_req->Rule)
                 : -1;
}

int build_tan_CreateAnalyticsModules_xml(char* p_buf, int mlen, ONVIF_DEVICE*, tan_CreateAnalyticsModules_REQ* p_req)
{
    // The tag and the list change together: AnalyticsModule elements come from the AnalyticsModule
    // list, as Rule elements come from the Rule list.
    return p_req ? config_list_body(p_buf, mlen, "CreateAnalyticsModules", p_req->ConfigurationToken,
                       "AnalyticsModule", p_req->AnalyticsModule)
                 : -1;
}

int build_tan_ModifyAnalyticsModules_xml(char* p_buf, int mlen, ONVIF_DEVICE*, tan_ModifyAnalyticsModules_REQ* p_req)
{
    // Modules are matched by the Name attribute, so the list must carry the names the device
    // already knows.
    return p_req ? config_list_body(p_buf, mlen, "ModifyAnalyticsModules", p_req->ConfigurationToken,
                       "AnalyticsModule", p_req->AnalyticsModule)
                 : -1;
}
