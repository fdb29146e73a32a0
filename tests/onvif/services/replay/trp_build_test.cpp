// Replay request bodies: golden texts, bounds and validation against the ONVIF
// replay schema.
#include "onvif/services/replay/trp_build.h"

#include "tests/onvif/svc_body_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Each builder goes through the same checks: exact text, well-formed XML under the expected root,
// and behaviour in a bounded buffer. The schema check needs extra files and runs only when they
// are present.
TEST(TrpBuild, GoldenBodiesValidAndBounded)
{
    trp_GetReplayUri_REQ uri = {};
    uri.StreamSetup.Stream = StreamType_RTP_Unicast;
    uri.StreamSetup.Protocol = TransportProtocol_RTSP;
    // The angle brackets force escaping: the golden text below must carry them as &lt; and &gt;,
    // or the token would break the XML.
    strcpy(uri.RecordingToken, "Rec<1>");
    trp_SetReplayConfiguration_REQ cfg = {};
    // The lambdas hold uri and cfg by reference, so a later change to either shows up when a row's
    // function is called again.
    struct {
        const char* name;
        vxtest::BodyFn fn;
        const char* root;
        std::string golden;
    } rows[] = {
        {"GetReplayUri", [&](char* b, int n) { return build_trp_GetReplayUri_xml(b, n, nullptr, &uri); },
            "trp:GetReplayUri",
            "<trp:GetReplayUri><trp:StreamSetup><tt:Stream>RTP-Unicast</tt:Stream><tt:Transport><tt:Protocol>RTSP"
            "</tt:Protocol></tt:Transport></trp:StreamSetup><trp:RecordingToken>Rec&lt;1&gt;</trp:RecordingToken>"
            "</trp:GetReplayUri>"},
        {"SetReplayConfiguration",
            [&](char* b, int n) { return build_trp_SetReplayConfiguration_xml(b, n, nullptr, &cfg); },
            "trp:SetReplayConfiguration",
            "<trp:SetReplayConfiguration><trp:Configuration><tt:SessionTimeout>PT0S</tt:SessionTimeout>"
            "</trp:Configuration></trp:SetReplayConfiguration>"},
    };
    std::vector<std::pair<std::string, std::string>> bodies;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string body = vxtest::build_body(row.fn);
        EXPECT_EQ(row.golden, body);
        vxtest::expect_well_formed(body, row.root);
        vxtest::expect_bounded(row.fn, body);
        bodies.push_back({row.name, body});
    }
    // Uses that reference to rebuild the second row with a new value. Ninety seconds are written
    // as PT90S, not folded into PT1M30S. The bodies kept for the schema check were built earlier
    // and still hold PT0S.
    cfg.Configuration.SessionTimeout = 90;
    EXPECT_NE(vxtest::build_body(rows[1].fn).find("<tt:SessionTimeout>PT90S</tt:SessionTimeout>"), std::string::npos);
    if (vxtest::schema_kit_present())
        for (const auto& [name, err] : vxtest::schema_errors(bodies))
            EXPECT_EQ("", err) << name;

    // The text in the buffer is a marker: a null request must give -1 and leave the buffer
    // unwritten.
    char buf[64] = "untouched";
    EXPECT_EQ(-1, build_trp_GetReplayUri_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_EQ(-1, build_trp_SetReplayConfiguration_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_STREQ("untouched", buf);
}

} // namespace
