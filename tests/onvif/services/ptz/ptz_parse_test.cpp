// PTZ reply parsers over small replies written from the ONVIF schema: missing
// and malformed elements, unknown extensions, over-long texts and caps.
#include "onvif/services/ptz/ptz_parse.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vxtest::ParsedXml;

// Declares the two prefixes that the reply texts use. It is a macro so that it can be joined to
// the neighbouring string literals, and it begins with a space because it directly follows the
// element name in the start tag. Each test wraps its text in a reply element carrying it, turns
// that into a tree with ParsedXml, and hands the root to a parser together with a zeroed record.
#define NS " xmlns:tptz=\"http://www.onvif.org/ver20/ptz/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\""

// Makes n commands numbered from 0, so the text of each tells its position: n = 12 gives cmd0 to
// cmd11, and a test can see which ones were kept.
std::string aux_commands(int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += "<tt:AuxiliaryCommands>cmd" + std::to_string(i) + "</tt:AuxiliaryCommands>";
    return s;
}

// Reads one full node and one nearly empty node from the same reply, so that the second also shows
// that nothing carries over from the first.
TEST(PtzParse, NodesWithSpacesAuxiliaryCommandsAndExtension)
{
    // The first node mixes usable values with ones the parser has to drop or limit: a second space
    // of the same kind, 12 auxiliary commands, the unknown tour operation Jump and a Vendor
    // element in the extension.
    std::string xml = "<tptz:GetNodesResponse" NS ">"
        "<tptz:PTZNode token=\"n0\" FixedHomePosition=\"true\" GeoMove=\"TRUE\">"
        "<tt:Name>Dome</tt:Name><tt:SupportedPTZSpaces>"
        "<tt:AbsolutePanTiltPositionSpace><tt:URI>u</tt:URI><tt:XRange><tt:Min>-1</tt:Min><tt:Max>1</tt:Max>"
        "</tt:XRange><tt:YRange><tt:Min>-0.5</tt:Min><tt:Max>0.5</tt:Max></tt:YRange></tt:AbsolutePanTiltPositionSpace>"
        "<tt:AbsolutePanTiltPositionSpace><tt:URI>u2</tt:URI><tt:XRange><tt:Min>-9</tt:Min><tt:Max>9</tt:Max>"
        "</tt:XRange></tt:AbsolutePanTiltPositionSpace>"
        "<tt:ContinuousZoomVelocitySpace><tt:URI>z</tt:URI><tt:XRange><tt:Min>-1</tt:Min><tt:Max>1</tt:Max>"
        "</tt:XRange></tt:ContinuousZoomVelocitySpace>"
        "<tt:ZoomSpeedSpace><tt:URI>s</tt:URI><tt:XRange><tt:Min>0</tt:Min><tt:Max>1</tt:Max></tt:XRange>"
        "</tt:ZoomSpeedSpace></tt:SupportedPTZSpaces>"
        "<tt:MaximumNumberOfPresets>255</tt:MaximumNumberOfPresets><tt:HomeSupported>1</tt:HomeSupported>"
        + aux_commands(12) +
        "<tt:Extension><tt:SupportedPresetTour><tt:MaximumNumberOfPresetTours>4</tt:MaximumNumberOfPresetTours>"
        "<tt:PTZPresetTourOperation>start</tt:PTZPresetTourOperation>"
        "<tt:PTZPresetTourOperation>Pause</tt:PTZPresetTourOperation>"
        "<tt:PTZPresetTourOperation>Jump</tt:PTZPresetTourOperation></tt:SupportedPresetTour>"
        "<tt:Vendor>ignored</tt:Vendor></tt:Extension></tptz:PTZNode>"
        "<tptz:PTZNode token=\"n1\"><tt:Extension/></tptz:PTZNode>"
        "</tptz:GetNodesResponse>";
    ParsedXml doc(xml);
    // A slip in the text above stops the test here, so it is not taken for a parser failure.
    ASSERT_NE(nullptr, doc.root());
    ptz_GetNodes_RES res = {};
    EXPECT_EQ(1, parse_ptz_GetNodes(doc.root(), &res));
    ASSERT_NE(nullptr, res.PTZNode);
    const onvif_PTZNode& n = res.PTZNode->PTZNode;
    EXPECT_STREQ("n0", n.token);
    EXPECT_EQ(1u, n.NameFlag);
    EXPECT_STREQ("Dome", n.Name);
    EXPECT_EQ(1, n.FixedHomePosition);
    // The reply has TRUE in capitals, so letter case does not matter for this attribute, while the
    // 1 in HomeSupported below is not accepted.
    EXPECT_EQ(1, n.GeoMove);
    EXPECT_EQ(0, n.HomeSupported); // "1" is not "true"
    EXPECT_EQ(255, n.MaximumNumberOfPresets);
    const onvif_PTZSpaces& sp = n.SupportedPTZSpaces;
    EXPECT_EQ(1u, sp.AbsolutePanTiltPositionSpaceFlag);
    EXPECT_FLOAT_EQ(-1, sp.AbsolutePanTiltPositionSpace.XRange.Min); // the first one only
    EXPECT_FLOAT_EQ(0.5f, sp.AbsolutePanTiltPositionSpace.YRange.Max);
    EXPECT_EQ(1u, sp.ContinuousZoomVelocitySpaceFlag);
    EXPECT_EQ(1u, sp.ZoomSpeedSpaceFlag);
    EXPECT_EQ(0u, sp.AbsoluteZoomPositionSpaceFlag);
    EXPECT_EQ(0u, sp.PanTiltSpeedSpaceFlag);
    // 12 commands came in and 10 are kept, cmd0 to cmd9. The surplus is dropped without failing
    // the parse, which returned 1 above.
    EXPECT_EQ(10u, n.sizeAuxiliaryCommands);
    EXPECT_STREQ("cmd9", n.AuxiliaryCommands[9]);
    EXPECT_EQ(1u, n.ExtensionFlag);
    EXPECT_EQ(1u, n.Extension.SupportedPresetTourFlag);
    EXPECT_EQ(4, n.Extension.SupportedPresetTour.MaximumNumberOfPresetTours);
    // The reply has start in lower case and Pause capitalised, and both count, so operations are
    // matched without regard to case. Jump sets no flag and does not fail the parse.
    EXPECT_EQ(1u, n.Extension.SupportedPresetTour.PTZPresetTourOperation_Start);
    EXPECT_EQ(1u, n.Extension.SupportedPresetTour.PTZPresetTourOperation_Pause);
    EXPECT_EQ(0u, n.Extension.SupportedPresetTour.PTZPresetTourOperation_Stop);

    ASSERT_NE(nullptr, res.PTZNode->next);
    const onvif_PTZNode& n1 = res.PTZNode->next->PTZNode;
    EXPECT_STREQ("n1", n1.token);
    EXPECT_EQ(1u, n1.ExtensionFlag); // empty extension: bit set, no tour support
    EXPECT_EQ(0u, n1.Extension.SupportedPresetTourFlag);
    EXPECT_EQ(0u, n1.NameFlag);
    // The references n, sp and n1 point into this list, so they must not be used after it is
    // freed.
    onvif_free_PTZNodes(&res.PTZNode);
}

// Covers two limits: texts longer than their fields are cut and not refused, and the walk over the
// auxiliary commands ends at the first empty one.
TEST(PtzParse, NodeNameCutAndAuxiliaryWalkEndsAtEmpty)
{
    std::string long_name(150, 'x');
    std::string xml = "<tptz:GetNodeResponse" NS "><tptz:PTZNode token=\"" + std::string(120, 't') + "\"><tt:Name>" +
        long_name + "</tt:Name><tt:AuxiliaryCommands>" + std::string(80, 'a') +
        "</tt:AuxiliaryCommands><tt:AuxiliaryCommands/><tt:AuxiliaryCommands>late</tt:AuxiliaryCommands>"
        "</tptz:PTZNode></tptz:GetNodeResponse>";
    ParsedXml doc(xml);
    ptz_GetNode_RES res = {};
    EXPECT_EQ(1, parse_ptz_GetNode(doc.root(), &res));
    // Of 150 characters 99 are kept, of the 120 in the token 99, and of the 80 in the command 63.
    // Comparing with a std::string checks the length, the content and the terminator at once.
    EXPECT_EQ(std::string(99, 'x'), res.PTZNode.Name);
    EXPECT_EQ(std::string(99, 't'), res.PTZNode.token);
    // The empty second element stops the walk, so the third one is never reached although it has
    // the text late. An empty element is an end and not a gap.
    EXPECT_EQ(1u, res.PTZNode.sizeAuxiliaryCommands);
    EXPECT_EQ(std::string(63, 'a'), res.PTZNode.AuxiliaryCommands[0]);
}

// Parses into a record whose list already has an entry; the new presets must follow it in the
// order of the reply.
TEST(PtzParse, PresetsAppendInReplyOrder)
{
    const char* xml = "<tptz:GetPresetsResponse" NS ">"
        "<tptz:Preset token=\"1\"><tt:Name>Gate</tt:Name><tt:PTZPosition><tt:PanTilt x=\"0.5\" y=\"-0.25\" "
        "space=\"sp\"/><tt:Zoom x=\"1\"/></tt:PTZPosition></tptz:Preset>"
        "<tptz:Preset token=\"2\"/>"
        "</tptz:GetPresetsResponse>";
    ParsedXml doc(xml);
    ptz_GetPresets_RES res = {};
    // Puts an entry in the list before the parse, so the parser meets a head pointer that is not
    // null and has to append.
    _PTZPresetList* old = onvif_add_PTZPreset(&res.PTZPresets);
    ASSERT_NE(nullptr, old);
    strcpy(old->PTZPreset.token, "old");
    EXPECT_EQ(1, parse_ptz_GetPresets(doc.root(), &res));
    const char* tokens[] = {"old", "1", "2"};
    int i = 0;
    for (_PTZPresetList* p = res.PTZPresets; p; p = p->next, i++) {
        // Keeps a list that is too long from reading past the three expected tokens; a list that
        // is too short is caught by the count after the loop.
        ASSERT_LT(i, 3);
        EXPECT_STREQ(tokens[i], p->PTZPreset.token);
    }
    EXPECT_EQ(3, i);
    // The old entry is first, so Gate is the second entry and the bare preset the third.
    const onvif_PTZPreset& gate = res.PTZPresets->next->PTZPreset;
    EXPECT_STREQ("Gate", gate.Name);
    EXPECT_EQ(1u, gate.PTZPositionFlag);
    EXPECT_FLOAT_EQ(-0.25f, gate.PTZPosition.PanTilt.y);
    EXPECT_FLOAT_EQ(1, gate.PTZPosition.Zoom.x);
    const onvif_PTZPreset& bare = res.PTZPresets->next->next->PTZPreset;
    // The preset with nothing but a token still becomes an entry; its position flag and its name
    // stay empty.
    EXPECT_EQ(0u, bare.PTZPositionFlag);
    EXPECT_STREQ("", bare.Name);
    onvif_free_PTZPresets(&res.PTZPresets);
}

// Separates a missing status element, which fails the parse, from an empty one, which succeeds
// with no flag set. Position, move status and error are each optional, and an empty error counts
// as absent.
TEST(PtzParse, StatusRequiredAndReadPartByPart)
{
    // After the name and the body come the expected return value and the expected position, move
    // status and error flags.
    struct {
        const char* name;
        const char* body;
        int result;
        unsigned pos, move, err;
    } cases[] = {
        {"missing", "", 0, 0, 0, 0},
        {"empty", "<tptz:PTZStatus/>", 1, 0, 0, 0},
        {"empty_error", "<tptz:PTZStatus><tt:Error/></tptz:PTZStatus>", 1, 0, 0, 0},
        {"full",
            "<tptz:PTZStatus><tt:Position><tt:PanTilt x=\"0.1\" y=\"0.2\"/></tt:Position><tt:MoveStatus><tt:PanTilt>"
            "MOVING</tt:PanTilt><tt:Zoom>idle</tt:Zoom></tt:MoveStatus><tt:Error>Limit</tt:Error>"
            "<tt:UtcTime>2024-05-01T10:20:30Z</tt:UtcTime></tptz:PTZStatus>",
            1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedXml doc(std::string("<tptz:GetStatusResponse" NS ">") + c.body + "</tptz:GetStatusResponse>");
        // Zeroed again for each row, so flags set by one row cannot satisfy the next.
        ptz_GetStatus_RES res = {};
        EXPECT_EQ(c.result, parse_ptz_GetStatus(doc.root(), &res));
        // The flags are compared even where the parse fails: the missing row expects 0 and a
        // record still without flags.
        EXPECT_EQ(c.pos, res.PTZStatus.PositionFlag);
        EXPECT_EQ(c.move, res.PTZStatus.MoveStatusFlag);
        EXPECT_EQ(c.err, res.PTZStatus.ErrorFlag);
        // Only the full row sets the error flag, so it also selects the detailed checks. Another
        // row with that flag would have to carry the same values.
        if (c.err) {
            EXPECT_STREQ("Limit", res.PTZStatus.Error);
            EXPECT_EQ(MoveStatus_MOVING, res.PTZStatus.MoveStatus.PanTilt);
            // The reply has idle in lower case, which is still matched.
            EXPECT_EQ(MoveStatus_IDLE, res.PTZStatus.MoveStatus.Zoom);
            EXPECT_EQ(1u, res.PTZStatus.MoveStatus.PanTiltFlag);
            EXPECT_EQ(1u, res.PTZStatus.MoveStatus.ZoomFlag);
            // The day in the reply starts at 1714521600 in UTC, and 10:20:30 adds 37230 seconds. A
            // conversion through local time would miss this on a machine set to another zone.
            EXPECT_EQ(time_t(1714558830), res.PTZStatus.UtcTime);
            EXPECT_FLOAT_EQ(0.2f, res.PTZStatus.Position.PanTilt.y);
        }
    }
}

// Reads a list of two configurations, then the options twice: once with the options element
// missing, which must fail, and once filled in.
TEST(PtzParse, ConfigurationsAndOptions)
{
    // The second configuration has no node token; it is still listed, and its name is read.
    ParsedXml list("<tptz:GetConfigurationsResponse" NS ">"
                   "<tptz:PTZConfiguration token=\"c0\"><tt:Name>A</tt:Name><tt:NodeToken>n0</tt:NodeToken>"
                   "</tptz:PTZConfiguration><tptz:PTZConfiguration token=\"c1\"><tt:Name>B</tt:Name>"
                   "</tptz:PTZConfiguration></tptz:GetConfigurationsResponse>");
    ptz_GetConfigurations_RES cfgs = {};
    EXPECT_EQ(1, parse_ptz_GetConfigurations(list.root(), &cfgs));
    ASSERT_TRUE(cfgs.PTZConfiguration && cfgs.PTZConfiguration->next);
    EXPECT_STREQ("c0", cfgs.PTZConfiguration->PTZConfiguration.token);
    EXPECT_STREQ("n0", cfgs.PTZConfiguration->PTZConfiguration.NodeToken);
    EXPECT_STREQ("B", cfgs.PTZConfiguration->next->PTZConfiguration.Name);
    onvif_free_PTZConfigurations(&cfgs.PTZConfiguration);

    ParsedXml none("<tptz:GetConfigurationOptionsResponse" NS "/>");
    // This record is used for both option parses. The zero flags expected at the end therefore
    // also rely on the failed parse having left nothing behind.
    ptz_GetConfigurationOptions_RES opt = {};
    EXPECT_EQ(0, parse_ptz_GetConfigurationOptions(none.root(), &opt));

    ParsedXml doc("<tptz:GetConfigurationOptionsResponse" NS "><tptz:PTZConfigurationOptions>"
                  "<tt:Spaces><tt:PanTiltSpeedSpace><tt:XRange><tt:Min>0</tt:Min><tt:Max>2</tt:Max></tt:XRange>"
                  "</tt:PanTiltSpeedSpace></tt:Spaces><tt:PTZTimeout><tt:Min>PT1S</tt:Min><tt:Max>PT1M</tt:Max>"
                  "</tt:PTZTimeout><tt:PTControlDirection><tt:EFlip><tt:Mode>OFF</tt:Mode><tt:Mode>on</tt:Mode>"
                  "</tt:EFlip><tt:Reverse><tt:Mode>AUTO</tt:Mode><tt:Mode>Extended</tt:Mode></tt:Reverse>"
                  "</tt:PTControlDirection></tptz:PTZConfigurationOptions></tptz:GetConfigurationOptionsResponse>");
    EXPECT_EQ(1, parse_ptz_GetConfigurationOptions(doc.root(), &opt));
    const onvif_PTZConfigurationOptions& o = opt.PTZConfigurationOptions;
    EXPECT_EQ(1u, o.Spaces.PanTiltSpeedSpaceFlag);
    EXPECT_FLOAT_EQ(2, o.Spaces.PanTiltSpeedSpace.XRange.Max);
    EXPECT_EQ(1, o.PTZTimeout.Min);
    // Durations are turned into seconds: PT1S gives 1 and PT1M gives 60.
    EXPECT_EQ(60, o.PTZTimeout.Max);
    EXPECT_EQ(1u, o.PTControlDirectionFlag);
    EXPECT_EQ(1u, o.PTControlDirection.EFlip_OFF);
    // Each listed mode sets its own flag, and on in lower case counts as ON. EFlip and Reverse are
    // kept apart, so Extended under Reverse leaves EFlip_Extended at 0.
    EXPECT_EQ(1u, o.PTControlDirection.EFlip_ON);
    EXPECT_EQ(0u, o.PTControlDirection.EFlip_Extended);
    EXPECT_EQ(0u, o.PTControlDirection.Reverse_OFF);
    EXPECT_EQ(1u, o.PTControlDirection.Reverse_AUTO);
    EXPECT_EQ(1u, o.PTControlDirection.Reverse_Extended);
}

// One complete tour, shared by the two tests below, so a change here affects both. It uses the
// prefixes without declaring them and must be placed inside an element that carries NS. Its first
// spot has a preset token and a stay time, the second a position and a speed but no stay time.
const char kTour[] =
    "<tptz:PresetTour token=\"T1\"><tt:Name>Round</tt:Name><tt:Status><tt:State>Touring</tt:State>"
    "<tt:CurrentTourSpot><tt:PresetDetail><tt:Home>true</tt:Home></tt:PresetDetail></tt:CurrentTourSpot>"
    "</tt:Status><tt:AutoStart>true</tt:AutoStart><tt:StartingCondition RandomPresetOrder=\"true\">"
    "<tt:RecurringTime>3</tt:RecurringTime><tt:RecurringDuration>PT1M30S</tt:RecurringDuration>"
    "<tt:Direction>Backward</tt:Direction></tt:StartingCondition>"
    "<tt:TourSpot><tt:PresetDetail><tt:PresetToken>a</tt:PresetToken></tt:PresetDetail><tt:StayTime>PT10S"
    "</tt:StayTime></tt:TourSpot>"
    "<tt:TourSpot><tt:PresetDetail><tt:PTZPosition><tt:Zoom x=\"0.5\"/></tt:PTZPosition></tt:PresetDetail>"
    "<tt:Speed><tt:PanTilt x=\"1\" y=\"1\"/></tt:Speed></tt:TourSpot>"
    "</tptz:PresetTour>";

// Checks that a single tour is read down to its nested parts: the status with its current spot,
// the starting condition and both spots. A reply without the tour must fail.
TEST(PtzParse, PresetTourReadWhole)
{
    ParsedXml doc(std::string("<tptz:GetPresetTourResponse" NS ">") + kTour + "</tptz:GetPresetTourResponse>");
    ptz_GetPresetTour_RES res = {};
    EXPECT_EQ(1, parse_ptz_GetPresetTour(doc.root(), &res));
    const onvif_PresetTour& t = res.PresetTour;
    EXPECT_STREQ("T1", t.token);
    EXPECT_STREQ("Round", t.Name);
    EXPECT_EQ(1, t.AutoStart);
    EXPECT_EQ(PTZPresetTourState_Touring, t.Status.State);
    EXPECT_EQ(1u, t.Status.CurrentTourSpotFlag);
    EXPECT_EQ(1u, t.Status.CurrentTourSpot.PresetDetail.HomeFlag);
    EXPECT_EQ(1, t.Status.CurrentTourSpot.PresetDetail.Home);
    const onvif_PTZPresetTourStartingCondition& c = t.StartingCondition;
    // Each flag is 1 when set, so the bitwise AND is 1 only if all four are; a failure does not
    // tell which one is clear.
    EXPECT_EQ(1u, c.RecurringTimeFlag & c.RecurringDurationFlag & c.DirectionFlag & c.RandomPresetOrderFlag);
    EXPECT_EQ(3, c.RecurringTime);
    // PT1M30S is 60 + 30 = 90 seconds.
    EXPECT_EQ(90, c.RecurringDuration);
    EXPECT_EQ(PTZPresetTourDirection_Backward, c.Direction);
    // The order comes from an attribute of StartingCondition, while the other three values are
    // child elements.
    EXPECT_EQ(1, c.RandomPresetOrder);
    ASSERT_TRUE(t.TourSpot && t.TourSpot->next);
    const onvif_PTZPresetTourSpot& s1 = t.TourSpot->PTZPresetTourSpot;
    EXPECT_EQ(1u, s1.StayTimeFlag);
    EXPECT_EQ(10, s1.StayTime);
    EXPECT_EQ(1u, s1.PresetDetail.PresetTokenFlag);
    EXPECT_STREQ("a", s1.PresetDetail.PresetToken);
    const onvif_PTZPresetTourSpot& s2 = t.TourSpot->next->PTZPresetTourSpot;
    EXPECT_EQ(1u, s2.PresetDetail.PTZPositionFlag);
    EXPECT_EQ(1u, s2.SpeedFlag);
    EXPECT_EQ(0u, s2.StayTimeFlag);
    // The tour is part of the reply record; only its list of spots has to be released.
    onvif_free_PTZPresetTourSpots(&res.PresetTour.TourSpot);

    ParsedXml missing("<tptz:GetPresetTourResponse" NS "/>");
    ptz_GetPresetTour_RES none = {};
    EXPECT_EQ(0, parse_ptz_GetPresetTour(missing.root(), &none));
}

// Places a foreign element between the second and the third tour; the third must not be read, and
// the parse still succeeds.
TEST(PtzParse, PresetToursListSameNameRun)
{
    ParsedXml doc(std::string("<tptz:GetPresetToursResponse" NS ">") + kTour + kTour +
        "<tptz:Other/>" + kTour + "</tptz:GetPresetToursResponse>");
    ptz_GetPresetTours_RES res = {};
    EXPECT_EQ(1, parse_ptz_GetPresetTours(doc.root(), &res));
    int n = 0;
    for (_PresetTourList* t = res.PresetTour; t; t = t->next)
        n++;
    EXPECT_EQ(2, n); // the run ends at the first other name
    onvif_free_PresetTours(&res.PresetTour);
}

// Gives more preset tokens than the record holds and checks that the elements after them are still
// read.
TEST(PtzParse, PresetTourOptions)
{
    std::string tokens;
    // Makes p0 to p104, five more than the 100 that are kept, numbered so that the last one kept
    // can be recognised.
    for (int i = 0; i < 105; i++)
        tokens += "<tt:PresetToken>p" + std::to_string(i) + "</tt:PresetToken>";
    ParsedXml doc("<tptz:GetPresetTourOptionsResponse" NS "><tptz:Options><tt:AutoStart>true</tt:AutoStart>"
                  "<tt:StartingCondition><tt:RecurringTime><tt:Min>1</tt:Min><tt:Max>10</tt:Max></tt:RecurringTime>"
                  "<tt:RecurringDuration><tt:Min>PT10S</tt:Min><tt:Max>PT1H</tt:Max></tt:RecurringDuration>"
                  "<tt:Direction>forward</tt:Direction><tt:Direction>Backward</tt:Direction></tt:StartingCondition>"
                  "<tt:TourSpot><tt:PresetDetail>" + tokens + "<tt:Home>true</tt:Home><tt:ZoomPositionSpace><tt:XRange>"
                  "<tt:Min>0</tt:Min><tt:Max>1</tt:Max></tt:XRange></tt:ZoomPositionSpace></tt:PresetDetail>"
                  "<tt:StayTime><tt:Min>PT1S</tt:Min><tt:Max>PT5M</tt:Max></tt:StayTime></tt:TourSpot>"
                  "</tptz:Options></tptz:GetPresetTourOptionsResponse>");
    ptz_GetPresetTourOptions_RES res = {};
    EXPECT_EQ(1, parse_ptz_GetPresetTourOptions(doc.root(), &res));
    const onvif_PTZPresetTourOptions& o = res.Options;
    EXPECT_EQ(1, o.AutoStart);
    EXPECT_EQ(1u, o.StartingCondition.RecurringTimeFlag);
    EXPECT_EQ(10, o.StartingCondition.RecurringTime.Max);
    // PT1H is 3600 seconds.
    EXPECT_EQ(3600, o.StartingCondition.RecurringDuration.Max);
    EXPECT_EQ(0u, o.StartingCondition.Direction_Forward); // compared case-sensitively
    EXPECT_EQ(1u, o.StartingCondition.Direction_Backward);
    EXPECT_EQ(100u, o.TourSpot.PresetDetail.sizePresetToken);
    // The first hundred are kept, p0 to p99, and p100 to p104 are dropped.
    EXPECT_STREQ("p99", o.TourSpot.PresetDetail.PresetToken[99]);
    // Home and the zoom space come after all 105 tokens in the reply, so reaching the limit must
    // not end the reading of the preset detail.
    EXPECT_EQ(1u, o.TourSpot.PresetDetail.HomeFlag);
    EXPECT_EQ(1u, o.TourSpot.PresetDetail.ZoomPositionSpaceFlag);
    EXPECT_EQ(0u, o.TourSpot.PresetDetail.PanTiltPositionSpaceFlag);
    // PT5M is 5 * 60 = 300 seconds.
    EXPECT_EQ(300, o.TourSpot.StayTime.Max);
}

// Gathers the short replies: capabilities held in attributes, and replies that return one token or
// one text. Where the text is longer than the field, it is cut and the parse still returns 1.
TEST(PtzParse, ServiceCapabilitiesAndSingleValues)
{
    ParsedXml caps("<tptz:GetServiceCapabilitiesResponse" NS "><tptz:Capabilities EFlip=\"true\" "
                   "MoveStatus=\"true\" MoveAndTrack=\"PresetToken\"/></tptz:GetServiceCapabilitiesResponse>");
    ptz_GetServiceCapabilities_RES c = {};
    EXPECT_EQ(1, parse_ptz_GetServiceCapabilities(caps.root(), &c));
    // The reply has no attribute of this name; the parser sets it itself when it finds the
    // capabilities element.
    EXPECT_EQ(1u, c.support);
    EXPECT_EQ(1u, c.EFlip);
    EXPECT_EQ(1u, c.MoveStatus);
    // An attribute that is absent reads as 0.
    EXPECT_EQ(0u, c.Reverse);
    EXPECT_STREQ("PresetToken", c.MoveAndTrack);

    ParsedXml empty("<tptz:GetServiceCapabilitiesResponse" NS "/>");
    ptz_GetServiceCapabilities_RES none = {};
    // Without the capabilities element the parse fails, unlike an element that merely lacks some
    // attributes.
    EXPECT_EQ(0, parse_ptz_GetServiceCapabilities(empty.root(), &none));

    ParsedXml set("<tptz:SetPresetResponse" NS "><tptz:PresetToken>" + std::string(130, '7') +
                  "</tptz:PresetToken></tptz:SetPresetResponse>");
    ptz_SetPreset_RES sp = {};
    EXPECT_EQ(1, parse_ptz_SetPreset(set.root(), &sp));
    // Of the 130 characters 99 are kept.
    EXPECT_EQ(std::string(99, '7'), sp.PresetToken);

    ParsedXml aux("<tptz:SendAuxiliaryCommandResponse" NS "><tptz:AuxiliaryResponse>" + std::string(1500, 'r') +
                  "</tptz:AuxiliaryResponse></tptz:SendAuxiliaryCommandResponse>");
    ptz_SendAuxiliaryCommand_RES ar = {};
    EXPECT_EQ(1, parse_ptz_SendAuxiliaryCommand(aux.root(), &ar));
    // Of the 1500 characters 1023 are kept; only the length is compared here.
    EXPECT_EQ(1023u, strlen(ar.AuxiliaryResponse));

    ParsedXml tour("<tptz:CreatePresetTourResponse" NS "><tptz:PresetTourToken>T9</tptz:PresetTourToken>"
                   "</tptz:CreatePresetTourResponse>");
    ptz_CreatePresetTour_RES ct = {};
    EXPECT_EQ(1, parse_ptz_CreatePresetTour(tour.root(), &ct));
    EXPECT_STREQ("T9", ct.PresetTourToken);
}

} // namespace
