// Replay reply parsers: the replay address with its length bounds, the session
// time-out and the capabilities.
#include "onvif/services/replay/trp_parse.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vxtest::ParsedXml;

#define NS " xmlns:trp=\"http://www.onvif.org/ver10/replay/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\""

TEST(TrpParse, ReplayAddressOutsideItsBoundsFails)
{
    struct {
        std::string uri; // "-" : no Uri element
        int result;
        const char* stored;
    } cases[] = {
        {"rtsp://cam/replay?a=1&amp;b=2", 1, "rtsp://cam/replay?a=1&b=2"},
        {"rtsp://a", 1, "rtsp://a"},
        {"rtsp://", 0, ""},
        {"", 0, ""},
        {"-", 0, ""},
        {"rtsp://h/" + std::string(290, 'p'), 1, nullptr},
        {"rtsp://h/" + std::string(291, 'p'), 0, ""},
    };
    for (const auto& c : cases) {
        // Cut to 40 characters so that the long addresses do not flood a failure message.
        SCOPED_TRACE(c.uri.substr(0, 40));
        // This separates a missing Uri element from an empty one; both must fail.
        std::string body = c.uri == "-" ? "" : "<trp:Uri>" + c.uri + "</trp:Uri>";
        ParsedXml doc("<trp:GetReplayUriResponse" NS ">" + body + "</trp:GetReplayUriResponse>");
        trp_GetReplayUri_RES res = {};
        EXPECT_EQ(c.result, parse_trp_GetReplayUri(doc.root(), &res));
        if (c.stored) {
            EXPECT_STREQ(c.stored, res.Uri);
        } else {
            // A null stored value means that the address must come back unchanged, which saves
            // writing out the long one.
            EXPECT_EQ(c.uri, res.Uri);
        }
    }
}

TEST(TrpParse, SessionTimeoutAndCapabilities)
{
    ParsedXml cfg("<trp:GetReplayConfigurationResponse" NS "><trp:Configuration><tt:SessionTimeout>PT1M30S"
                  "</tt:SessionTimeout></trp:Configuration></trp:GetReplayConfigurationResponse>");
    trp_GetReplayConfiguration_RES res = {};
    EXPECT_EQ(1, parse_trp_GetReplayConfiguration(cfg.root(), &res));
    // One minute and thirty seconds give 60 + 30 = 90.
    EXPECT_EQ(90, res.SessionTimeout);
    // The structure still holds 90 from the reply before, so the 0 expected here proves that a
    // malformed duration is written as 0 and does not leave the old value standing. The call still
    // returns 1.
    ParsedXml bad("<trp:GetReplayConfigurationResponse" NS "><trp:Configuration><tt:SessionTimeout>soon"
                  "</tt:SessionTimeout></trp:Configuration></trp:GetReplayConfigurationResponse>");
    EXPECT_EQ(1, parse_trp_GetReplayConfiguration(bad.root(), &res));
    EXPECT_EQ(0, res.SessionTimeout);
    // A reply without Configuration also counts as success, unlike the missing capabilities below,
    // which return 0.
    ParsedXml none("<trp:GetReplayConfigurationResponse" NS "/>");
    res.SessionTimeout = 0;
    EXPECT_EQ(1, parse_trp_GetReplayConfiguration(none.root(), &res));
    EXPECT_EQ(0, res.SessionTimeout);

    ParsedXml caps("<trp:GetServiceCapabilitiesResponse" NS "><trp:Capabilities ReversePlayback=\"true\" "
                   "SessionTimeoutRange=\"10 600\"/></trp:GetServiceCapabilitiesResponse>");
    trp_GetServiceCapabilities_RES c = {};
    EXPECT_EQ(1, parse_trp_GetServiceCapabilities(caps.root(), &c));
    EXPECT_EQ(1u, c.ReversePlayback);
    // The range is one attribute with two numbers, "10 600", and the second one is the maximum.
    EXPECT_FLOAT_EQ(600, c.SessionTimeoutRange.Max);
    ParsedXml no_caps("<trp:GetServiceCapabilitiesResponse" NS "/>");
    trp_GetServiceCapabilities_RES d = {};
    EXPECT_EQ(0, parse_trp_GetServiceCapabilities(no_caps.root(), &d));
}

} // namespace
