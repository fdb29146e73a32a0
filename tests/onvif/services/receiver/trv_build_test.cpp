// Receiver request bodies: golden texts, the media address through the XML text
// writer, bounds and schema validation.
#include "onvif/services/receiver/trv_build.h"

#include "tests/onvif/svc_body_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Runs every builder through one table: the body must equal its golden text, keep to its buffer
// and, for whole requests, be well formed under the expected element. Whole requests are also
// collected for one schema run after the loop. Null requests are tried last.
TEST(TrvBuild, GoldenBodiesValidAndBounded)
{
    trv_CreateReceiver_REQ create = {};
    create.Configuration.Mode = ReceiverMode_AlwaysConnect;
    // Mixes a bare ampersand with one already written as an entity. The golden text has &amp; in
    // both places: the bare one is escaped, the other is not escaped a second time.
    strcpy(create.Configuration.MediaUri, "rtsp://10.0.0.5/live?a=1&b=2&amp;c=3");
    create.Configuration.StreamSetup.Stream = StreamType_RTP_Unicast;
    create.Configuration.StreamSetup.Protocol = TransportProtocol_RTSP;
    trv_ConfigureReceiver_REQ configure = {};
    strcpy(configure.ReceiverToken, "Receiver_1");
    // Copied once the configuration is filled in, since both requests expect the same cfg text in
    // their bodies.
    configure.Configuration = create.Configuration;
    trv_SetReceiverMode_REQ mode = {};
    strcpy(mode.ReceiverToken, "Receiver_1");
    mode.Mode = ReceiverMode_NeverConnect;
    // One request serves three rows, because the get, delete and state calls carry nothing but the
    // receiver token.
    trv_GetReceiver_REQ token = {};
    strcpy(token.ReceiverToken, "Receiver_1");
    const std::string cfg = "<tt:Mode>AlwaysConnect</tt:Mode><tt:MediaUri>rtsp://10.0.0.5/live?a=1&amp;b=2&amp;c=3"
                            "</tt:MediaUri><tt:StreamSetup><tt:Stream>RTP-Unicast</tt:Stream><tt:Transport>"
                            "<tt:Protocol>RTSP</tt:Protocol></tt:Transport></tt:StreamSetup>";
    // The lambdas capture the requests by reference, so the requests must outlive the table and
    // hold their final values before the loop runs.
    struct {
        const char* name;
        vxtest::BodyFn fn;
        std::string golden;
    } rows[] = {
        {"CreateReceiver", [&](char* b, int n) { return build_trv_CreateReceiver_xml(b, n, nullptr, &create); },
            "<trv:CreateReceiver><trv:Configuration>" + cfg + "</trv:Configuration></trv:CreateReceiver>"},
        {"ConfigureReceiver",
            [&](char* b, int n) { return build_trv_ConfigureReceiver_xml(b, n, nullptr, &configure); },
            "<trv:ConfigureReceiver><trv:ReceiverToken>Receiver_1</trv:ReceiverToken><trv:Configuration>" + cfg +
                "</trv:Configuration></trv:ConfigureReceiver>"},
        {"SetReceiverMode", [&](char* b, int n) { return build_trv_SetReceiverMode_xml(b, n, nullptr, &mode); },
            "<trv:SetReceiverMode><trv:ReceiverToken>Receiver_1</trv:ReceiverToken><trv:Mode>NeverConnect</trv:Mode>"
            "</trv:SetReceiverMode>"},
        {"GetReceiver", [&](char* b, int n) { return build_trv_GetReceiver_xml(b, n, nullptr, &token); },
            "<trv:GetReceiver><trv:ReceiverToken>Receiver_1</trv:ReceiverToken></trv:GetReceiver>"},
        {"DeleteReceiver", [&](char* b, int n) { return build_trv_DeleteReceiver_xml(b, n, nullptr, &token); },
            "<trv:DeleteReceiver><trv:ReceiverToken>Receiver_1</trv:ReceiverToken></trv:DeleteReceiver>"},
        {"GetReceiverState", [&](char* b, int n) { return build_trv_GetReceiverState_xml(b, n, nullptr, &token); },
            "<trv:GetReceiverState><trv:ReceiverToken>Receiver_1</trv:ReceiverToken></trv:GetReceiverState>"},
        {"ReceiverConfiguration",
            [&](char* b, int n) { return build_trv_ReceiverConfiguration_xml(b, n, &create.Configuration); }, cfg},
    };
    std::vector<std::pair<std::string, std::string>> bodies;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string body = vxtest::build_body(row.fn);
        EXPECT_EQ(row.golden, body);
        vxtest::expect_bounded(row.fn, body);
        // The configuration alone is a fragment of three sibling elements without a common root,
        // so it can neither be parsed as a document nor validated on its own.
        if (std::string(row.name) != "ReceiverConfiguration") {
            // The row name doubles as the element name after the prefix, so renaming a row breaks
            // this check.
            vxtest::expect_well_formed(body, (std::string("trv:") + row.name).c_str());
            bodies.push_back({row.name, body});
        }
    }
    // Without the schema kit this step is skipped and the test can still pass. Comparing with an
    // empty string makes the validator's message appear in the failure.
    if (vxtest::schema_kit_present())
        for (const auto& [name, err] : vxtest::schema_errors(bodies))
            EXPECT_EQ("", err) << name;

    // A null request must give -1 before anything is written; the text put in the buffer here
    // shows whether a builder touched it.
    char buf[64] = "untouched";
    EXPECT_EQ(-1, build_trv_CreateReceiver_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_EQ(-1, build_trv_ConfigureReceiver_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_EQ(-1, build_trv_SetReceiverMode_xml(buf, sizeof(buf), nullptr, nullptr));
    EXPECT_STREQ("untouched", buf);
}

} // namespace
