// The SOAP request envelope: declaration, namespaces, headers, event bodies,
// bounds of the request buffer, and conformance to the ONVIF schemas.
#include "onvif/core/onvif_envelope.h"

#include "onvif/core/onvif_op_impl.h"
#include "onvif/core/onvif_op_reqs.h"
#include "onvif/core/onvif_transport.h"
#include "tests/onvif/onvif_bind_guard.h"
#include "tests/onvif/onvif_schema_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using vxtest::onvif_schema_validate;

using Bind = vxtest::BindOp;

std::unique_ptr<ONVIF_DEVICE> make_device(int ws_security)
{
    auto d = std::make_unique<ONVIF_DEVICE>();
    memset(d.get(), 0, sizeof(ONVIF_DEVICE));
    onvif_initDevice(d.get(), "127.0.0.1", 8080, 0);
    onvif_SetAuthInfo(d.get(), "admin", "s3cret");
    onvif_SetAuthMethod(d.get(), ws_security);
    d->fetchTime = 1; // the clock was read: GetSystemDateAndTime carries a token too
    return d;
}

std::string build(eOnvifAction action, ONVIF_DEVICE* device, void* req = nullptr, int size = ONVIF_REQ_BUF_SIZE)
{
    std::vector<char> buf(size_t(size) + 16, '#');
    int n = build_onvif_req_xml(buf.data(), size, action, device, req);
    if (n < 0)
        return "<failed>";
    EXPECT_EQ(n, int(strlen(buf.data())));
    return std::string(buf.data(), size_t(n));
}

bool starts_with(const std::string& s, const std::string& p)
{
    return s.compare(0, p.size(), p) == 0;
}

bool ends_with(const std::string& s, const std::string& p)
{
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

TEST(OnvifEnvelope, ShapeWithoutSecurity)
{
    Bind bind(eTDS_GetDeviceInformation);
    auto dev = make_device(0);
    std::string xml = build(eTDS_GetDeviceInformation, dev.get());
    EXPECT_TRUE(starts_with(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope xmlns:s=")) << xml;
    EXPECT_TRUE(ends_with(xml, "<s:Body><tds:GetDeviceInformation /></s:Body></s:Envelope>")) << xml;
    EXPECT_NE(xml.find(" xmlns:ter=\"http://www.onvif.org/ver10/error\" ><s:Body>"), std::string::npos);
    EXPECT_EQ(xml.find('\n'), std::string::npos);
    EXPECT_EQ(xml.find('\r'), std::string::npos);
    EXPECT_EQ(xml.find("<s:Header>"), std::string::npos);
    EXPECT_EQ(onvif_schema_validate(xml), "valid");
}

TEST(OnvifEnvelope, SecurityHeaderAndBodyPrefixes)
{
    struct Case {
        eOnvifAction action;
        const char* body;
    } cases[] = {
        {eTDS_GetDeviceInformation, "<tds:GetDeviceInformation />"},
        {ePTZ_GetNodes, "<tptz:GetNodes />"},
        {eIMG_GetServiceCapabilities, "<timg:GetServiceCapabilities />"},
        {eTR2_GetProfiles, "<tr2:GetProfiles />"},
        {eTEV_GetEventProperties, "<tev:GetEventProperties />"},
    };
    auto dev = make_device(1);
    for (const Case& c : cases) {
        Bind bind(c.action);
        std::string xml = build(c.action, dev.get());
        EXPECT_NE(xml.find("<s:Header><wsse:Security><wsse:UsernameToken><wsse:Username>admin</wsse:Username>"),
            std::string::npos)
            << xml;
        EXPECT_NE(xml.find(std::string("<s:Body>") + c.body + "</s:Body>"), std::string::npos) << xml;
        EXPECT_EQ(onvif_schema_validate(xml), "valid") << xml;
    }
}

TEST(OnvifEnvelope, RenewDefaultsToSixtySeconds)
{
    Bind bind(eTEV_Renew);
    auto dev = make_device(0);
    snprintf(dev->subscriptionAddress, sizeof(dev->subscriptionAddress), "http://127.0.0.1:8080/sub?id=1&x=2");
    std::string xml = build(eTEV_Renew, dev.get());
    EXPECT_NE(xml.find("<wsnt:TerminationTime>PT60S</wsnt:TerminationTime>"), std::string::npos) << xml;
    tev_Renew_REQ req = {120};
    xml = build(eTEV_Renew, dev.get(), &req);
    EXPECT_NE(xml.find("<wsnt:TerminationTime>PT120S</wsnt:TerminationTime>"), std::string::npos) << xml;
    // The subscription address is written escaped.
    EXPECT_NE(xml.find("<wsa:To>http://127.0.0.1:8080/sub?id=1&amp;x=2</wsa:To>"), std::string::npos) << xml;
    EXPECT_EQ(onvif_schema_validate(xml), "valid") << xml;
}

TEST(OnvifEnvelope, SubscriptionHeaderCarriesReferenceParameters)
{
    auto dev = make_device(0);
    snprintf(dev->subscriptionAddress, sizeof(dev->subscriptionAddress), "http://127.0.0.1:8080/onvif/sub");
    snprintf(dev->referenceParameters, sizeof(dev->referenceParameters), "<dom0:SubscriptionId "
        "xmlns:dom0=\"http://example.invalid/ref\">7</dom0:SubscriptionId>");
    struct Case {
        eOnvifAction action;
        const char* body;
    } cases[] = {
        {eTEV_Unsubscribe, "<wsnt:Unsubscribe />"},
        {eTEV_PauseSubscription, "<tev:PauseSubscription />"},
        {eTEV_ResumeSubscription, "<tev:ResumeSubscription />"},
        {eTEV_DestroyPullPoint, "<tev:DestroyPullPoint />"},
    };
    for (const Case& c : cases) {
        Bind bind(c.action);
        std::string xml = build(c.action, dev.get());
        for (const char* piece : std::initializer_list<const char*>{"<wsa:Action>", "<wsa:MessageID>urn:uuid:", "<wsa:ReplyTo>",
                 "<wsa:To>http://127.0.0.1:8080/onvif/sub</wsa:To>", dev->referenceParameters, c.body})
            EXPECT_NE(xml.find(piece), std::string::npos) << piece << " in " << xml;
        EXPECT_NE(xml.find(std::string("<wsa:Action>") + onvif_find_action_by_type(c.action)->action_url),
            std::string::npos);
    }
}

TEST(OnvifEnvelope, PullAndGetMessagesBodies)
{
    auto dev = make_device(0);
    snprintf(dev->subscriptionAddress, sizeof(dev->subscriptionAddress), "http://127.0.0.1:8080/pull");
    Bind b1(eTEV_PullMessages);
    Bind b2(eTEV_GetMessages);
    tev_PullMessages_REQ pull = {30, 10};
    std::string xml = build(eTEV_PullMessages, dev.get(), &pull);
    EXPECT_NE(xml.find("<tev:PullMessages><tev:Timeout>PT30S</tev:Timeout><tev:MessageLimit>10</tev:MessageLimit>"
                       "</tev:PullMessages>"),
        std::string::npos);
    EXPECT_EQ(onvif_schema_validate(xml), "valid") << xml;
    tev_GetMessages_REQ get = {5};
    xml = build(eTEV_GetMessages, dev.get(), &get);
    EXPECT_NE(xml.find("<tev:GetMessages><tev:MaximumNumber>5</tev:MaximumNumber></tev:GetMessages>"),
        std::string::npos);
    // Required records: none given, nothing built.
    EXPECT_EQ(build(eTEV_PullMessages, dev.get()), "<failed>");
    EXPECT_EQ(build(eTEV_GetMessages, dev.get()), "<failed>");
}

int subscribe_body(char* buf, int size, ONVIF_DEVICE*, void*)
{
    int n = snprintf(buf, size_t(size), "<wsnt:Subscribe><wsnt:ConsumerReference><wsa:Address>http://127.0.0.1:1/"
                                        "</wsa:Address></wsnt:ConsumerReference></wsnt:Subscribe>");
    return n < size ? n : -1;
}

TEST(OnvifEnvelope, EventsAddressIsToAndKeepsTheScheme)
{
    Bind bind(eTEV_Subscribe, &subscribe_body, [](XMLN*, void*) { return 1; });
    auto dev = make_device(0);
    onvif_XAddr& ev = dev->Capabilities.Events.XAddr;
    snprintf(ev.host, sizeof(ev.host), "192.0.2.10");
    ev.port = 8899;
    snprintf(ev.path, sizeof(ev.path), "/onvif/event_service");
    snprintf(dev->referenceParameters, sizeof(dev->referenceParameters), "<ref>1</ref>");
    char req[4] = {};
    std::string xml = build(eTEV_Subscribe, dev.get(), req);
    EXPECT_NE(xml.find("<wsa:To>http://192.0.2.10:8899/onvif/event_service</wsa:To>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<ref>1</ref>"), std::string::npos);
    EXPECT_EQ(onvif_schema_validate(xml), "valid") << xml;

    ev.https = 1;
    snprintf(ev.host, sizeof(ev.host), "fe80::1%%eth0");
    xml = build(eTEV_Subscribe, dev.get(), req);
    EXPECT_NE(xml.find("<wsa:To>https://[fe80::1%25eth0]:8899/onvif/event_service</wsa:To>"), std::string::npos)
        << xml;
}

TEST(OnvifEnvelope, UnboundUnknownOrMissingRecordBuildsNothing)
{
    auto dev = make_device(0);
    EXPECT_EQ(build(eTRC_GetRecordings, dev.get()), "<failed>"); // not bound in this build
    EXPECT_EQ(build(eOnvifAction(409), dev.get()), "<failed>");
    EXPECT_EQ(build(eOnvifAction(0), dev.get()), "<failed>");
    Bind bind(eTDS_CreateUsers, &subscribe_body);
    EXPECT_EQ(build(eTDS_CreateUsers, dev.get()), "<failed>");
}

int huge_body(char* buf, int size, ONVIF_DEVICE*, void*)
{
    const int want = 50000;
    if (want >= size)
        return -1;
    memset(buf, 'a', size_t(want));
    buf[want] = '\0';
    return want;
}

// A builder that claims more than its room: the envelope must not trust it.
int lying_body(char* buf, int size, ONVIF_DEVICE*, void*)
{
    if (size > 0)
        buf[0] = '\0';
    return size + 100;
}

TEST(OnvifEnvelope, NeverWritesPastTheBufferAndNeverLeavesCutXml)
{
    auto dev = make_device(1);
    {
        Bind bind(eTDS_SetUser, &huge_body);
        char req[4] = {};
        EXPECT_EQ(build(eTDS_SetUser, dev.get(), req), "<failed>");
    }
    {
        Bind bind(eTDS_SetUser, &lying_body);
        char req[4] = {};
        EXPECT_EQ(build(eTDS_SetUser, dev.get(), req), "<failed>");
    }
    // Every buffer size: either the whole request or nothing, and the guard
    // bytes behind the given size stay untouched.
    Bind bind(eTEV_Renew);
    snprintf(dev->subscriptionAddress, sizeof(dev->subscriptionAddress), "http://127.0.0.1/sub");
    std::string full = build(eTEV_Renew, dev.get());
    ASSERT_NE(full, "<failed>");
    for (int size = 1; size <= int(full.size()) + 2; size++) {
        std::vector<char> buf(size_t(size) + 8, '#');
        int n = build_onvif_req_xml(buf.data(), size, eTEV_Renew, dev.get(), nullptr);
        for (int i = size; i < size + 8; i++)
            ASSERT_EQ(buf[size_t(i)], '#') << "size " << size;
        if (size <= int(full.size())) {
            EXPECT_EQ(n, -1) << size;
            EXPECT_EQ(buf[0], '\0');
        } else {
            EXPECT_EQ(n, int(full.size())) << size;
        }
    }
}

} // namespace
