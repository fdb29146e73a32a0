// Provisioning request bodies: the five moves with and without a time-out,
// Stop and GetUsage, bounds and schema validation.
#include "onvif/services/provisioning/tpv_build.h"

#include "tests/onvif/svc_body_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Builds provisioning request bodies from zeroed structs and compares them with the expected XML.
// One request is reused for five moves, its time-out flag switched between builds, and the
// collected bodies go through one schema pass near the end. Null requests are tried last, against
// a buffer whose old content must survive.
TEST(TpvBuild, MovesStopAndUsage)
{
    tpv_PanMove_REQ q = {};
    strcpy(q.VideoSource, "VS_1");
    // One signature fits all five builders, but each reads the direction number in its own way: 0
    // gives Up for tilt and Near for focus.
    struct {
        const char* name;
        int (*fn)(char*, int, ONVIF_DEVICE*, tpv_PanMove_REQ*);
        int direction;
        const char* text;
    } moves[] = {
        {"PanMove", build_tpv_PanMove_xml, 1, "Right"},
        {"TiltMove", build_tpv_TiltMove_xml, 0, "Up"},
        {"ZoomMove", build_tpv_ZoomMove_xml, 1, "Telephoto"},
        {"RollMove", build_tpv_RollMove_xml, 2, "Auto"},
        {"FocusMove", build_tpv_FocusMove_xml, 0, "Near"},
    };
    std::vector<std::pair<std::string, std::string>> bodies;
    for (const auto& m : moves) {
        SCOPED_TRACE(m.name);
        q.Direction = m.direction;
        // The previous pass left the flag at 1, so it must be cleared before the form without a
        // time-out is built.
        q.TimeoutFlag = 0;
        // q is captured by reference, so the same fn yields the timed body once the flag changes.
        // The bounds check against the untimed body must therefore run before that.
        vxtest::BodyFn fn = [&](char* b, int n) { return m.fn(b, n, nullptr, &q); };
        std::string root = std::string("tpv:") + m.name;
        std::string body = vxtest::build_body(fn);
        EXPECT_EQ("<" + root + "><tpv:VideoSource>VS_1</tpv:VideoSource><tpv:Direction>" + m.text +
                      "</tpv:Direction></" + root + ">",
            body);
        vxtest::expect_bounded(fn, body);
        bodies.push_back({m.name, body});
        q.TimeoutFlag = 1;
        q.Timeout = 30;
        body = vxtest::build_body(fn);
        EXPECT_NE(body.find("</tpv:Direction><tpv:Timeout>PT30S</tpv:Timeout></" + root + ">"), std::string::npos);
        bodies.push_back({std::string(m.name) + "_timeout", body});
    }
    q.Direction = 7; // outside the enumeration: the converter's fallback
    // The time-out from the last loop pass is still set, so only the Direction element is searched
    // for, not the full text.
    EXPECT_NE(vxtest::build_body([&](char* b, int n) { return build_tpv_PanMove_xml(b, n, nullptr, &q); })
                  .find("<tpv:Direction>Left</tpv:Direction>"),
        std::string::npos);

    tpv_Stop_REQ s = {};
    strcpy(s.VideoSource, "VS_1");
    std::string stop = vxtest::build_body([&](char* b, int n) { return build_tpv_Stop_xml(b, n, nullptr, &s); });
    EXPECT_EQ("<tpv:Stop><tpv:VideoSource>VS_1</tpv:VideoSource></tpv:Stop>", stop);
    std::string usage = vxtest::build_body([&](char* b, int n) { return build_tpv_GetUsage_xml(b, n, nullptr, &s); });
    EXPECT_EQ("<tpv:GetUsage><tpv:VideoSource>VS_1</tpv:VideoSource></tpv:GetUsage>", usage);
    bodies.push_back({"Stop", stop});
    bodies.push_back({"GetUsage", usage});
    if (vxtest::schema_kit_present())
        for (const auto& [name, err] : vxtest::schema_errors(bodies))
            EXPECT_EQ("", err) << name;

    char buf[64] = "untouched";
    EXPECT_EQ(-1, build_tpv_PanMove_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_EQ(-1, build_tpv_GetUsage_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_STREQ("untouched", buf);
}

} // namespace
