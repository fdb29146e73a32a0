// Access control reply parsers over replies written from the access control WSDL.
#include "onvif/services/accesscontrol/tac_parse.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vxtest::ParsedXml;

// Feeds handwritten replies to the access control parsers and checks the records they fill.
// response() wraps the inner text in the operation's Response element, ParsedXml turns it into a
// tree, and the parser under test gets the root and a zeroed result. A return of 1 means the reply
// was accepted, 0 that it was refused. Results holding a list are freed by the test once it has
// been checked.
std::string response(const std::string& op, const std::string& inner)
{
    return "<tac:" + op + "Response xmlns:tac=\"http://www.onvif.org/ver10/accesscontrol/wsdl\">" + inner +
           "</tac:" + op + "Response>";
}

// Shared by the full and the info form. It has no AreaFrom, no EntityType attributes and no
// recognition types, so their flags must stay 0, and the upper-case "TRUE" must still read as
// true.
const char kBody[] = "<tac:Name>Main</tac:Name><tac:AreaTo>A2</tac:AreaTo><tac:EntityType>tdc:Door</tac:EntityType>"
                     "<tac:Entity>D1</tac:Entity><tac:Capabilities DisableAccessPoint=\"true\" Duress=\"false\" "
                     "AccessTaken=\"TRUE\" SupportedFeedbackTypes=\"pt:Granted\"/>";

TEST(TacParse, AccessPointsCarryTheProfileTokenTheBuildersSend)
{
    // The std::string is needed for the joining: two plain character arrays cannot be added with
    // +.
    ParsedXml points(response("GetAccessPoints", std::string("<tac:AccessPoint token=\"AP1\">") + kBody +
                                                     "<tac:AuthenticationProfileToken>Auth1"
                                                     "</tac:AuthenticationProfileToken></tac:AccessPoint>"));
    tac_GetAccessPoints_RES r = {};
    ASSERT_EQ(1, parse_tac_GetAccessPoints(points.root(), &r));
    ASSERT_NE(nullptr, r.AccessPoint);
    const onvif_AccessPoint& p = r.AccessPoint->AccessPoint;
    // Read and Flag must both be set when the reply has the token. The builder sends the token by
    // Flag, so a record that is read and sent back keeps its profile.
    EXPECT_EQ(1u, p.AuthenticationProfileTokenRead);
    EXPECT_EQ(1u, p.AuthenticationProfileTokenFlag);
    EXPECT_STREQ("Auth1", p.AuthenticationProfileToken);
    const onvif_AccessPointInfo& i = p.AccessPointInfo;
    EXPECT_STREQ("AP1", i.token);
    EXPECT_EQ(0u, i.AreaFromFlag);
    EXPECT_EQ(1u, i.AreaToFlag);
    EXPECT_EQ(1u, i.EntityTypeFlag);
    EXPECT_EQ(0u, i.EntityTypeAttributesFlag);
    EXPECT_STREQ("D1", i.Entity);
    EXPECT_EQ(1u, i.Capabilities.DisableAccessPoint);
    EXPECT_EQ(1u, i.Capabilities.AccessTaken);
    EXPECT_EQ(0u, i.Capabilities.SupportedRecognitionTypesFlag);
    EXPECT_STREQ("pt:Granted", i.Capabilities.SupportedFeedbackTypes);
    onvif_free_AccessPoints(&r.AccessPoint);

    // The info form never carries a profile token.
    ParsedXml infos(response("GetAccessPointInfo", std::string("<tac:AccessPointInfo token=\"AP1\">") + kBody +
                                                       "<tac:AuthenticationProfileToken>X"
                                                       "</tac:AuthenticationProfileToken></tac:AccessPointInfo>"));
    tac_GetAccessPointInfo_RES ri = {};
    ASSERT_EQ(1, parse_tac_GetAccessPointInfo(infos.root(), &ri));
    ASSERT_NE(nullptr, ri.AccessPoint);
    // The reply does hold a token element with the text X, so zeros here show that the parser
    // ignores it in this form and does not merely find nothing.
    EXPECT_EQ(0u, ri.AccessPoint->AccessPoint.AuthenticationProfileTokenRead);
    EXPECT_EQ(0u, ri.AccessPoint->AccessPoint.AuthenticationProfileTokenFlag);
    onvif_free_AccessPoints(&ri.AccessPoint);
}

TEST(TacParse, PagedListsAreKeptWholeAndLongReferencesRefused)
{
    std::string areas;
    // Twelve areas in one reply, tokens A0 to A11, must all end up in the list.
    for (int i = 0; i < 12; i++)
        areas += "<tac:Area token=\"A" + std::to_string(i) + "\"><tac:Name>n</tac:Name></tac:Area>";
    // 99 characters is the longest reference accepted; the second reply below differs only by one
    // more character and is refused.
    ParsedXml x(response("GetAreaList", "<tac:NextStartReference>" + std::string(99, 'r') +
                                            "</tac:NextStartReference>" + areas));
    tac_GetAreaList_RES r = {};
    ASSERT_EQ(1, parse_tac_GetAreaList(x.root(), &r));
    EXPECT_EQ(1u, r.NextStartReferenceFlag);
    int n = 0;
    // The list is counted by following next, before onvif_free_Areas releases its nodes.
    for (_AreaList* a = r.Area; a; a = a->next)
        n++;
    EXPECT_EQ(12, n);
    onvif_free_Areas(&r.Area);

    ParsedXml y(response("GetAreaList", "<tac:NextStartReference>" + std::string(100, 'r') +
                                            "</tac:NextStartReference>" + areas));
    tac_GetAreaList_RES s = {};
    EXPECT_EQ(0, parse_tac_GetAreaList(y.root(), &s));
    // The refused reply also holds the twelve areas, yet no list may be handed back, so there is
    // nothing for the caller to free.
    EXPECT_EQ(nullptr, s.Area);
}

TEST(TacParse, StateTokenAndCapabilities)
{
    ParsedXml state(response("GetAccessPointState", "<tac:AccessPointState><tac:Enabled>true</tac:Enabled>"
                                                    "</tac:AccessPointState>"));
    tac_GetAccessPointState_RES s = {};
    ASSERT_EQ(1, parse_tac_GetAccessPointState(state.root(), &s));
    EXPECT_EQ(1, s.Enabled);
    ParsedXml token(response("CreateArea", "<tac:Token>A7</tac:Token>"));
    tac_CreateArea_RES t = {};
    ASSERT_EQ(1, parse_tac_CreateArea(token.root(), &t));
    EXPECT_STREQ("A7", t.Token);
    ParsedXml caps(response("GetServiceCapabilities", "<tac:Capabilities MaxLimit=\"3\" MaxAccessPoints=\"4\" "
                                                      "MaxAreas=\"5\" AreaManagementSupported=\"true\"/>"));
    tac_GetServiceCapabilities_RES c = {};
    ASSERT_EQ(1, parse_tac_GetServiceCapabilities(caps.root(), &c));
    EXPECT_EQ(3, c.MaxLimit);
    // A reply with no Capabilities element is refused, rather than returned as a record full of
    // zeros.
    ParsedXml none(response("GetServiceCapabilities", ""));
    tac_GetServiceCapabilities_RES n = {};
    EXPECT_EQ(0, parse_tac_GetServiceCapabilities(none.root(), &n));
}

} // namespace
