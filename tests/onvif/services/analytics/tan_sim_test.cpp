// Analytics operations end to end against the camera simulator: rules and
// analytics modules created, read back, modified and deleted; descriptions,
// options and metadata samples parsed; the simulator's replies checked against
// the ONVIF schema.
#include "onvif/core/onvif_ops.h"
#include "onvif/services/analytics/tan_req.h"
#include "onvif/services/analytics/tan_res.h"
#include "tests/onvif/camera_sim_fixture.h"
#include "tests/onvif/onvif_schema_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const char kTan[] = "http://www.onvif.org/ver20/analytics/wsdl";
// Serves both as the address set in the device and as the path that the recorded requests are
// compared with.
const char kPath[] = "/onvif/analytics_service";

// Starts a simulator for each test and points a device at it, so the client operations run over a
// real request and reply. Rules and modules changed by one test do not reach the next, because
// googletest builds a new fixture object each time. The tests state their input with config() and
// compare the camera's state through read_back().
class TanSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no operation runs
        // against a simulator that did not start.
        ASSERT_TRUE(sim_.start("none"));
        sim_.init_device(&dev_);
        // The analytics address is set by hand to the path that the last check of
        // DescriptionsOptionsAndMetadata expects of every request.
        snprintf(dev_.Capabilities.Analytics.XAddr.path, sizeof(dev_.Capabilities.Analytics.XAddr.path), "%s",
            kPath);
    }

    // Name -> "Type|item=value,item=value" of every rule (modules: false).
    std::map<std::string, std::string> read_back(bool rules)
    {
        // One request serves both reads, as rules and modules are asked for by the same single
        // token.
        tan_GetRules_REQ req = {};
        strcpy(req.ConfigurationToken, "VAC_1");
        _ConfigList* list = nullptr;
        if (rules) {
            tan_GetRules_RES res = {};
            // EXPECT is needed here: ASSERT returns without a value and would not compile in a
            // function that returns a map.
            EXPECT_EQ(1, onvif_tan_GetRules(&dev_, &req, &res)) << onvif_GetErrString(&dev_);
            list = res.Rule;
        } else {
            tan_GetAnalyticsModules_RES res = {};
            EXPECT_EQ(1, onvif_tan_GetAnalyticsModules(&dev_, &req, &res)) << onvif_GetErrString(&dev_);
            list = res.AnalyticsModule;
        }
        // The map orders the entries by name, so a comparison does not depend on the order of the
        // reply. The items inside one entry do keep the order of the list.
        std::map<std::string, std::string> out;
        for (_ConfigList* c = list; c; c = c->next) {
            // Every item ends in a comma, the last one too, so a rule with one item reads
            // tt:LineDetector|Direction=Any, and a rule without items ends at the bar. The
            // expected texts in the tests must be written the same way.
            std::string v = std::string(c->Config.Type) + "|";
            for (_SimpleItemList* i = c->Config.Parameters.SimpleItem; i; i = i->next)
                v += std::string(i->SimpleItem.Name) + "=" + i->SimpleItem.Value + ",";
            out[c->Config.Name] = v;
        }
        // The values were copied into strings above, so the list can go before the map is
        // returned.
        onvif_free_Configs(&list);
        return out;
    }

    // Builds a list with one entry from a name, a type and pairs of item name and value. The
    // caller owns the result and releases it with onvif_free_Configs, which the tests do once the
    // last request using it has been sent.
    static _ConfigList* config(const char* name, const char* type, std::vector<std::pair<const char*, const char*>> items)
    {
        _ConfigList* head = nullptr;
        // The new node is hooked in through the address of head, so head and c are the same node
        // here: c is for filling it in, head is what the caller gets.
        _ConfigList* c = onvif_add_Config(&head);
        snprintf(c->Config.Name, sizeof(c->Config.Name), "%s", name);
        snprintf(c->Config.Type, sizeof(c->Config.Type), "%s", type);
        for (const auto& [n, v] : items) {
            _SimpleItemList* i = onvif_add_SimpleItem(&c->Config.Parameters.SimpleItem);
            snprintf(i->SimpleItem.Name, sizeof(i->SimpleItem.Name), "%s", n);
            snprintf(i->SimpleItem.Value, sizeof(i->SimpleItem.Value), "%s", v);
        }
        return head;
    }

    vxtest::CameraSim sim_;
    // Filled by init_device in SetUp, which therefore has to run before any operation uses it.
    ONVIF_DEVICE dev_;
};

TEST_F(TanSim, RulesRoundTrip)
{
    // The simulator begins with this one rule. The extra parentheses around the map are required,
    // because the preprocessor would otherwise split the macro's arguments at the commas of the
    // type and the initialiser.
    EXPECT_EQ((std::map<std::string, std::string>{
                  {"MyMotionDetectorRule",
                      "tt:CellMotionDetector|MinCount=5,AlarmOnDelay=1000,AlarmOffDelay=1000,ActiveCells=0P8A8A==,"}}),
        read_back(true));

    tan_CreateRules_REQ create = {};
    strcpy(create.ConfigurationToken, "VAC_1");
    create.Rule = config("Gate", "tt:LineDetector", {{"Direction", "Any"}});
    ASSERT_EQ(1, onvif_tan_CreateRules(&dev_, &create, nullptr)) << onvif_GetErrString(&dev_);
    // The same name twice is refused.
    EXPECT_EQ(0, onvif_tan_CreateRules(&dev_, &create, nullptr));
    // Freed only now because the refused second request above sends the same list again.
    onvif_free_Configs(&create.Rule);
    // The index operator adds an empty string for an unknown name, so a missing rule appears as a
    // mismatch with an empty text and not as a crash.
    EXPECT_EQ("tt:LineDetector|Direction=Any,", read_back(true)["Gate"]);

    tan_ModifyRules_REQ modify = {};
    strcpy(modify.ConfigurationToken, "VAC_1");
    // Same name and type with another value: Direction goes from Any to Left. Reading it back
    // shows that the change replaced the old item and did not add a second one.
    modify.Rule = config("Gate", "tt:LineDetector", {{"Direction", "Left"}});
    ASSERT_EQ(1, onvif_tan_ModifyRules(&dev_, &modify, nullptr)) << onvif_GetErrString(&dev_);
    onvif_free_Configs(&modify.Rule);
    EXPECT_EQ("tt:LineDetector|Direction=Left,", read_back(true)["Gate"]);

    // A rule type the camera does not run, and a rule that does not exist.
    tan_CreateRules_REQ odd = {};
    strcpy(odd.ConfigurationToken, "VAC_1");
    // One list serves both refusals: creating it fails on its type, and since it was not created,
    // modifying it fails as well.
    odd.Rule = config("Odd", "tt:FieldDetector", {});
    EXPECT_EQ(0, onvif_tan_CreateRules(&dev_, &odd, nullptr));
    EXPECT_EQ(0, onvif_tan_ModifyRules(&dev_, &odd, nullptr));
    onvif_free_Configs(&odd.Rule);

    tan_DeleteRules_REQ del = {};
    strcpy(del.ConfigurationToken, "VAC_1");
    // Two names go out in one request, the rule made above and the one the simulator started with,
    // so the camera must end up with no rules.
    del.RuleNameCount = 2;
    strcpy(del.RuleName[0], "Gate");
    strcpy(del.RuleName[1], "MyMotionDetectorRule");
    ASSERT_EQ(1, onvif_tan_DeleteRules(&dev_, &del, nullptr)) << onvif_GetErrString(&dev_);
    EXPECT_TRUE(read_back(true).empty());
    // Repeating the request fails because both names are gone by now.
    EXPECT_EQ(0, onvif_tan_DeleteRules(&dev_, &del, nullptr));

    // Another configuration token is not this camera's.
    tan_GetRules_REQ other = {};
    strcpy(other.ConfigurationToken, "VAC_9");
    tan_GetRules_RES none = {};
    EXPECT_EQ(0, onvif_tan_GetRules(&dev_, &other, &none));
    // A refused read must leave the result without a list, so there is nothing to release.
    EXPECT_EQ(nullptr, none.Rule);
}

TEST_F(TanSim, ModulesRoundTrip)
{
    // The starting state: one module with a sensitivity of 60, which the steps below raise to 90
    // beside a newly created second one.
    EXPECT_EQ("tt:CellMotionEngine|Sensitivity=60,", read_back(false)["MyCellMotionModule"]);
    tan_CreateAnalyticsModules_REQ create = {};
    strcpy(create.ConfigurationToken, "VAC_1");
    create.AnalyticsModule = config("Second", "tt:CellMotionEngine", {{"Sensitivity", "10"}});
    ASSERT_EQ(1, onvif_tan_CreateAnalyticsModules(&dev_, &create, nullptr)) << onvif_GetErrString(&dev_);
    onvif_free_Configs(&create.AnalyticsModule);

    tan_ModifyAnalyticsModules_REQ modify = {};
    strcpy(modify.ConfigurationToken, "VAC_1");
    modify.AnalyticsModule = config("MyCellMotionModule", "tt:CellMotionEngine", {{"Sensitivity", "90"}});
    ASSERT_EQ(1, onvif_tan_ModifyAnalyticsModules(&dev_, &modify, nullptr)) << onvif_GetErrString(&dev_);
    onvif_free_Configs(&modify.AnalyticsModule);
    // Checks both modules at once: the modification reached the module it named, and the one
    // created before it kept its value of 10.
    EXPECT_EQ((std::map<std::string, std::string>{{"MyCellMotionModule", "tt:CellMotionEngine|Sensitivity=90,"},
                  {"Second", "tt:CellMotionEngine|Sensitivity=10,"}}),
        read_back(false));

    tan_DeleteAnalyticsModules_REQ del = {};
    strcpy(del.ConfigurationToken, "VAC_1");
    del.AnalyticsModuleNameCount = 1;
    strcpy(del.AnalyticsModuleName[0], "Second");
    ASSERT_EQ(1, onvif_tan_DeleteAnalyticsModules(&dev_, &del, nullptr)) << onvif_GetErrString(&dev_);
    // Only the named module is removed, so the modified one remains. Asking again to delete the
    // removed name must fail.
    EXPECT_EQ(1u, read_back(false).size());
    EXPECT_EQ(0, onvif_tan_DeleteAnalyticsModules(&dev_, &del, nullptr));
}

TEST_F(TanSim, DescriptionsOptionsAndMetadata)
{
    tan_GetSupportedRules_REQ req = {};
    strcpy(req.ConfigurationToken, "VAC_1");
    tan_GetSupportedRules_RES rules = {};
    ASSERT_EQ(1, onvif_tan_GetSupportedRules(&dev_, &req, &rules)) << onvif_GetErrString(&dev_);
    // The camera reports one schema location, well below the ten that the parser test fills.
    ASSERT_EQ(1u, rules.SupportedRules.sizeRuleContentSchemaLocation);
    std::vector<std::string> names;
    for (_ConfigDescriptionList* d = rules.SupportedRules.RuleDescription; d; d = d->next)
        names.push_back(d->ConfigDescription.Name);
    // A vector is compared, so the order counts as well. The code below depends on it, since it
    // takes the first description to be the motion detector.
    EXPECT_EQ((std::vector<std::string>{"tt:CellMotionDetector", "tt:LineDetector", "tt:MotionRegionDetector"}), names);
    const onvif_ConfigDescription& motion = rules.SupportedRules.RuleDescription->ConfigDescription;
    ASSERT_NE(nullptr, motion.Parameters.SimpleItemDescription);
    EXPECT_STREQ("MinCount", motion.Parameters.SimpleItemDescription->SimpleItemDescription.Name);
    ASSERT_NE(nullptr, motion.Messages);
    EXPECT_STREQ("tns1:RuleEngine/CellMotionDetector/Motion", motion.Messages->ConfigDescription_Message.ParentTopic);
    // The reference motion points into this list, so the release has to wait until its checks are
    // done.
    onvif_free_ConfigDescriptions(&rules.SupportedRules.RuleDescription);

    tan_GetSupportedAnalyticsModules_RES modules = {};
    ASSERT_EQ(1, onvif_tan_GetSupportedAnalyticsModules(&dev_, &req, &modules)) << onvif_GetErrString(&dev_);
    ASSERT_NE(nullptr, modules.SupportedAnalyticsModules.AnalyticsModuleDescription);
    // The description is expected to allow 8 instances, with the flag showing that the camera
    // really sent the attribute.
    const onvif_ConfigDescription& engine = modules.SupportedAnalyticsModules.AnalyticsModuleDescription->ConfigDescription;
    EXPECT_STREQ("tt:CellMotionEngine", engine.Name);
    EXPECT_EQ(1u, engine.maxInstancesFlag);
    EXPECT_EQ(8, engine.maxInstances);
    onvif_free_ConfigDescriptions(&modules.SupportedAnalyticsModules.AnalyticsModuleDescription);

    tan_GetRuleOptions_REQ ro = {};
    strcpy(ro.ConfigurationToken, "VAC_1");
    // Without this flag the builder leaves RuleType out, and the request would no longer ask for
    // one type alone. The loop below requires each returned option to name that type.
    ro.RuleTypeFlag = 1;
    strcpy(ro.RuleType, "tt:CellMotionDetector");
    tan_GetRuleOptions_RES options = {};
    ASSERT_EQ(1, onvif_tan_GetRuleOptions(&dev_, &ro, &options)) << onvif_GetErrString(&dev_);
    int count = 0;
    for (_ConfigOptionsList* o = options.RuleOptions; o; o = o->next) {
        count++;
        EXPECT_STREQ("tt:CellMotionDetector", o->ConfigOptions.RuleType);
        // Asserted before use, because strstr must not be given a null pointer.
        ASSERT_NE(nullptr, o->ConfigOptions.Any);
        EXPECT_NE(nullptr, strstr(o->ConfigOptions.Any, "IntRange")) << o->ConfigOptions.Any;
    }
    // The count matches the three whole-number items of the rule the simulator starts with:
    // MinCount, AlarmOnDelay and AlarmOffDelay. ActiveCells gets no range.
    EXPECT_EQ(3, count) << "one range per integer parameter";
    onvif_free_ConfigOptions(&options.RuleOptions);

    tan_GetAnalyticsModuleOptions_REQ mo = {};
    strcpy(mo.ConfigurationToken, "VAC_1");
    // Type has no flag in this request, so setting the text is enough, unlike RuleType above.
    strcpy(mo.Type, "tt:CellMotionEngine");
    tan_GetAnalyticsModuleOptions_RES module_options = {};
    ASSERT_EQ(1, onvif_tan_GetAnalyticsModuleOptions(&dev_, &mo, &module_options)) << onvif_GetErrString(&dev_);
    EXPECT_NE(nullptr, module_options.Options);
    onvif_free_AnalyticsModuleConfigOptions(&module_options.Options);

    tan_GetSupportedMetadata_REQ md = {};
    strcpy(md.Type, "tt:CellMotionEngine");
    tan_GetSupportedMetadata_RES metadata = {};
    ASSERT_EQ(1, onvif_tan_GetSupportedMetadata(&dev_, &md, &metadata)) << onvif_GetErrString(&dev_);
    ASSERT_NE(nullptr, metadata.AnalyticsModule);
    // The type keeps its prefix with the declaration that binds it.
    EXPECT_STREQ("tt:CellMotionEngine", metadata.AnalyticsModule->MetadataInfo.Type);
    // The declaration comes as a whole attribute, ready to be put into a start tag in front of the
    // fragment that uses the prefix.
    EXPECT_STREQ("xmlns:tt=\"http://www.onvif.org/ver10/schema\"", metadata.AnalyticsModule->MetadataInfo.Namespace);
    ASSERT_NE(nullptr, metadata.AnalyticsModule->MetadataInfo.Any);
    EXPECT_NE(nullptr, strstr(metadata.AnalyticsModule->MetadataInfo.Any, "BoundingBox"));
    onvif_free_MetadataInfo(&metadata.AnalyticsModule);

    tan_GetServiceCapabilities_RES caps = {};
    // This operation has nothing to ask for, so it is called with a null request.
    ASSERT_EQ(1, onvif_tan_GetServiceCapabilities(&dev_, nullptr, &caps)) << onvif_GetErrString(&dev_);
    EXPECT_EQ(1u, caps.RuleSupport);
    EXPECT_EQ(1u, caps.AnalyticsModuleSupport);

    // The simulator records each request it received. Every one made in this test must have gone
    // to the analytics path set in SetUp; the operation name is printed for one that did not.
    for (const auto& r : sim_.requests())
        EXPECT_EQ(kPath, r.path) << r.op;
}

// Every analytics reply of the simulator, and the other replies the device read
// brings, conform to the ONVIF schema.
TEST(CameraSimReplies, ConformToTheSchema)
{
    // The test uses its own simulator and no device, because it sends hand-written SOAP and looks
    // at the raw replies, without the client's builders and parsers in between.
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("none"));
    const char* tds = "http://www.onvif.org/ver10/device/wsdl";
    const char* trt = "http://www.onvif.org/ver10/media/wsdl";
    const char* tr2 = "http://www.onvif.org/ver20/media/wsdl";
    // Each case gives the service path, the namespace with its prefix, the operation and the
    // content of its element. The order matters: CreateRules adds rule L, ModifyRules changes it
    // and DeleteRules removes it again, all against one simulator, and each has to be answered
    // with 200. Moving the deletion ahead of the creation would turn it into a refusal.
    struct Case {
        const char* path;
        const char* ns;
        const char* prefix;
        const char* name;
        const char* inner;
    } cases[] = {
        {kPath, kTan, "tan", "GetServiceCapabilities", ""},
        {kPath, kTan, "tan", "GetSupportedRules", "<tan:ConfigurationToken>VAC_1</tan:ConfigurationToken>"},
        {kPath, kTan, "tan", "GetRules", "<tan:ConfigurationToken>VAC_1</tan:ConfigurationToken>"},
        {kPath, kTan, "tan", "CreateRules",
            "<tan:ConfigurationToken>VAC_1</tan:ConfigurationToken><tan:Rule Name=\"L\" Type=\"tt:LineDetector\">"
            "<tt:Parameters><tt:SimpleItem Name=\"Direction\" Value=\"Any\"/></tt:Parameters></tan:Rule>"},
        {kPath, kTan, "tan", "ModifyRules",
            "<tan:ConfigurationToken>VAC_1</tan:ConfigurationToken><tan:Rule Name=\"L\" Type=\"tt:LineDetector\">"
            "<tt:Parameters><tt:SimpleItem Name=\"Direction\" Value=\"Left\"/></tt:Parameters></tan:Rule>"},
        {kPath, kTan, "tan", "GetRuleOptions", "<tan:ConfigurationToken>VAC_1</tan:ConfigurationToken>"},
        {kPath, kTan, "tan", "DeleteRules",
            "<tan:ConfigurationToken>VAC_1</tan:ConfigurationToken><tan:RuleName>L</tan:RuleName>"},
        {kPath, kTan, "tan", "GetSupportedAnalyticsModules",
            "<tan:ConfigurationToken>VAC_1</tan:ConfigurationToken>"},
        {kPath, kTan, "tan", "GetAnalyticsModules", "<tan:ConfigurationToken>VAC_1</tan:ConfigurationToken>"},
        {kPath, kTan, "tan", "GetAnalyticsModuleOptions", "<tan:ConfigurationToken>VAC_1</tan:ConfigurationToken>"},
        {kPath, kTan, "tan", "GetSupportedMetadata", ""},
        {kPath, kTan, "tan", "GetRules", "<tan:ConfigurationToken>nope</tan:ConfigurationToken>"},
        {"/onvif/device_service", tds, "tds", "GetCapabilities", "<tds:Category>All</tds:Category>"},
        {"/onvif/device_service", tds, "tds", "GetServices", "<tds:IncludeCapability>true</tds:IncludeCapability>"},
        {"/onvif/device_service", tds, "tds", "GetSystemUris", ""},
        {"/onvif/device_service", tds, "tds", "StartFirmwareUpgrade", ""},
        {"/onvif/device_service", tds, "tds", "StartSystemRestore", ""},
        {"/onvif/media_service", trt, "trt", "GetAudioSources", ""},
        {"/onvif/media_service", trt, "trt", "GetVideoSourceConfigurations", ""},
        {"/onvif/media_service", trt, "trt", "GetAudioSourceConfigurations", ""},
        {"/onvif/media_service", trt, "trt", "GetAudioEncoderConfigurations", ""},
        {"/onvif/media_service", trt, "trt", "GetSnapshotUri", "<trt:ProfileToken>Profile_1</trt:ProfileToken>"},
        {"/onvif/media2_service", tr2, "tr2", "GetProfiles", "<tr2:Type>All</tr2:Type>"},
        {"/onvif/media2_service", tr2, "tr2", "GetVideoSourceConfigurations", ""},
        {"/onvif/media2_service", tr2, "tr2", "GetAudioSourceConfigurations", ""},
    };
    std::vector<std::pair<std::string, std::string>> docs;
    for (const Case& c : cases) {
        // Builds the whole operation element, for instance tds:GetSystemUris opened and closed
        // with nothing between, or with the inner text where there is some. The same string goes
        // into the document to validate and to the simulator.
        std::string op = std::string("<") + c.prefix + ":" + c.name + ">" + c.inner + "</" + c.prefix + ":" +
                         c.name + ">";
        // The requests conform too, so that a refusal is the camera's and not ours.
        docs.push_back({std::string(c.name) + "-request",
            "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:tt=\"http://www.onvif.org/ver10/"
            "schema\" xmlns:" + std::string(c.prefix) + "=\"" + c.ns + "\"><s:Body>" + op + "</s:Body></s:Envelope>"});
        auto [status, body] = sim.soap(c.path, c.ns, c.prefix, c.name, op);
        // The token "nope" is what marks a case as an expected refusal. A new refusal case needs
        // that text in its content, or the check below will demand 200.
        bool refusal = std::string(c.inner).find("nope") != std::string::npos;
        EXPECT_EQ(refusal ? 400 : 200, status) << c.name << ": " << body;
        // The refused reply is added as well, so the fault has to conform to the schema just like
        // the normal answers.
        docs.push_back({std::string(c.name) + "-reply", body});
    }
    // All requests and replies are validated in one call. Comparing with "valid" prints the
    // returned text when a document fails, and the -request or -reply suffix tells the two sides
    // of an operation apart.
    EXPECT_EQ("valid", vxtest::onvif_schema_validate_all(docs));
}

} // namespace
