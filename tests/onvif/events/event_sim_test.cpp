// The camera simulator's event service: its replies and the Notify bodies it
// pushes conform to the ONVIF and WS-BaseNotification schemas, and it holds a
// subscription to both of its reference parameters.
#include "tests/onvif/camera_sim_fixture.h"
#include "tests/onvif/event_fixture.h"
#include "tests/onvif/onvif_schema_check.h"

#include "base/http_srv.h"

#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <string>
#include <vector>

namespace {

// Posts hand-built SOAP envelopes to the camera simulator and checks the status of its replies
// and, for many of them, the schema validity of the body. The reference parameters cut out of a
// Subscribe or CreatePullPointSubscription reply go back in the header of later requests, which is
// how those requests name their subscription. Pushed Notify bodies arrive at a local HTTP server,
// whose callback stores them in a BodySink that the test polls under its mutex. Simulator
// behaviour is switched through JSON control calls, which have to come before the request they are
// meant to affect.
const char kWsnBw[] = "http://docs.oasis-open.org/wsn/bw-2";
const char kTev[] = "http://www.onvif.org/ver10/events/wsdl";

// One raw SOAP POST to the simulator's event service with a header.
vxtest::ReceiverReply sim_soap(int port, const std::string& action, const std::string& header, const std::string& op,
    const std::string& path = "/onvif/event_service")
{
    // The header and the operation are pasted in as raw XML, without escaping. The envelope binds
    // only s, wsnt, wsa and tev, so a fragment with another prefix has to bring its own
    // declaration, as the vxs blocks further down do.
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope "
                       "xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
                       "xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\" "
                       "xmlns:wsa=\"http://www.w3.org/2005/08/addressing\" "
                       "xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\"><s:Header>" +
                       header + "</s:Header><s:Body>" + op + "</s:Body></s:Envelope>";
    // SOAP 1.2 carries the action as a parameter of Content-Type, not in a header of its own.
    // Content-Length counts bytes, which is what body.size() gives.
    std::string req = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/soap+xml; "
                      "charset=utf-8; action=\"" + action + "\"\r\nContent-Length: " + std::to_string(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body;
    return vxtest::receiver_request(port, req);
}

// Collects the bodies of the requests it receives and answers 200.
struct BodySink {
    // Guards bodies, which sink_cb appends to while the test is polling it.
    std::mutex m;
    std::vector<std::string> bodies;
};

int sink_cb(http_client* c, HTTPMSG* msg, void* user)
{
    // A call without a message has nothing to record or answer, but it still falls through to the
    // release of the client below.
    if (msg != nullptr) {
        auto* sink = static_cast<BodySink*>(user);
        const char* body = http_get_ctt(msg);
        {
            // The lock covers only the append and is dropped before the reply is sent. The body is
            // stored before the 200 goes out, so a sender that has its answer knows the body is in
            // the sink.
            std::lock_guard<std::mutex> lock(sink->m);
            // Copies by ctt_len and not up to a terminator. A request without a body still adds an
            // empty entry, so the number of entries matches the number of requests.
            sink->bodies.push_back(body ? std::string(body, size_t(msg->ctt_len)) : "");
        }
        http_srv_cln_tx_status(c, 200, "OK");
        http_free_msg(msg);
    }
    http_free_used_cln(c->server, c);
    return 1;
}

// Returns the first stretch from open to the next close, both markers included, or an empty string
// if either is absent. In "x<a>1</a>y" with "<a>" and "</a>", a is 1 and b is 5, so 5 + 4 - 1 = 8
// characters are taken: "<a>1</a>".
std::string between(const std::string& text, const std::string& open, const std::string& close)
{
    size_t a = text.find(open);
    // A missing open hands its npos on to b, so the single test of b below covers both failures.
    size_t b = a == std::string::npos ? a : text.find(close, a);
    return b == std::string::npos ? "" : text.substr(a, b + close.size() - a);
}

// The reference parameters of a reply, to send back in a header.
std::string reference_parameters(const std::string& reply)
{
    std::smatch m;
    std::regex re("<wsa:ReferenceParameters>(.*)</wsa:ReferenceParameters>");
    return std::regex_search(reply, m, re) ? m[1].str() : "";
}

TEST(EventSim, RepliesAndNotifiesConformToTheSchemas)
{
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("none"));
    http_srv_s srv;
    BodySink sink;
    int port = 0;
    // Tries 31500 to 31699 and stops at the first port the server can be set up on. A port still 0
    // afterwards means that none was available.
    for (int p = 31500; p < 31700 && port == 0; p++)
        if (http_srv_init(&srv, "127.0.0.1", p, 4, 0, nullptr, nullptr, 0))
            port = p;
    ASSERT_NE(port, 0);
    // Has to be in place before the Subscribe below, because the simulator pushes as soon as it is
    // subscribed to.
    http_set_msg_cb(&srv, sink_cb, &sink);

    // Uses EXPECT and prints the whole body, so one bad reply is reported by name and the
    // remaining operations still run.
    auto valid = [](const vxtest::ReceiverReply& r, const char* what) {
        EXPECT_EQ(r.status, 200) << what << ": " << r.body;
        EXPECT_EQ(vxtest::onvif_schema_validate(r.body), "valid") << what << ": " << r.body;
    };
    valid(sim_soap(sim.port(), std::string(kTev) + "/EventPortType/GetServiceCapabilitiesRequest", "",
              "<tev:GetServiceCapabilities/>"),
        "GetServiceCapabilities");

    ASSERT_TRUE(sim.control("{\"events_on_subscribe\": [2]}"));
    vxtest::ReceiverReply sub = sim_soap(sim.port(), std::string(kWsnBw) + "/NotificationProducer/SubscribeRequest",
        "", "<wsnt:Subscribe><wsnt:ConsumerReference><wsa:Address>http://127.0.0.1:" + std::to_string(port) +
                "/subscription1/1/abc</wsa:Address></wsnt:ConsumerReference><wsnt:InitialTerminationTime>PT60S"
                "</wsnt:InitialTerminationTime></wsnt:Subscribe>");
    valid(sub, "Subscribe");
    std::string params = reference_parameters(sub.body);
    ASSERT_NE(params.find("SubscriptionId"), std::string::npos) << sub.body;
    ASSERT_NE(params.find("Key"), std::string::npos) << sub.body;

    // The pushed Notify, and the ONVIF message inside it.
    ASSERT_TRUE(vxtest::wait_for([&] {
        // Taken anew for each poll and released in between, so that sink_cb can get in to append.
        std::lock_guard<std::mutex> lock(sink.m);
        return !sink.bodies.empty();
    }));
    std::string notify = sink.bodies[0];
    EXPECT_EQ(vxtest::onvif_schema_validate(notify), "valid") << notify;
    std::string message = between(notify, "<tt:Message ", "</tt:Message>");
    ASSERT_FALSE(message.empty()) << notify;
    // The cut-out element has lost the tt declaration made further up in the Notify, so it is
    // added back to let the fragment parse alone. "<tt:Message" is 11 characters long, which puts
    // the attribute right behind the element name.
    message.insert(11, " xmlns:tt=\"http://www.onvif.org/ver10/schema\"");
    EXPECT_EQ(vxtest::onvif_schema_validate(message), "valid") << message;

    const std::string renew = "<wsnt:Renew><wsnt:TerminationTime>PT60S</wsnt:TerminationTime></wsnt:Renew>";
    const std::string renew_action = std::string(kWsnBw) + "/SubscriptionManager/RenewRequest";
    valid(sim_soap(sim.port(), renew_action, params, renew), "Renew");
    // Half the reference parameters do not name the subscription.
    std::string first_only = params.substr(0, params.find("</sim:SubscriptionId>") + 21);
    // The 21 above is the length of "</sim:SubscriptionId>", so first_only ends just behind that
    // tag and lacks the Key.
    EXPECT_EQ(sim_soap(sim.port(), renew_action, first_only, renew).status, 400);
    ASSERT_TRUE(sim.control("{\"events_renew_fail\": true}"));
    // Same action, header and body as the renewal that succeeded, so the refusal can only come
    // from the switch. The fault it returns must be schema-valid too.
    vxtest::ReceiverReply refused = sim_soap(sim.port(), renew_action, params, renew);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(vxtest::onvif_schema_validate(refused.body), "valid") << refused.body;
    ASSERT_TRUE(sim.control("{\"events_renew_fail\": false}"));

    vxtest::ReceiverReply pp = sim_soap(sim.port(),
        std::string(kTev) + "/EventPortType/CreatePullPointSubscriptionRequest", "",
        "<tev:CreatePullPointSubscription><tev:InitialTerminationTime>PT60S</tev:InitialTerminationTime>"
        "</tev:CreatePullPointSubscription>");
    valid(pp, "CreatePullPointSubscription");
    ASSERT_TRUE(sim.control("{\"events_push\": 2}"));
    vxtest::ReceiverReply pulled = sim_soap(sim.port(), std::string(kTev) + "/PullPointSubscription/PullMessagesRequest",
        reference_parameters(pp.body),
        "<tev:PullMessages><tev:Timeout>PT1S</tev:Timeout><tev:MessageLimit>5</tev:MessageLimit></tev:PullMessages>");
    valid(pulled, "PullMessages");
    size_t messages = 0;
    // Stepping one past each hit keeps find from returning the same element again: after a hit at
    // 100 the search resumes at 101.
    for (size_t at = 0; (at = pulled.body.find("<wsnt:NotificationMessage>", at)) != std::string::npos; at++)
        messages++;
    EXPECT_EQ(messages, 2u);

    const std::string unsub_action = std::string(kWsnBw) + "/SubscriptionManager/UnsubscribeRequest";
    valid(sim_soap(sim.port(), unsub_action, params, "<wsnt:Unsubscribe/>"), "Unsubscribe");
    EXPECT_EQ(sim_soap(sim.port(), unsub_action, params, "<wsnt:Unsubscribe/>").status, 400); // gone
    // Stops the server while sink, which its callback holds by pointer, still exists.
    http_srv_deinit(&srv);
}

// The address modes: a pull point named by the query of its address, and one
// named by reference parameters that come back as marked header blocks only.
TEST(EventSim, AddressModesNameSubscriptionsAsTheySay)
{
    vxtest::CameraSim sim;
    ASSERT_TRUE(sim.start("none"));
    const std::string create = "<tev:CreatePullPointSubscription><tev:InitialTerminationTime>PT60S"
                               "</tev:InitialTerminationTime></tev:CreatePullPointSubscription>";
    const std::string create_action = std::string(kTev) + "/EventPortType/CreatePullPointSubscriptionRequest";
    const std::string pull = "<tev:PullMessages><tev:Timeout>PT0S</tev:Timeout><tev:MessageLimit>5</tev:MessageLimit>"
                             "</tev:PullMessages>";
    const std::string pull_action = std::string(kTev) + "/PullPointSubscription/PullMessagesRequest";

    ASSERT_TRUE(sim.control(R"({"events_address": "query"})"));
    vxtest::ReceiverReply pp = sim_soap(sim.port(), create_action, "", create);
    EXPECT_EQ(vxtest::onvif_schema_validate(pp.body), "valid") << pp.body;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(pp.body, m, std::regex("<wsa:Address>http://[^/<]+(/[^<]*)</wsa:Address>")));
    // Copied out because m refers into pp.body, which the second half of the test replaces.
    const std::string path = m[1].str();
    EXPECT_EQ(path.rfind("/onvif/events_service?sub=", 0), 0u) << path;
    EXPECT_EQ(reference_parameters(pp.body), "");
    EXPECT_EQ(sim_soap(sim.port(), pull_action, "", pull, "/onvif/events_service").status, 400) << "the query names it";
    EXPECT_EQ(sim_soap(sim.port(), pull_action, "", pull, path).status, 200);

    ASSERT_TRUE(sim.control(R"({"events_address": "header"})"));
    pp = sim_soap(sim.port(), create_action, "", create);
    EXPECT_EQ(vxtest::onvif_schema_validate(pp.body), "valid") << pp.body;
    ASSERT_TRUE(std::regex_search(pp.body, m, std::regex("<vxs:SubscriptionId>([0-9]+)</vxs:SubscriptionId>"
                                                         "<vxs:Key>([^<]+)</vxs:Key>")))
        << pp.body;
    const std::string id = m[1].str(), key = m[2].str();
    // Repeated on each block because the envelope does not bind vxs. The wsa prefix of the mark is
    // bound there.
    const std::string ns = " xmlns:vxs=\"urn:vextora:sim:events\"";
    const std::string mark = " wsa:IsReferenceParameter=\"true\"";
    // The rows after the first each spoil one thing about the accepted header. The "other
    // namespace" row keeps id, key and marks correct, so it shows that local names alone are not
    // enough.
    struct Case {
        const char* name;
        std::string header;
        int status;
    } cases[] = {
        {"marked blocks", "<vxs:SubscriptionId" + ns + mark + ">" + id + "</vxs:SubscriptionId><vxs:Key" + ns + mark +
                              ">" + key + "</vxs:Key>", 200},
        {"not marked", "<vxs:SubscriptionId" + ns + ">" + id + "</vxs:SubscriptionId><vxs:Key" + ns + ">" + key +
                           "</vxs:Key>", 400},
        {"one missing", "<vxs:SubscriptionId" + ns + mark + ">" + id + "</vxs:SubscriptionId>", 400},
        {"wrong key", "<vxs:SubscriptionId" + ns + mark + ">" + id + "</vxs:SubscriptionId><vxs:Key" + ns + mark +
                          ">nope</vxs:Key>", 400},
        {"other namespace", "<o:SubscriptionId xmlns:o=\"urn:o\"" + mark + ">" + id + "</o:SubscriptionId><o:Key "
                            "xmlns:o=\"urn:o\"" + mark + ">" + key + "</o:Key>", 400},
    };
    // These go to the default path without a query, leaving the header as the only thing that can
    // name the subscription.
    for (const Case& c : cases)
        EXPECT_EQ(sim_soap(sim.port(), pull_action, c.header, pull).status, c.status) << c.name;
}

} // namespace
