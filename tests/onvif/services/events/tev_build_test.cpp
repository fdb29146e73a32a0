// Events service request bodies: golden texts of the conditional branches, the
// filter bounds, buffer limits, and whole requests checked against the schema.
#include "onvif/services/events/tev_build.h"

#include "onvif/core/onvif_envelope.h"
#include "onvif/core/onvif_transport.h"
#include "tests/base/xml_test_util.h"
#include "tests/onvif/onvif_schema_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fills one filter slot. snprintf cuts text that is too long and still terminates it, and the "%s"
// format keeps a percent sign in an expression from being read as a format. The sizeof calls rely
// on both members being arrays.
void set_expr(onvif_FilterExpression* e, const char* dialect, const char* expr)
{
    snprintf(e->Dialect, sizeof(e->Dialect), "%s", dialect);
    snprintf(e->Expression, sizeof(e->Expression), "%s", expr);
}

// Used both to fill the requests and to form the expected text, so the two cannot drift apart.
const char kTopicDialect[] = "http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet";
const char kContentDialect[] = "http://www.onvif.org/ver10/tev/messageContentFilter/ItemFilter";

// Builds a Subscribe request with the given filter flag and counts. The counts are stored
// unchecked, so a test can pass values out of range. All five slots of both kinds are filled
// whatever the counts say, so the output shows exactly how many slots the builder took, and a
// clamped count still yields real text.
tev_Subscribe_REQ subscribe_req(int flag, int topics, int contents)
{
    tev_Subscribe_REQ r;
    memset(&r, 0, sizeof(r));
    snprintf(r.ConsumerReference, sizeof(r.ConsumerReference), "http://127.0.0.1:30100/subscription1/5/ab");
    r.InitialTerminationTime = 60;
    r.FilterFlag = flag;
    r.Filter.TopicExpressionCount = topics;
    r.Filter.MessageContentCount = contents;
    for (int i = 0; i < 5; i++) {
        set_expr(&r.Filter.TopicExpression[i], kTopicDialect, "tns1:VideoSource/MotionAlarm");
        set_expr(&r.Filter.MessageContent[i], kContentDialect, "boolean(//SimpleItem[@Name=\"State\"])");
    }
    return r;
}

// Turns a builder's result into a string, using the returned length instead of searching for a
// terminator. A negative length becomes "<failed>", which matches none of the expected bodies, so
// a failed build shows up as a plain text mismatch.
std::string body(int n, const std::vector<char>& buf)
{
    return n < 0 ? "<failed>" : std::string(buf.data(), size_t(n));
}

const std::string kTopic = std::string("<wsnt:TopicExpression dialect=\"") + kTopicDialect +
                           "\">tns1:VideoSource/MotionAlarm</wsnt:TopicExpression>";
// The quotes around State in the expression are expected as &quot; because the builder escapes
// element text.
const std::string kContent = std::string("<wsnt:MessageContent dialect=\"") + kContentDialect +
                             "\">boolean(//SimpleItem[@Name=&quot;State&quot;])</wsnt:MessageContent>";

// Changes only the filter between a fixed head and tail, so any difference in the output comes
// from the filter branch.
TEST(OnvifTevBuild, SubscribeBranches)
{
    const std::string head = "<wsnt:Subscribe><wsnt:ConsumerReference><wsa:Address>"
                             "http://127.0.0.1:30100/subscription1/5/ab</wsa:Address></wsnt:ConsumerReference>";
    const std::string tail = "<wsnt:InitialTerminationTime>PT60S</wsnt:InitialTerminationTime></wsnt:Subscribe>";
    // The flag decides whether a filter element exists at all, and the counts decide what goes
    // into it. Topics are written before contents. A count of -3 writes no topics and does not
    // stop the two contents after it.
    struct {
        int flag, topics, contents;
        std::string filter;
    } cases[] = {
        {0, 2, 2, ""},                                         // flag clear: no filter whatever the counts
        {1, 0, 0, "<tev:Filter></tev:Filter>"},                // flag set, nothing counted: empty filter
        {1, 1, 0, "<tev:Filter>" + kTopic + "</tev:Filter>"},
        {1, 1, 1, "<tev:Filter>" + kTopic + kContent + "</tev:Filter>"},
        {1, -3, 2, "<tev:Filter>" + kContent + kContent + "</tev:Filter>"},
        {1, 99, 0, "<tev:Filter>" + kTopic + kTopic + kTopic + kTopic + kTopic + "</tev:Filter>"}, // clamped at 5
    };
    for (auto& c : cases) {
        tev_Subscribe_REQ r = subscribe_req(c.flag, c.topics, c.contents);
        // The buffer has room for the longest case, five topics, so a result of -1 here would not
        // be a matter of size.
        std::vector<char> buf(8192);
        int n = build_tev_Subscribe_xml(buf.data(), int(buf.size()), nullptr, &r);
        EXPECT_EQ(body(n, buf), head + c.filter + tail) << c.flag << " " << c.topics << " " << c.contents;
        // Parsing the output as well guards against a golden text that is itself not well formed.
        vxtest::ParsedXml xml(body(n, buf));
        EXPECT_NE(xml.root(), nullptr);
    }
}

// Checks the pull point body without and with a filter, then the time and direction of a seek.
TEST(OnvifTevBuild, CreatePullPointAndSeek)
{
    tev_CreatePullPointSubscription_REQ p;
    memset(&p, 0, sizeof(p));
    p.InitialTerminationTime = 120;
    std::vector<char> buf(4096);
    int n = build_tev_CreatePullPointSubscription_xml(buf.data(), int(buf.size()), nullptr, &p);
    EXPECT_EQ(body(n, buf), "<tev:CreatePullPointSubscription><tev:InitialTerminationTime>PT120S"
                            "</tev:InitialTerminationTime></tev:CreatePullPointSubscription>");
    // With the flag set, the filter must come before the termination time. The rest of the request
    // is unchanged from the first build.
    p.FilterFlag = 1;
    p.Filter.TopicExpressionCount = 1;
    set_expr(&p.Filter.TopicExpression[0], kTopicDialect, "tns1:Device/Trigger/DigitalInput");
    n = build_tev_CreatePullPointSubscription_xml(buf.data(), int(buf.size()), nullptr, &p);
    EXPECT_EQ(body(n, buf), std::string("<tev:CreatePullPointSubscription><tev:Filter><wsnt:TopicExpression dialect=\"") +
                                kTopicDialect + "\">tns1:Device/Trigger/DigitalInput</wsnt:TopicExpression></tev:Filter>"
                                "<tev:InitialTerminationTime>PT120S</tev:InitialTerminationTime>"
                                "</tev:CreatePullPointSubscription>");

    // UTC whatever the local zone.
    const char* old = getenv("TZ");
    // The value is copied because the pointer from getenv may no longer be valid after setenv.
    // Afterwards old serves only to tell whether TZ was set at all.
    std::string saved = old ? old : "";
    // Kolkata is 5 hours 30 minutes ahead of UTC, so a builder using local time would write
    // 2023-11-15T03:43:20 instead of the expected 2023-11-14T22:13:20.
    setenv("TZ", "Asia/Kolkata", 1);
    // Makes the C library take up the changed TZ before the time is formatted.
    tzset();
    tev_Seek_REQ s{1700000000, 1};
    n = build_tev_Seek_xml(buf.data(), int(buf.size()), nullptr, &s);
    EXPECT_EQ(body(n, buf), "<tev:Seek><tev:UtcTime>2023-11-14T22:13:20Z</tev:UtcTime>"
                            "<tev:Reverse>true</tev:Reverse></tev:Seek>");
    // A Reverse of 0 is written out as false and not left out.
    s.Reverse = 0;
    n = build_tev_Seek_xml(buf.data(), int(buf.size()), nullptr, &s);
    EXPECT_NE(body(n, buf).find("<tev:Reverse>false</tev:Reverse>"), std::string::npos);
    // The environment belongs to the whole process, so the zone is put back for the tests that run
    // later. The checks above use EXPECT, which does not return early, so this code is reached
    // even when one of them fails.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Covers escaping of caller text and the exact size at which a body fits its buffer.
TEST(OnvifTevBuild, TextIsEscapedAndNothingPassesTheBuffer)
{
    tev_Subscribe_REQ r = subscribe_req(1, 1, 0);
    snprintf(r.ConsumerReference, sizeof(r.ConsumerReference), "http://127.0.0.1/a?x=1&y=2");
    set_expr(&r.Filter.TopicExpression[0], kTopicDialect, "a<b");
    std::vector<char> buf(4096);
    int n = build_tev_Subscribe_xml(buf.data(), int(buf.size()), nullptr, &r);
    std::string s = body(n, buf);
    EXPECT_NE(s.find("<wsa:Address>http://127.0.0.1/a?x=1&amp;y=2</wsa:Address>"), std::string::npos) << s;
    EXPECT_NE(s.find(">a&lt;b</wsnt:TopicExpression>"), std::string::npos) << s;

    // The length just written, without the terminator, gives the boundary for the sizes tried
    // below.
    int full = n;
    // Even a size of exactly full must fail, because the terminating zero needs one more byte.
    for (int size : {1, 10, full / 2, full}) {
        // Eight extra bytes are filled with '#' beyond the size told to the builder. If the first
        // of them has changed, the builder wrote past its limit.
        std::vector<char> small(size_t(size) + 8, '#');
        EXPECT_EQ(build_tev_Subscribe_xml(small.data(), size, nullptr, &r), -1) << size;
        EXPECT_EQ(small[size_t(size)], '#');
    }
    // One byte more than the text is the smallest size that works, and the return value is still
    // the length without the terminator.
    std::vector<char> exact(size_t(full) + 1);
    EXPECT_EQ(build_tev_Subscribe_xml(exact.data(), full + 1, nullptr, &r), full);
    // The buffer is large enough here, so the -1 comes from the missing request.
    EXPECT_EQ(build_tev_Subscribe_xml(exact.data(), full + 1, nullptr, nullptr), -1);
    // The filter builder keeps its own limit as well: 5 bytes cannot even hold the opening tag.
    EXPECT_EQ(build_EventFilter_xml(exact.data(), 5, &r.Filter), -1);
}

// Builds complete requests through build_onvif_req_xml, which picks the body by action, and checks
// them against the schema. Requests that should conform come first, then those that are meant to
// differ.
TEST(OnvifTevBuild, WholeRequestsMatchTheSchema)
{
    ONVIF_DEVICE dev;
    memset(&dev, 0, sizeof(dev));
    onvif_initDevice(&dev, "127.0.0.1", 8080, 0);
    // The subscription address and reference parameters are filled in by hand, because no
    // Subscribe reply has supplied them in this test.
    snprintf(dev.subscriptionAddress, sizeof(dev.subscriptionAddress), "http://127.0.0.1:8080/event/sub1");
    snprintf(dev.referenceParameters, sizeof(dev.referenceParameters), "<tt:SubscriptionId xmlns:tt=\"urn:x\">7</tt:SubscriptionId>");
    // The filter flag is clear for this request, since a filter would fail the schema check; that
    // case is tested separately at the end.
    tev_Subscribe_REQ sub = subscribe_req(0, 0, 0);
    tev_CreatePullPointSubscription_REQ pull;
    memset(&pull, 0, sizeof(pull));
    pull.InitialTerminationTime = 30;
    tev_Seek_REQ seek{1700000000, 0};
    tev_Renew_REQ renew{10};
    tev_PullMessages_REQ pm{5, 10};
    tev_GetMessages_REQ gm{3};
    // The request is passed as a void pointer, so the compiler cannot check it. Each row must pair
    // an action with the struct that action expects. A null request is accepted by several
    // actions, and for Renew it gives a default of 60 seconds.
    struct {
        eOnvifAction action;
        void* req;
        const char* body;
    } cases[] = {
        {eTEV_Subscribe, &sub, "<wsnt:Subscribe>"},
        {eTEV_CreatePullPointSubscription, &pull, "<tev:CreatePullPointSubscription>"},
        {eTEV_Seek, &seek, "<tev:Seek>"},
        {eTEV_Renew, &renew, "<wsnt:Renew><wsnt:TerminationTime>PT10S</wsnt:TerminationTime></wsnt:Renew>"},
        {eTEV_Renew, nullptr, "<wsnt:TerminationTime>PT60S</wsnt:TerminationTime>"},
        {eTEV_Unsubscribe, nullptr, "<wsnt:Unsubscribe />"},
        {eTEV_PullMessages, &pm, "<tev:Timeout>PT5S</tev:Timeout><tev:MessageLimit>10</tev:MessageLimit>"},
        {eTEV_GetServiceCapabilities, nullptr, "<tev:GetServiceCapabilities />"},
        {eTEV_GetEventProperties, nullptr, "<tev:GetEventProperties />"},
        {eTEV_SetSynchronizationPoint, nullptr, "<tev:SetSynchronizationPoint />"},
    };
    for (auto& c : cases) {
        std::vector<char> buf(ONVIF_REQ_BUF_SIZE);
        int n = build_onvif_req_xml(buf.data(), int(buf.size()), c.action, &dev, c.req);
        // This has to be an ASSERT: a negative n turned into size_t would become a huge length for
        // the string below.
        ASSERT_GT(n, 0) << c.body;
        std::string xml(buf.data(), size_t(n));
        EXPECT_NE(xml.find(c.body), std::string::npos) << xml;
        EXPECT_EQ(vxtest::onvif_schema_validate(xml), "valid") << xml;
    }
    // Deliberate differences the cameras expect: the filter is tev:Filter with a
    // lower-case "dialect" attribute, and Pause/Resume/DestroyPullPoint/GetMessages
    // carry the tev prefix where the schema has wsnt.
    struct {
        eOnvifAction action;
        void* req;
        const char* error;
    } differ[] = {
        {eTEV_GetMessages, &gm, "GetMessages': No matching global declaration"},
        {eTEV_PauseSubscription, nullptr, "PauseSubscription': No matching global declaration"},
        {eTEV_ResumeSubscription, nullptr, "ResumeSubscription': No matching global declaration"},
        {eTEV_DestroyPullPoint, nullptr, "DestroyPullPoint': No matching global declaration"},
    };
    for (auto& d : differ) {
        std::vector<char> buf(ONVIF_REQ_BUF_SIZE);
        int n = build_onvif_req_xml(buf.data(), int(buf.size()), d.action, &dev, d.req);
        ASSERT_GT(n, 0);
        std::string result = vxtest::onvif_schema_validate(std::string(buf.data(), size_t(n)));
        // If a builder were changed to follow the schema, the result would no longer contain this
        // error and the test would fail, so the differences cannot vanish unnoticed.
        EXPECT_NE(result.find(d.error), std::string::npos) << result;
    }
    // The same request as before but now with one topic, so the filter is what makes the validator
    // object to the dialect attribute.
    sub = subscribe_req(1, 1, 0);
    {
        std::vector<char> buf(ONVIF_REQ_BUF_SIZE);
        int n = build_onvif_req_xml(buf.data(), int(buf.size()), eTEV_Subscribe, &dev, &sub);
        ASSERT_GT(n, 0);
        std::string result = vxtest::onvif_schema_validate(std::string(buf.data(), size_t(n)));
        EXPECT_NE(result.find("attribute 'dialect'"), std::string::npos) << result;
    }
    // A required request is checked before any builder runs.
    std::vector<char> buf(ONVIF_REQ_BUF_SIZE);
    // Subscribe has no default for a missing request, unlike Renew above, so a null pointer gives
    // -1 even with a full-sized buffer.
    EXPECT_EQ(build_onvif_req_xml(buf.data(), int(buf.size()), eTEV_Subscribe, &dev, nullptr), -1);
}

} // namespace
