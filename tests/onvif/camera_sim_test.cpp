// The camera simulator itself: its replies conform to the ONVIF schemas, its
// state changes stick, and it refuses what a camera refuses.
#include "tests/onvif/camera_sim_fixture.h"
#include "tests/onvif/onvif_schema_check.h"

#include "base/net_conn.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Drives the simulator over plain sockets, without the client library, so that status codes and
// reply text are seen exactly as sent. A helper wraps an operation in a SOAP envelope, sends it on
// a fresh connection and splits the answer into status and body. The tests start a simulator in a
// chosen login mode, adjust it through its control channel, and then compare replies as text or
// hand them to the schema checker. Control changes must precede the requests that depend on them.
struct Reply {
    // Stays 0 when no complete HTTP reply was received, which no test expects, so a connection
    // failure shows up as a status mismatch.
    int status = 0;
    std::string body;
};

// One raw SOAP POST to the simulator.
Reply post(int port, const std::string& path, const std::string& action, const std::string& ns_prefix,
    const std::string& ns, const std::string& op)
{
    // The envelope declares the prefixes s, tt and the one passed in. An operation that uses
    // another prefix has to declare it itself.
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope "
                       "xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:tt=\"http://www.onvif.org/ver10/"
                       "schema\" xmlns:" + ns_prefix + "=\"" + ns + "\"><s:Body>" + op + "</s:Body></s:Envelope>";
    // The close header matters: the read loop below does not look at the reply's length and stops
    // when the peer closes the connection. Content-Length counts the bytes of the whole envelope,
    // not just the operation.
    std::string head = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/soap+xml; "
                       "charset=utf-8; action=\"" + action + "\"\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\nConnection: close\r\n\r\n";
    Reply r;
    int fd = tcp_connect("127.0.0.1", port, 3000);
    if (fd <= 0)
        return r;
    std::string all = head + body;
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // could end the whole test program. A short write is treated as a failure, not continued.
    if (send(fd, all.data(), all.size(), MSG_NOSIGNAL) != ssize_t(all.size())) {
        close(fd);
        return r;
    }
    std::string in;
    char buf[4096];
    ssize_t n;
    // Collects headers and body together. The loop ends on 0, the peer's close, and on an error,
    // in which case whatever arrived so far is still examined below.
    while ((n = recv(fd, buf, sizeof(buf), 0)) > 0)
        in.append(buf, size_t(n));
    close(fd);
    size_t sp = in.find(' ');
    size_t blank = in.find("\r\n\r\n");
    // Without a space there is no status, and without a blank line the headers never ended. Both
    // leave the reply at status 0 with an empty body.
    if (sp == std::string::npos || blank == std::string::npos)
        return r;
    // For "HTTP/1.1 200 OK" the first space is at index 8, so atoi starts at index 9 and stops at
    // the next space, giving 200.
    r.status = atoi(in.c_str() + sp + 1);
    // Skips the four characters of the blank-line separator, so the body starts with the first
    // byte of the XML.
    r.body = in.substr(blank + 4);
    return r;
}

// Namespaces without a trailing slash, since the tests build a SOAPAction by adding "/" and the
// operation name. The same text is declared in the envelope, so the two stay in step.
const char kTds[] = "http://www.onvif.org/ver10/device/wsdl";
const char kTrt[] = "http://www.onvif.org/ver10/media/wsdl";
const char kTr2[] = "http://www.onvif.org/ver20/media/wsdl";
const char kPtz[] = "http://www.onvif.org/ver20/ptz/wsdl";
const char kImg[] = "http://www.onvif.org/ver20/imaging/wsdl";

TEST(CameraSim, RepliesConformToTheSchema)
{
    vxtest::CameraSim sim;
    // In this mode the simulator answers requests that carry no security header, which is what
    // post sends.
    ASSERT_TRUE(sim.start("none"));
    struct Case {
        const char* path;
        const char* ns;
        const char* prefix;
        const char* name;
        const char* inner;
    } cases[] = {
        {"/onvif/device_service", kTds, "tds", "GetDeviceInformation", ""},
        {"/onvif/device_service", kTds, "tds", "GetCapabilities", "<tds:Category>All</tds:Category>"},
        {"/onvif/device_service", kTds, "tds", "GetServices", "<tds:IncludeCapability>false</tds:IncludeCapability>"},
        {"/onvif/device_service", kTds, "tds", "GetSystemDateAndTime", ""},
        {"/onvif/device_service", kTds, "tds", "GetUsers", ""},
        {"/onvif/device_service", kTds, "tds", "GetScopes", ""},
        {"/onvif/device_service", kTds, "tds", "GetNetworkInterfaces", ""},
        {"/onvif/media_service", kTrt, "trt", "GetProfiles", ""},
        {"/onvif/media_service", kTrt, "trt", "GetStreamUri",
            "<trt:StreamSetup><tt:Stream>RTP-Unicast</tt:Stream><tt:Transport><tt:Protocol>RTSP</tt:Protocol>"
            "</tt:Transport></trt:StreamSetup><trt:ProfileToken>Profile_1</trt:ProfileToken>"},
        {"/onvif/media_service", kTrt, "trt", "GetVideoEncoderConfigurations", ""},
        {"/onvif/media2_service", kTr2, "tr2", "GetProfiles", ""},
        {"/onvif/media2_service", kTr2, "tr2", "GetSnapshotUri", "<tr2:ProfileToken>Profile_1</tr2:ProfileToken>"},
        {"/onvif/ptz_service", kPtz, "tptz", "GetNodes", ""},
        {"/onvif/ptz_service", kPtz, "tptz", "GetStatus", "<tptz:ProfileToken>Profile_1</tptz:ProfileToken>"},
        {"/onvif/imaging_service", kImg, "timg", "GetImagingSettings",
            "<timg:VideoSourceToken>VideoSource_1</timg:VideoSourceToken>"},
        {"/onvif/imaging_service", kImg, "timg", "GetOptions",
            "<timg:VideoSourceToken>VideoSource_1</timg:VideoSourceToken>"},
        // A profile with an analytics configuration holding a motion-region rule.
        {"/onvif/media2_service", kTr2, "tr2", "GetProfiles", "<tr2:Type>All</tr2:Type>"},
        {"/onvif/media2_service", kTr2, "tr2", "GetAnalyticsConfigurations",
            "<tr2:ProfileToken>Profile_1</tr2:ProfileToken>"},
    };
    // Profile_1 needs its analytics configuration before the rule below can be stored under VAC_1
    // and show up in the last two rows of the table.
    ASSERT_TRUE(sim.control("{\"profile_analytics\": {\"Profile_1\": \"VAC_1\"}}"));
    // The rule's region is the triangle (1,2), (9,2), (9,8). Its configuration element sets the
    // analytics namespace as default and Polygon switches back to the schema namespace, which the
    // points inherit. The test stops unless this is accepted, since the last two replies would
    // then be validated without a rule in them.
    ASSERT_EQ(post(sim.port(), "/onvif/analytics_service", "http://www.onvif.org/ver20/analytics/wsdl/CreateRules",
                  "tan", "http://www.onvif.org/ver20/analytics/wsdl",
                  "<tan:CreateRules><tan:ConfigurationToken>VAC_1</tan:ConfigurationToken><tan:Rule Name=\"Zone\" "
                  "Type=\"tt:MotionRegionDetector\"><tt:Parameters><tt:ElementItem Name=\"MotionRegion\">"
                  "<MotionRegionConfig xmlns=\"http://www.onvif.org/ver20/analytics\" Sensitivity=\"0.5\"><Polygon "
                  "xmlns=\"http://www.onvif.org/ver10/schema\"><Point x=\"1\" y=\"2\"/><Point x=\"9\" y=\"2\"/><Point x=\"9\" "
                  "y=\"8\"/></Polygon></MotionRegionConfig>"
                  "</tt:ElementItem></tt:Parameters></tan:Rule></tan:CreateRules>")
                  .status,
        200);
    for (const Case& c : cases) {
        std::string op = std::string("<") + c.prefix + ":" + c.name + ">" + c.inner + "</" + c.prefix + ":" +
                         c.name + ">";
        // The action and the body element are built from the same row, because the simulator
        // refuses a request where they disagree.
        Reply r = post(sim.port(), c.path, std::string(c.ns) + "/" + c.name, c.prefix, c.ns, op);
        EXPECT_EQ(r.status, 200) << c.name << ": " << r.body;
        // Validated one by one, unlike a batch, so that a failure prints the operation and its
        // full reply.
        EXPECT_EQ(vxtest::onvif_schema_validate(r.body), "valid") << c.name << ": " << r.body;
    }
}

// GetServices and GetCapabilities list the registry: --with adds a service to
// both (GetCapabilities under its Extension), the default camera keeps its list
// and refuses the added service's operations.
TEST(CameraSim, WithAddsServicesToTheListings)
{
    const char kTrp[] = "http://www.onvif.org/ver10/replay/wsdl";
    // Used unchanged against both simulators, so the different outcomes come from the start
    // options alone. The token Rec_1 reappears in the address checked at the end.
    const std::string uri_op = "<trp:GetReplayUri><trp:StreamSetup><tt:Stream>RTP-Unicast</tt:Stream><tt:Transport>"
                               "<tt:Protocol>RTSP</tt:Protocol></tt:Transport></trp:StreamSetup><trp:RecordingToken>"
                               "Rec_1</trp:RecordingToken></trp:GetReplayUri>";
    const std::string services_op = "<tds:GetServices><tds:IncludeCapability>false</tds:IncludeCapability></tds:GetServices>";
    const std::string caps_op = "<tds:GetCapabilities><tds:Category>All</tds:Category></tds:GetCapabilities>";

    vxtest::CameraSim plain;
    ASSERT_TRUE(plain.start("none"));
    Reply services = post(plain.port(), "/onvif/device_service", std::string(kTds) + "/GetServices", "tds", kTds, services_op);
    EXPECT_EQ(services.body.find(std::string("<tds:Namespace>") + kTrp), std::string::npos);
    // The media2 entry shows that a real listing came back. Without this check, an empty or failed
    // reply would also pass the check that replay is absent.
    EXPECT_NE(services.body.find(std::string("<tds:Namespace>") + kTr2), std::string::npos);
    Reply refused = post(plain.port(), "/onvif/replay_service", std::string(kTrp) + "/GetReplayUri", "trp", kTrp, uri_op);
    // An operation the camera does not offer is answered with 500, while a refused argument gets
    // 400 elsewhere in these tests.
    EXPECT_EQ(refused.status, 500);
    EXPECT_NE(refused.body.find("ActionNotSupported"), std::string::npos);

    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("none", "admin", "admin", {"--with", "replay", "--replay-url", "rtsp://127.0.0.1:9/r/{recording}"}));
    services = post(sim.port(), "/onvif/device_service", std::string(kTds) + "/GetServices", "tds", kTds, services_op);
    // Namespace and address are matched as one run of text, which ties this address to the replay
    // entry. The port comes from the running simulator, as it is not fixed.
    EXPECT_NE(services.body.find(std::string("<tds:Namespace>") + kTrp + "</tds:Namespace><tds:XAddr>http://127.0.0.1:" +
                  std::to_string(sim.port()) + "/onvif/replay_service</tds:XAddr>"),
        std::string::npos)
        << services.body;
    // Adding a service must not push out the ones listed before.
    EXPECT_NE(services.body.find(std::string("<tds:Namespace>") + kTr2), std::string::npos);
    Reply caps = post(sim.port(), "/onvif/device_service", std::string(kTds) + "/GetCapabilities", "tds", kTds, caps_op);
    EXPECT_NE(caps.body.find("<tt:Extension><tt:Replay><tt:XAddr>"), std::string::npos) << caps.body;
    Reply uri = post(sim.port(), "/onvif/replay_service", std::string(kTrp) + "/GetReplayUri", "trp", kTrp, uri_op);
    EXPECT_NE(uri.body.find("<trp:Uri>rtsp://127.0.0.1:9/r/Rec_1</trp:Uri>"), std::string::npos) << uri.body;
    EXPECT_EQ(vxtest::onvif_schema_validate_all({{"GetServices", services.body}, {"GetCapabilities", caps.body},
                  {"GetReplayUri", uri.body}}),
        "valid");

    vxtest::CameraSim unknown;
    // A service name the simulator does not know makes the start fail, so a misspelt option cannot
    // pass for a plain camera.
    EXPECT_FALSE(unknown.start("none", "admin", "admin", {"--with", "nosuchservice"}));
}

TEST(CameraSim, StateAndRefusals)
{
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("none"));
    // Kept for reuse: the mismatch check below sends this action again with a GetHostname body.
    const std::string set = std::string(kTds) + "/SetHostname";
    EXPECT_EQ(post(sim.port(), "/onvif/device_service", set, "tds", kTds,
                  "<tds:SetHostname><tds:Name>cam-7</tds:Name></tds:SetHostname>")
                  .status,
        200);
    Reply host = post(sim.port(), "/onvif/device_service", std::string(kTds) + "/GetHostname", "tds", kTds,
        "<tds:GetHostname/>");
    // The name is read back over a new connection, so it has to be held by the simulator and not
    // by the connection that set it.
    EXPECT_NE(host.body.find("<tt:Name>cam-7</tt:Name>"), std::string::npos) << host.body;

    // A body that does not match its SOAPAction, and an unknown action.
    Reply mismatch = post(sim.port(), "/onvif/device_service", set, "tds", kTds, "<tds:GetHostname/>");
    // The action itself exists, so this is an argument error with 400. The unknown action further
    // down gets 500 and a different fault code.
    EXPECT_EQ(mismatch.status, 400);
    EXPECT_NE(mismatch.body.find("InvalidArgVal"), std::string::npos);
    Reply unknown = post(sim.port(), "/onvif/device_service", std::string(kTds) + "/NoSuchThing", "tds", kTds,
        "<tds:NoSuchThing/>");
    EXPECT_EQ(unknown.status, 500);
    EXPECT_NE(unknown.body.find("ActionNotSupported"), std::string::npos);
    EXPECT_EQ(vxtest::onvif_schema_validate(unknown.body), "valid") << unknown.body;
}

// fault_ops fails only the operations it names, each with its own fault, until cleared.
TEST(CameraSim, FaultOpsFailOnlyTheNamedOperations)
{
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("none"));
    // The value selects the kind of failure: "fault:InvalidArgVal" gives a SOAP fault with that
    // code, and "html" gives a web page in place of SOAP.
    ASSERT_TRUE(sim.control(R"({"fault_ops": {"GetHostname": "fault:InvalidArgVal", "GetScopes": "html"}})"));
    const std::string hostname = std::string(kTds) + "/GetHostname";
    Reply failed = post(sim.port(), "/onvif/device_service", hostname, "tds", kTds, "<tds:GetHostname/>");
    EXPECT_EQ(failed.status, 400);
    EXPECT_NE(failed.body.find("ter:InvalidArgVal"), std::string::npos) << failed.body;
    Reply page = post(sim.port(), "/onvif/device_service", std::string(kTds) + "/GetScopes", "tds", kTds,
        "<tds:GetScopes/>");
    // The page comes with a success status, so a client cannot spot this failure from the status
    // and has to look at the body.
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<html>"), std::string::npos) << page.body;
    Reply other = post(sim.port(), "/onvif/device_service", std::string(kTds) + "/GetDeviceInformation", "tds",
        kTds, "<tds:GetDeviceInformation/>");
    EXPECT_EQ(other.status, 200);
    EXPECT_NE(other.body.find("GetDeviceInformationResponse"), std::string::npos);
    // The state is compared as text, including the space after the colon, so the check depends on
    // how the simulator prints its JSON.
    EXPECT_NE(sim.state().find("\"GetHostname\": \"fault:InvalidArgVal\""), std::string::npos) << sim.state();

    // A null removes just the named entry. GetHostname works again, while the next check finds
    // GetScopes still answering with the page.
    ASSERT_TRUE(sim.control(R"({"fault_ops": {"GetHostname": null}})"));
    EXPECT_EQ(post(sim.port(), "/onvif/device_service", hostname, "tds", kTds, "<tds:GetHostname/>").status, 200);
    EXPECT_EQ(post(sim.port(), "/onvif/device_service", std::string(kTds) + "/GetScopes", "tds", kTds,
                  "<tds:GetScopes/>").body.find("<html>") != std::string::npos,
        true);
    // An empty object clears the whole table, unlike an object with entries, which changes the
    // ones it names.
    ASSERT_TRUE(sim.control(R"({"fault_ops": {}})"));
    EXPECT_EQ(post(sim.port(), "/onvif/device_service", std::string(kTds) + "/GetScopes", "tds", kTds,
                  "<tds:GetScopes/>").body.find("<html>"),
        std::string::npos);
}

TEST(CameraSim, WsSecurityModeRefusesRequestsWithoutAToken)
{
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("wsse"));
    Reply r = post(sim.port(), "/onvif/device_service", std::string(kTds) + "/GetDeviceInformation", "tds", kTds,
        "<tds:GetDeviceInformation/>");
    // A missing token is reported as a SOAP fault with status 400, not as HTTP 401.
    EXPECT_EQ(r.status, 400);
    EXPECT_NE(r.body.find("ter:NotAuthorized"), std::string::npos);
    // The clock can be read before logging in.
    Reply clock = post(sim.port(), "/onvif/device_service", std::string(kTds) + "/GetSystemDateAndTime", "tds",
        kTds, "<tds:GetSystemDateAndTime/>");
    // WS-Security tokens carry a creation time, so a client needs the camera's clock before it can
    // build one that will be accepted.
    EXPECT_EQ(clock.status, 200);
}

} // namespace
