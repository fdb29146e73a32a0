// Provisioning reply parsers: usage counters and capabilities with their sources.
#include "onvif/services/provisioning/tpv_parse.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vxtest::ParsedXml;

// Feeds small XML replies to the provisioning parsers and checks the structs they fill. A return
// of 1 means the reply was parsed, 0 that its content is missing, and flags tell a counter that
// was sent from one that was not. NS is pasted into the root tags so that the tpv prefix resolves.
#define NS " xmlns:tpv=\"http://www.onvif.org/ver10/provisioning/wsdl\""

TEST(TpvParse, UsageAndCapabilities)
{
    ParsedXml usage("<tpv:GetUsageResponse" NS "><tpv:Usage><tpv:Pan>3</tpv:Pan><tpv:Focus>1</tpv:Focus></tpv:Usage>"
                    "</tpv:GetUsageResponse>");
    tpv_GetUsage_RES u = {};
    ASSERT_EQ(1, parse_tpv_GetUsage(usage.root(), &u));
    EXPECT_EQ(1u, u.PanFlag);
    EXPECT_EQ(3, u.Pan);
    EXPECT_EQ(0u, u.TiltFlag);
    EXPECT_EQ(1u, u.FocusFlag);

    std::string sources;
    // Six sources are two more than the four expected below, so the parser has to drop the surplus
    // and still return 1.
    for (int i = 0; i < 6; i++)
        sources += "<tpv:Source VideoSourceToken=\"VS_" + std::to_string(i) + "\" MaximumPanMoves=\"10\"/>";
    ParsedXml caps("<tpv:GetServiceCapabilitiesResponse" NS "><tpv:Capabilities><tpv:DefaultTimeout>PT1M"
                   "</tpv:DefaultTimeout>" + sources + "</tpv:Capabilities></tpv:GetServiceCapabilitiesResponse>");
    tpv_GetServiceCapabilities_RES c = {};
    ASSERT_EQ(1, parse_tpv_GetServiceCapabilities(caps.root(), &c));
    EXPECT_EQ(1u, c.support);
    EXPECT_EQ(4u, c.sizeSource); // the first four sources kept
    EXPECT_STREQ("VS_3", c.Source[3].VideoSourceToken);
    ParsedXml none("<tpv:GetServiceCapabilitiesResponse" NS "/>");
    tpv_GetServiceCapabilities_RES d = {};
    EXPECT_EQ(0, parse_tpv_GetServiceCapabilities(none.root(), &d));
}

} // namespace
