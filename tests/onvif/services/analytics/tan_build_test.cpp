// Analytics request bodies: golden texts per conditional branch,
// well-formedness, bounds, and validation against the ONVIF analytics schema.
#include "onvif/services/analytics/tan_build.h"

#include "tests/onvif/svc_body_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vxtest::BodyFn;
using vxtest::bind_body;

using Row = vxtest::BodyRow;

// Builds the table that both row-driven tests below use: a name, a bound builder call, the root
// element and the golden text. The blocks change one request field at a time between rows, so each
// pair of neighbours shows what a flag, count or pointer does to the body. The names also matter
// to BodiesValidateAgainstSchema, which picks out the expected schema errors by name.
std::vector<Row> rows()
{
    std::vector<Row> r;
    r.push_back({"GetServiceCapabilities",
        [](char* b, int n) { return build_tan_GetServiceCapabilities_xml(b, n, nullptr); },
        "tan:GetServiceCapabilities", "<tan:GetServiceCapabilities />"});
    // The ampersand in the token makes all four operations below prove their escaping, as
    // va&amp;1.
    tan_GetSupportedRules_REQ t = {};
    strcpy(t.ConfigurationToken, "va&1");
    // The four builders share one signature and one request type, so a single table can drive
    // them. An operation with its own request struct does not fit here and needs its own block.
    struct {
        const char* name;
        int (*fn)(char*, int, ONVIF_DEVICE*, tan_GetSupportedRules_REQ*);
    } token_ops[] = {
        {"GetSupportedRules", build_tan_GetSupportedRules_xml},
        {"GetRules", build_tan_GetRules_xml},
        {"GetAnalyticsModules", build_tan_GetAnalyticsModules_xml},
        {"GetSupportedAnalyticsModules", build_tan_GetSupportedAnalyticsModules_xml},
    };
    for (const auto& op : token_ops) {
        // The operation name gives both the root and the golden text: "GetRules" becomes
        // tan:GetRules, opened and closed around the escaped token. The name must therefore match
        // the element exactly.
        std::string root = std::string("tan:") + op.name;
        r.push_back({op.name, bind_body(op.fn, t), root,
            "<" + root + "><tan:ConfigurationToken>va&amp;1</tan:ConfigurationToken></" + root + ">"});
    }
    {
        tan_DeleteRules_REQ q = {};
        strcpy(q.ConfigurationToken, "va");
        // Both names are filled in while the count is still 0, so the first row shows that the
        // count alone decides what is written, not the contents of the array.
        strcpy(q.RuleName[0], "Motion");
        strcpy(q.RuleName[1], "Line");
        r.push_back({"DeleteRules_none", bind_body(build_tan_DeleteRules_xml, q), "tan:DeleteRules",
            "<tan:DeleteRules><tan:ConfigurationToken>va</tan:ConfigurationToken></tan:DeleteRules>"});
        // A negative count must behave like 0 and send just the token.
        q.RuleNameCount = -3;
        r.push_back({"DeleteRules_negative", bind_body(build_tan_DeleteRules_xml, q), "tan:DeleteRules",
            "<tan:DeleteRules><tan:ConfigurationToken>va</tan:ConfigurationToken></tan:DeleteRules>"});
        // With a count of 1 the second name, "Line", is still in the array but must not appear.
        q.RuleNameCount = 1;
        r.push_back({"DeleteRules_one", bind_body(build_tan_DeleteRules_xml, q), "tan:DeleteRules",
            "<tan:DeleteRules><tan:ConfigurationToken>va</tan:ConfigurationToken><tan:RuleName>Motion"
            "</tan:RuleName></tan:DeleteRules>"});
        q.RuleNameCount = 2;
        r.push_back({"DeleteRules_two", bind_body(build_tan_DeleteRules_xml, q), "tan:DeleteRules",
            "<tan:DeleteRules><tan:ConfigurationToken>va</tan:ConfigurationToken><tan:RuleName>Motion"
            "</tan:RuleName><tan:RuleName>Line</tan:RuleName></tan:DeleteRules>"});
    }
    {
        // A rule holding one element item with a composed region as raw XML, and a
        // module whose extra attribute goes into its start tag.
        static char region[] = "<tt:CellLayout Columns=\"22\" Rows=\"18\"/>";
        // The request structs hold pointers to these objects, and the bound builders run after
        // rows() has returned. Static storage keeps the targets alive; plain locals would leave
        // the pointers dangling. Each call of rows() fills the same objects with the same values,
        // so a second call does not disturb rows from the first.
        static _ElementItemList item = {};
        item.ElementItem.AnyFlag = 1;
        strcpy(item.ElementItem.Name, "Layout");
        // The fragment is already XML and goes into the body unescaped, unlike the names and
        // tokens, so its angle brackets survive in the golden text.
        item.ElementItem.Any = region;
        static _ConfigList rule = {};
        strcpy(rule.Config.Name, "Motion");
        strcpy(rule.Config.Type, "tt:CellMotionDetector");
        // The item's next pointer is null from the static initialisation, so the list ends after
        // this one element.
        rule.Config.Parameters.ElementItem = &item;
        static _ConfigList module = {};
        strcpy(module.Config.Name, "Cell");
        strcpy(module.Config.Type, "tt:CellMotionEngine");
        // The extra attribute is raw text too: x="1" lands behind Type in the start tag, with its
        // quotes intact.
        module.Config.AnyAttributeFlag = 1;
        strcpy(module.Config.AnyAttribute, "x=\"1\"");

        const std::string rule_xml = "<tan:Rule Name=\"Motion\" Type=\"tt:CellMotionDetector\"><tt:Parameters>"
                                     "<tt:ElementItem Name=\"Layout\"><tt:CellLayout Columns=\"22\" Rows=\"18\"/>"
                                     "</tt:ElementItem></tt:Parameters></tan:Rule>";
        // The module has no items at all, yet an empty Parameters element is still written.
        const std::string module_xml = "<tan:AnalyticsModule Name=\"Cell\" Type=\"tt:CellMotionEngine\" x=\"1\">"
                                       "<tt:Parameters></tt:Parameters></tan:AnalyticsModule>";
        tan_CreateRules_REQ q = {};
        strcpy(q.ConfigurationToken, "va");
        q.Rule = &rule;
        r.push_back({"CreateRules_one", bind_body(build_tan_CreateRules_xml, q), "tan:CreateRules",
            "<tan:CreateRules><tan:ConfigurationToken>va</tan:ConfigurationToken>" + rule_xml +
                "</tan:CreateRules>"});
        // Create and modify take the same request here, and their bodies differ in the root
        // element alone.
        r.push_back({"ModifyRules_one", bind_body(build_tan_ModifyRules_xml, q), "tan:ModifyRules",
            "<tan:ModifyRules><tan:ConfigurationToken>va</tan:ConfigurationToken>" + rule_xml +
                "</tan:ModifyRules>"});
        // A null list is a valid input to the builder: the body then holds the token and no Rule
        // element.
        q.Rule = nullptr;
        r.push_back({"CreateRules_empty", bind_body(build_tan_CreateRules_xml, q), "tan:CreateRules",
            "<tan:CreateRules><tan:ConfigurationToken>va</tan:ConfigurationToken></tan:CreateRules>"});
        tan_CreateAnalyticsModules_REQ m = {};
        strcpy(m.ConfigurationToken, "va");
        m.AnalyticsModule = &module;
        r.push_back({"CreateAnalyticsModules_attr", bind_body(build_tan_CreateAnalyticsModules_xml, m),
            "tan:CreateAnalyticsModules",
            "<tan:CreateAnalyticsModules><tan:ConfigurationToken>va</tan:ConfigurationToken>" + module_xml +
                "</tan:CreateAnalyticsModules>"});
        r.push_back({"ModifyAnalyticsModules_attr", bind_body(build_tan_ModifyAnalyticsModules_xml, m),
            "tan:ModifyAnalyticsModules",
            "<tan:ModifyAnalyticsModules><tan:ConfigurationToken>va</tan:ConfigurationToken>" + module_xml +
                "</tan:ModifyAnalyticsModules>"});
    }
    {
        tan_DeleteAnalyticsModules_REQ q = {};
        strcpy(q.ConfigurationToken, "va");
        strcpy(q.AnalyticsModuleName[0], "Cell");
        q.AnalyticsModuleNameCount = 1;
        r.push_back({"DeleteAnalyticsModules", bind_body(build_tan_DeleteAnalyticsModules_xml, q),
            "tan:DeleteAnalyticsModules",
            "<tan:DeleteAnalyticsModules><tan:ConfigurationToken>va</tan:ConfigurationToken>"
            "<tan:AnalyticsModuleName>Cell</tan:AnalyticsModuleName></tan:DeleteAnalyticsModules>"});
    }
    {
        tan_GetRuleOptions_REQ q = {};
        strcpy(q.ConfigurationToken, "va");
        // RuleType is filled before its flag is set, so the first row proves that the flag, not
        // the text, decides whether the element is written.
        strcpy(q.RuleType, "tt:CellMotionDetector");
        r.push_back({"GetRuleOptions_no_type", bind_body(build_tan_GetRuleOptions_xml, q), "tan:GetRuleOptions",
            "<tan:GetRuleOptions><tan:ConfigurationToken>va</tan:ConfigurationToken></tan:GetRuleOptions>"});
        // When present, RuleType comes before ConfigurationToken. The golden text fixes that
        // order.
        q.RuleTypeFlag = 1;
        r.push_back({"GetRuleOptions_type", bind_body(build_tan_GetRuleOptions_xml, q), "tan:GetRuleOptions",
            "<tan:GetRuleOptions><tan:RuleType>tt:CellMotionDetector</tan:RuleType><tan:ConfigurationToken>va"
            "</tan:ConfigurationToken></tan:GetRuleOptions>"});
    }
    {
        // Type has no flag in this row's request, so unlike RuleType above it is written even when
        // empty, as an open and close tag with nothing between.
        tan_GetAnalyticsModuleOptions_REQ q = {};
        strcpy(q.ConfigurationToken, "va");
        r.push_back({"GetAnalyticsModuleOptions_empty_type", bind_body(build_tan_GetAnalyticsModuleOptions_xml, q),
            "tan:GetAnalyticsModuleOptions",
            "<tan:GetAnalyticsModuleOptions><tan:Type></tan:Type><tan:ConfigurationToken>va"
            "</tan:ConfigurationToken></tan:GetAnalyticsModuleOptions>"});
        tan_GetSupportedMetadata_REQ m = {};
        strcpy(m.Type, "tt:CellMotionEngine");
        r.push_back({"GetSupportedMetadata", bind_body(build_tan_GetSupportedMetadata_xml, m), "tan:GetSupportedMetadata",
            "<tan:GetSupportedMetadata><tan:Type>tt:CellMotionEngine</tan:Type></tan:GetSupportedMetadata>"});
    }
    return r;
}

TEST(TanBuild, GoldenBodiesWellFormedAndBounded)
{
    vxtest::expect_golden_rows(rows());
}

// Expected differences: an empty Type is written as the request says, while the
// schema's xs:QName refuses an empty text; a delete request with no name (count
// 0 or less) sends only the token, while the schema asks for at least one name;
// likewise an empty rule list; and a module's extra attribute is written as the
// camera reported it, which the schema's closed attribute list does not know.
TEST(TanBuild, BodiesValidateAgainstSchema)
{
    // Without the schema kit the test is reported as skipped, not passed, and GTEST_SKIP leaves
    // the function here.
    if (!vxtest::schema_kit_present())
        GTEST_SKIP() << "ONVIF schema kit not installed";
    // All bodies are built first and handed over in one call, each under its row name. The same
    // names come back with the error text, which is empty for a valid body.
    std::vector<std::pair<std::string, std::string>> bodies;
    for (const Row& row : rows())
        bodies.push_back({row.name, vxtest::build_body(row.fn)});
    for (const auto& [name, err] : vxtest::schema_errors(bodies)) {
        // The listed rows must fail validation, so the check works both ways: a listed body that
        // becomes valid breaks the test just as an unlisted one that becomes invalid does.
        // Renaming a row means changing its name here too.
        if (name == "GetAnalyticsModuleOptions_empty_type" || name == "DeleteRules_none" ||
            name == "DeleteRules_negative" || name == "CreateRules_empty" ||
            name == "CreateAnalyticsModules_attr" || name == "ModifyAnalyticsModules_attr")
            EXPECT_NE("", err) << name;
        else {
            EXPECT_EQ("", err) << name;
        }
    }
}

// A count beyond the ten names of the array writes the ten, never reading past it.
TEST(TanBuild, DeleteCountHeldToArray)
{
    tan_DeleteRules_REQ q = {};
    strcpy(q.ConfigurationToken, "va");
    // Fills every slot of the array with r0 to r9, so that each name written can be told apart and
    // the last one is known.
    for (int i = 0; i < 10; i++)
        snprintf(q.RuleName[i], sizeof(q.RuleName[i]), "r%d", i);
    q.RuleNameCount = 1000;
    std::string body = vxtest::build_body(bind_body(build_tan_DeleteRules_xml, q));
    size_t names = 0;
    // Each search starts one character behind the last match; starting at the match itself would
    // find it again and never end.
    for (size_t at = body.find("<tan:RuleName>"); at != std::string::npos; at = body.find("<tan:RuleName>", at + 1))
        names++;
    EXPECT_EQ(10u, names);
    // The closing tag directly behind r9 shows that the tenth name is the last thing written.
    EXPECT_NE(std::string::npos, body.find("<tan:RuleName>r9</tan:RuleName></tan:DeleteRules>"));
}

// A null request must return -1 and leave the buffer alone. The third argument, the device, is
// null as well, as it is for the lambda row in rows(), so the refusal is due to the request.
TEST(TanBuild, MissingRequestIsRefused)
{
    // The marker text would be lost if a builder wrote even a terminator before checking its
    // request.
    char buf[128] = "untouched";
    EXPECT_EQ(-1, build_tan_DeleteRules_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_EQ(-1, build_tan_GetRuleOptions_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_STREQ("untouched", buf);
}

} // namespace
