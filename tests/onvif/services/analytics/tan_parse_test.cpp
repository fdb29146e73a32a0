// Analytics reply parsers over small replies written from the ONVIF schema;
// nested lists and heap fragments are released under the sanitizers.
#include "onvif/services/analytics/tan_parse.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vxtest::ParsedXml;

// The literal starts with a blank so that it can follow an element name directly: adjacent string
// literals are joined at compile time, which puts both declarations into the root's start tag. It
// must therefore stand next to a literal, not a std::string.
#define NS " xmlns:tan=\"http://www.onvif.org/ver20/analytics/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\""

// One rule with two simple parameters, one element parameter and two messages. The first message
// has IsProperty, Source, Data and a topic; the second has just an empty Key. The contrast lets
// check_rule_description see whether values leak from one message into the next.
const char kRuleDescription[] =
    "<tt:RuleDescription Name=\"tt:CellMotionDetector\">"
    "<tt:Parameters><tt:SimpleItemDescription Name=\"MinCount\" Type=\"xs:integer\"/>"
    "<tt:SimpleItemDescription Name=\"AlarmOnDelay\" Type=\"xs:integer\"/>"
    "<tt:ElementItemDescription Name=\"Layout\" Type=\"tt:CellLayout\"/></tt:Parameters>"
    "<tt:Messages IsProperty=\"true\"><tt:Source><tt:SimpleItemDescription Name=\"VideoSourceConfigurationToken\" "
    "Type=\"tt:ReferenceToken\"/></tt:Source><tt:Data><tt:SimpleItemDescription Name=\"IsMotion\" "
    "Type=\"xs:boolean\"/></tt:Data><tt:ParentTopic>tns1:RuleEngine/CellMotionDetector/Motion</tt:ParentTopic>"
    "</tt:Messages>"
    "<tt:Messages><tt:Key/></tt:Messages>"
    "</tt:RuleDescription>";

// Checks the structure parsed from kRuleDescription and has to change along with it. An ASSERT
// here returns from this helper alone, so the calling test goes on and still reaches its free
// call.
void check_rule_description(const onvif_ConfigDescription& d)
{
    EXPECT_STREQ("tt:CellMotionDetector", d.Name);
    // Both nodes are checked before the second is read, since a short list would otherwise mean a
    // null dereference.
    ASSERT_TRUE(d.Parameters.SimpleItemDescription && d.Parameters.SimpleItemDescription->next);
    EXPECT_STREQ("AlarmOnDelay", d.Parameters.SimpleItemDescription->next->SimpleItemDescription.Name);
    ASSERT_NE(nullptr, d.Parameters.ElementItemDescription);
    EXPECT_STREQ("tt:CellLayout", d.Parameters.ElementItemDescription->SimpleItemDescription.Type);
    ASSERT_TRUE(d.Messages && d.Messages->next);
    const onvif_ConfigDescription_Message& m1 = d.Messages->ConfigDescription_Message;
    EXPECT_EQ(1u, m1.IsPropertyFlag);
    EXPECT_EQ(1, m1.IsProperty);
    EXPECT_EQ(1u, m1.SourceFlag);
    // The first message has no Key, which is the counterpart to the empty Key of the second one.
    EXPECT_EQ(0u, m1.KeyFlag);
    EXPECT_EQ(1u, m1.DataFlag);
    ASSERT_NE(nullptr, m1.Data.SimpleItemDescription);
    EXPECT_STREQ("IsMotion", m1.Data.SimpleItemDescription->SimpleItemDescription.Name);
    EXPECT_STREQ("tns1:RuleEngine/CellMotionDetector/Motion", m1.ParentTopic);
    const onvif_ConfigDescription_Message& m2 = d.Messages->next->ConfigDescription_Message;
    EXPECT_EQ(0u, m2.IsPropertyFlag); // the attribute of the first message only
    EXPECT_EQ(0, m2.IsProperty);
    EXPECT_EQ(1u, m2.KeyFlag); // present though empty
}

// The same content must parse alike whether it sits in a SupportedRules element or directly under
// the response. Both shapes run through one set of checks, and SCOPED_TRACE names the shape in a
// failure.
TEST(TanParse, SupportedRulesDirectOrWrapped)
{
    std::string locations;
    for (int i = 0; i < 12; i++)
        locations += "<tt:RuleContentSchemaLocation>http://x/" + std::to_string(i) + "</tt:RuleContentSchemaLocation>";
    for (bool wrapped : {false, true}) {
        SCOPED_TRACE(wrapped ? "wrapped" : "direct");
        std::string inner = locations + kRuleDescription + kRuleDescription;
        // Both branches also finish the response's start tag, which is still open after NS. The
        // wrapped form closes it at once and puts Limit on SupportedRules; the direct form puts
        // Limit on the response itself. In both cases the parser must deliver LimitFlag 1 and
        // Limit 5.
        std::string xml = std::string("<tan:GetSupportedRulesResponse" NS) +
            (wrapped ? "><tan:SupportedRules Limit=\"5\">" + inner + "</tan:SupportedRules>"
                     : " Limit=\"5\">" + inner) +
            "</tan:GetSupportedRulesResponse>";
        ParsedXml doc(xml);
        ASSERT_NE(nullptr, doc.root());
        tan_GetSupportedRules_RES res = {};
        EXPECT_EQ(1, parse_tan_GetSupportedRules(doc.root(), &res));
        EXPECT_EQ(10u, res.SupportedRules.sizeRuleContentSchemaLocation);
        EXPECT_STREQ("http://x/9", res.SupportedRules.RuleContentSchemaLocation[9]);
        EXPECT_EQ(1u, res.LimitFlag);
        EXPECT_EQ(5, res.Limit);
        ASSERT_NE(nullptr, res.SupportedRules.RuleDescription);
        check_rule_description(res.SupportedRules.RuleDescription->ConfigDescription);
        // The description was put in twice, so a second node must follow the first.
        EXPECT_NE(nullptr, res.SupportedRules.RuleDescription->next);
        // The result is declared inside the loop, so its list has to be released in each round,
        // after the last check that reads it.
        onvif_free_ConfigDescriptions(&res.SupportedRules.RuleDescription);
    }
}

TEST(TanParse, SupportedAnalyticsModules)
{
    std::string locations;
    // The first location is 200 letters a, too long for its field; the others are five letters
    // each, from b for index 1 to l for index 11. One loop thus tests both the length limit and
    // the limit on the number of entries.
    for (int i = 0; i < 12; i++)
        locations += "<tt:AnalyticsModuleContentSchemaLocation>" + std::string(i == 0 ? 200 : 5, 'a' + i) +
            "</tt:AnalyticsModuleContentSchemaLocation>";
    ParsedXml doc("<tan:GetSupportedAnalyticsModulesResponse" NS "><tan:SupportedAnalyticsModules>" + locations +
                  "<tt:AnalyticsModuleDescription Name=\"tt:CellMotionEngine\" fixed=\"true\" maxInstances=\"2\">"
                  "<tt:Parameters><tt:SimpleItemDescription Name=\"Sensitivity\" Type=\"xs:integer\"/>"
                  "</tt:Parameters></tt:AnalyticsModuleDescription>"
                  "<tt:AnalyticsModuleDescription Name=\"m2\"/>"
                  "</tan:SupportedAnalyticsModules></tan:GetSupportedAnalyticsModulesResponse>");
    tan_GetSupportedAnalyticsModules_RES res = {};
    EXPECT_EQ(1, parse_tan_GetSupportedAnalyticsModules(doc.root(), &res));
    const onvif_SupportedAnalyticsModules& m = res.SupportedAnalyticsModules;
    EXPECT_EQ(10u, m.sizeAnalyticsModuleContentSchemaLocation);
    // An overlong text is cut to its first 127 characters and the entry is kept; the parse does
    // not fail because of it.
    EXPECT_EQ(std::string(127, 'a'), m.AnalyticsModuleContentSchemaLocation[0]);
    ASSERT_TRUE(m.AnalyticsModuleDescription && m.AnalyticsModuleDescription->next);
    const onvif_ConfigDescription& d = m.AnalyticsModuleDescription->ConfigDescription;
    EXPECT_STREQ("tt:CellMotionEngine", d.Name);
    // The flags tell an attribute that is present from one that is missing. The first module has
    // fixed and maxInstances, the second has neither and must show 0 in both flags.
    EXPECT_EQ(1u, d.fixedFlag);
    EXPECT_EQ(1, d.fixed);
    EXPECT_EQ(1u, d.maxInstancesFlag);
    EXPECT_EQ(2, d.maxInstances);
    const onvif_ConfigDescription& d2 = m.AnalyticsModuleDescription->next->ConfigDescription;
    EXPECT_EQ(0u, d2.fixedFlag);
    EXPECT_EQ(0u, d2.maxInstancesFlag);
    // The references m, d and d2 point into the result and its list, so the release comes after
    // the last check that uses them.
    onvif_free_ConfigDescriptions(&res.SupportedAnalyticsModules.AnalyticsModuleDescription);
}

TEST(TanParse, RulesAndModules)
{
    // The first rule has a simple item and an element item holding XML; the second has no
    // Parameters at all and must still become a node of the list.
    ParsedXml rules("<tan:GetRulesResponse" NS "><tan:Rule Name=\"Motion\" Type=\"tt:CellMotionDetector\">"
                    "<tt:Parameters><tt:SimpleItem Name=\"MinCount\" Value=\"5\"/><tt:ElementItem Name=\"Layout\">"
                    "<tt:CellLayout Columns=\"22\" Rows=\"18\"/></tt:ElementItem></tt:Parameters></tan:Rule>"
                    "<tan:Rule Name=\"Line\" Type=\"tt:LineDetector\"/></tan:GetRulesResponse>");
    tan_GetRules_RES r = {};
    EXPECT_EQ(1, parse_tan_GetRules(rules.root(), &r));
    ASSERT_TRUE(r.Rule && r.Rule->next);
    EXPECT_STREQ("Motion", r.Rule->Config.Name);
    ASSERT_NE(nullptr, r.Rule->Config.Parameters.ElementItem);
    ASSERT_NE(nullptr, r.Rule->Config.Parameters.ElementItem->ElementItem.Any);
    // The child of an ElementItem is kept as XML text and not taken apart, so the test looks for
    // the element name within the string.
    EXPECT_NE(nullptr, strstr(r.Rule->Config.Parameters.ElementItem->ElementItem.Any, "CellLayout"));
    EXPECT_STREQ("tt:LineDetector", r.Rule->next->Config.Type);
    // The list belongs to the caller once the parser has returned. The pointer's address is
    // passed, and nothing reached through r.Rule may be read afterwards.
    onvif_free_Configs(&r.Rule);

    // Modules use the same node type as rules, which is why the same release function serves both.
    ParsedXml modules("<tan:GetAnalyticsModulesResponse" NS "><tan:AnalyticsModule Name=\"M\" "
                      "Type=\"tt:CellMotionEngine\"/></tan:GetAnalyticsModulesResponse>");
    tan_GetAnalyticsModules_RES m = {};
    EXPECT_EQ(1, parse_tan_GetAnalyticsModules(modules.root(), &m));
    ASSERT_NE(nullptr, m.AnalyticsModule);
    EXPECT_STREQ("tt:CellMotionEngine", m.AnalyticsModule->Config.Type);
    onvif_free_Configs(&m.AnalyticsModule);
}

TEST(TanParse, RuleOptionsKeepTheirFragment)
{
    // The first option has two children and the second has none, which covers the kept fragment,
    // the child left out and the missing fragment. The two also swap their optional attributes:
    // RuleType on the first, AnalyticsModule on the second.
    ParsedXml doc("<tan:GetRuleOptionsResponse" NS "><tan:RuleOptions RuleType=\"tt:CellMotionDetector\" "
                  "Name=\"MinCount\" Type=\"xs:integer\"><tt:IntRange><tt:Min>1</tt:Min><tt:Max>9</tt:Max>"
                  "</tt:IntRange><tt:Ignored/></tan:RuleOptions><tan:RuleOptions Name=\"Layout\" Type=\"x\" "
                  "AnalyticsModule=\"m1\"/></tan:GetRuleOptionsResponse>");
    tan_GetRuleOptions_RES res = {};
    EXPECT_EQ(1, parse_tan_GetRuleOptions(doc.root(), &res));
    ASSERT_TRUE(res.RuleOptions && res.RuleOptions->next);
    const onvif_ConfigOptions& o = res.RuleOptions->ConfigOptions;
    EXPECT_EQ(1u, o.RuleTypeFlag);
    EXPECT_STREQ("tt:CellMotionDetector", o.RuleType);
    EXPECT_STREQ("MinCount", o.Name);
    EXPECT_EQ(0u, o.AnalyticsModuleFlag);
    ASSERT_NE(nullptr, o.Any);
    std::string any = o.Any;
    EXPECT_NE(std::string::npos, any.find("IntRange"));
    EXPECT_EQ(std::string::npos, any.find("Ignored")); // the first child only
    const onvif_ConfigOptions& o2 = res.RuleOptions->next->ConfigOptions;
    EXPECT_EQ(0u, o2.RuleTypeFlag);
    EXPECT_EQ(1u, o2.AnalyticsModuleFlag);
    // With no child element the fragment is a null pointer, not an empty string, so users of Any
    // have to test it first.
    EXPECT_EQ(nullptr, o2.Any);
    onvif_free_ConfigOptions(&res.RuleOptions);

    // The 200 character type is cut to 127, and the short type behind it must come through
    // unharmed.
    ParsedXml mo("<tan:GetAnalyticsModuleOptionsResponse" NS "><tan:Options Type=\"" + std::string(200, 'T') +
                 "\"/><tan:Options Type=\"b\"/></tan:GetAnalyticsModuleOptionsResponse>");
    tan_GetAnalyticsModuleOptions_RES mres = {};
    EXPECT_EQ(1, parse_tan_GetAnalyticsModuleOptions(mo.root(), &mres));
    ASSERT_TRUE(mres.Options && mres.Options->next);
    EXPECT_EQ(std::string(127, 'T'), mres.Options->AnalyticsModuleConfigOptions.Type);
    EXPECT_STREQ("b", mres.Options->next->AnalyticsModuleConfigOptions.Type);
    onvif_free_AnalyticsModuleConfigOptions(&mres.Options);
}

// Covers three ways a type can arrive. A prefix declared on the element itself is kept, along with
// the text of its declaration. A prefix declared further up, here on the response, is cut off and
// no namespace is reported, so tt:CellMotionEngine becomes CellMotionEngine. A type with no prefix
// stays as it is.
TEST(TanParse, SupportedMetadataTypeAndDeclaration)
{
    ParsedXml doc("<tan:GetSupportedMetadataResponse" NS ">"
                  "<tan:AnalyticsModule Type=\"fd:FaceDetector\" xmlns:fd=\"http://example.com/fd\">"
                  "<tt:SampleFrame><tt:Object ObjectId=\"1\"/></tt:SampleFrame></tan:AnalyticsModule>"
                  "<tan:AnalyticsModule Type=\"tt:CellMotionEngine\"/>"
                  "<tan:AnalyticsModule Type=\"Plain\"/>"
                  "</tan:GetSupportedMetadataResponse>");
    tan_GetSupportedMetadata_RES res = {};
    EXPECT_EQ(1, parse_tan_GetSupportedMetadata(doc.root(), &res));
    // All three nodes are asserted together, because the checks below follow next twice without
    // testing it again.
    ASSERT_TRUE(res.AnalyticsModule && res.AnalyticsModule->next && res.AnalyticsModule->next->next);
    const onvif_MetadataInfo& a = res.AnalyticsModule->MetadataInfo;
    EXPECT_EQ(1u, a.NamespaceFlag);
    EXPECT_STREQ("fd:FaceDetector", a.Type);
    // The declaration is stored as a complete attribute, prefix and quotes included, and not as
    // the bare address.
    EXPECT_STREQ("xmlns:fd=\"http://example.com/fd\"", a.Namespace);
    ASSERT_NE(nullptr, a.Any);
    EXPECT_NE(nullptr, strstr(a.Any, "SampleFrame"));
    const onvif_MetadataInfo& b = res.AnalyticsModule->next->MetadataInfo;
    EXPECT_EQ(0u, b.NamespaceFlag);
    EXPECT_STREQ("CellMotionEngine", b.Type);
    // This module carries no sample, so there is no fragment to point to.
    EXPECT_EQ(nullptr, b.Any);
    EXPECT_STREQ("Plain", res.AnalyticsModule->next->next->MetadataInfo.Type);
    onvif_free_MetadataInfo(&res.AnalyticsModule);
}

TEST(TanParse, ServiceCapabilities)
{
    ParsedXml caps("<tan:GetServiceCapabilitiesResponse" NS "><tan:Capabilities RuleSupport=\"true\" "
                   "AnalyticsModuleSupport=\"false\"/></tan:GetServiceCapabilitiesResponse>");
    tan_GetServiceCapabilities_RES c = {};
    EXPECT_EQ(1, parse_tan_GetServiceCapabilities(caps.root(), &c));
    // Besides the two attributes, the parser sets support to show that a Capabilities element was
    // found. RuleSupport and AnalyticsModuleSupport differ here, so a mix-up of the two would
    // show.
    EXPECT_EQ(1u, c.support);
    EXPECT_EQ(1u, c.RuleSupport);
    EXPECT_EQ(0u, c.AnalyticsModuleSupport);
    // A response without Capabilities is reported as 0.
    ParsedXml none("<tan:GetServiceCapabilitiesResponse" NS "/>");
    tan_GetServiceCapabilities_RES n = {};
    EXPECT_EQ(0, parse_tan_GetServiceCapabilities(none.root(), &n));
}

} // namespace
