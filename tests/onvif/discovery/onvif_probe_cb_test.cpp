// Tests of the handling of received discovery messages and of the callbacks.
#include "onvif/discovery/onvif_probe_cb.h"

#include "tests/base/kit_log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds copies of the reported fields, so the checks do not depend on the DEVICE_BINFO still being
// valid after the callback returns.
struct Seen {
    std::string epr;
    int event;
    int type;
    std::string host;
    int port;
    int scopes;
};

// The callback is a plain function pointer, so the recorder travels in the user argument. That
// lets the probe and the monitor share cb and still fill separate lists.
struct Recorder {
    std::vector<Seen> seen;
    static void cb(DEVICE_BINFO* info, int event, void* user)
    {
        static_cast<Recorder*>(user)->seen.push_back({info->EndpointReference, event, info->deviceType,
            info->XAddr.host, info->XAddr.port, info->ScopeCount});
    }
};

// Registers both recorders for one test and unregisters them afterwards.
class OnvifProbeCb : public testing::Test {
protected:
    // Only the probe recorder is registered here; a test that needs the monitor registers it
    // itself, with the device and event it watches.
    void SetUp() override { set_probe_cb(Recorder::cb, &probes); }
    void TearDown() override
    {
        set_probe_cb(nullptr, nullptr);
        set_monitor_cb("", 0, nullptr, nullptr);
    }

    // Hands text to the message handler as a received datagram.
    int receive(std::string text, uint32_t ifindex = 0)
    {
        // The length is taken before the terminator is added, so the handler is told the size of
        // the message alone. text is a by-value copy, which gives the handler a writable buffer. A
        // non-zero ifindex marks the datagram as received on an IPv6 socket.
        int len = int(text.size());
        text.push_back('\0');
        return onvif_probe_datagram(text.data(), len, ifindex);
    }

    Recorder probes;
    Recorder monitor;
};

// Declares the prefixes the bodies use. The Action is the same meaningless x for every message, so
// the handler has to tell Hello, Bye and ProbeMatches apart by the body element.
std::string envelope(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
           "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
           "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\">"
           "<s:Header><a:Action>x</a:Action></s:Header><s:Body>"
        + body + "</s:Body></s:Envelope>";
}

// The defaults describe a complete camera that is accepted on an IPv4 socket; a test overrides
// just the part it is about.
std::string device(const std::string& epr, const std::string& types = "dn:NetworkVideoTransmitter",
    const std::string& xaddrs = "http://192.0.2.10:8080/onvif/device_service",
    const std::string& scopes = "onvif://www.onvif.org/name/A")
{
    return "<a:EndpointReference><a:Address>" + epr + "</a:Address></a:EndpointReference><d:Types>" + types
        + "</d:Types><d:Scopes>" + scopes + "</d:Scopes><d:XAddrs>" + xaddrs
        + "</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion>";
}

std::string match(const std::string& epr)
{
    return "<d:ProbeMatch>" + device(epr) + "</d:ProbeMatch>";
}

// The element d:Other ends the walk over the matches, so urn:5 is lost although it is well formed.
// The message still counts as handled and returns 1.
TEST_F(OnvifProbeCb, EachMatchIsReportedUntilASiblingOfAnotherName)
{
    ASSERT_EQ(receive(envelope("<d:ProbeMatches>" + match("urn:1") + match("urn:2") + match("urn:3")
                  + "<d:Other>" + device("urn:4") + "</d:Other>" + match("urn:5") + "</d:ProbeMatches>")),
        1);
    // An ASSERT, since the loop below indexes three entries.
    ASSERT_EQ(probes.seen.size(), 3u);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(probes.seen[i].epr, "urn:" + std::to_string(i + 1));
        EXPECT_EQ(probes.seen[i].event, ONVIF_PROBE_MATCH);
        EXPECT_EQ(probes.seen[i].type, ODT_NVT);
        EXPECT_EQ(probes.seen[i].host, "192.0.2.10");
        EXPECT_EQ(probes.seen[i].port, 8080);
    }
}

TEST_F(OnvifProbeCb, BrokenMatchesAreDroppedWithTheirReason)
{
    vxtest::KitLogCapture log(LL_ERROR);
    ASSERT_TRUE(log.ok());
    receive(envelope("<d:ProbeMatches><d:ProbeMatch>" + device("urn:toaster", "dn:Toaster")
        + "</d:ProbeMatch></d:ProbeMatches>"));
    EXPECT_TRUE(log.has("ERROR", "onvif_probe_res, unknow device type"));
    // Cleared after this check so that the second message has to produce its own error line.
    log.clear();
    // This Hello has a known type but neither XAddrs nor Scopes, so it passes the type check and
    // fails later, with a different message.
    receive(envelope("<d:Hello><a:EndpointReference><a:Address>urn:x</a:Address></a:EndpointReference>"
                     "<d:Types>dn:NetworkVideoTransmitter</d:Types></d:Hello>"));
    EXPECT_TRUE(log.has("ERROR", "onvif_probe_res, parse device info failed"));
    EXPECT_TRUE(probes.seen.empty());
}

TEST_F(OnvifProbeCb, HelloAndByeReachTheMonitorOfTheirKind)
{
    // Every case receives one Hello and one Bye from urn:cam. The monitor is called only if both
    // the event kind and the endpoint reference fit: watching for a match, or for urn:other, gives
    // no call, while the probe callback gets both messages each time.
    const struct {
        int monitor_type;
        const char* monitor_epr;
        size_t monitor_calls;
    } cases[] = {
        {ONVIF_PROBE_HELLO, "urn:cam", 1},
        {ONVIF_PROBE_BYE, "urn:cam", 1},
        {ONVIF_PROBE_MATCH, "urn:cam", 0},
        {ONVIF_PROBE_HELLO, "urn:other", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.monitor_type << " " << c.monitor_epr);
        monitor.seen.clear();
        probes.seen.clear();
        set_monitor_cb(c.monitor_epr, c.monitor_type, Recorder::cb, &monitor);
        receive(envelope("<d:Hello>" + device("urn:cam") + "</d:Hello>"));
        receive(envelope("<d:Bye><a:EndpointReference><a:Address>urn:cam</a:Address></a:EndpointReference>"
                         "<d:Types>dn:NetworkVideoTransmitter</d:Types></d:Bye>"));
        ASSERT_EQ(probes.seen.size(), 2u);
        EXPECT_EQ(probes.seen[0].event, ONVIF_PROBE_HELLO);
        EXPECT_EQ(probes.seen[0].scopes, 1);
        // A Bye carries only the endpoint reference.
        EXPECT_EQ(probes.seen[1].event, ONVIF_PROBE_BYE);
        EXPECT_EQ(probes.seen[1].epr, "urn:cam");
        // The Bye above does contain Types, yet the reported type stays 0: the element is not read
        // for this kind of message.
        EXPECT_EQ(probes.seen[1].type, 0);
        EXPECT_EQ(probes.seen[1].host, "");
        EXPECT_EQ(probes.seen[1].scopes, 0);
        ASSERT_EQ(monitor.seen.size(), c.monitor_calls);
        // The cases that expect no call have no entry to look at.
        if (c.monitor_calls) {
            EXPECT_EQ(monitor.seen[0].event, c.monitor_type);
        }
    }
    // A null epr keeps the watched device; a null callback unregisters.
    monitor.seen.clear();
    // The last case of the loop left urn:other as the watched device, which is why this Hello from
    // urn:other is reported.
    set_monitor_cb(nullptr, ONVIF_PROBE_HELLO, Recorder::cb, &monitor);
    receive(envelope("<d:Hello>" + device("urn:other") + "</d:Hello>"));
    EXPECT_EQ(monitor.seen.size(), 1u);
    set_monitor_cb(nullptr, ONVIF_PROBE_HELLO, nullptr, nullptr);
    receive(envelope("<d:Hello>" + device("urn:other") + "</d:Hello>"));
    // Still 1, the call from before; the Hello after unregistering added none.
    EXPECT_EQ(monitor.seen.size(), 1u);
}

TEST_F(OnvifProbeCb, UnregisteredCallbackIsNotCalled)
{
    // Undoes the registration made in SetUp, so an entry in probes could only come from a callback
    // kept in spite of this.
    set_probe_cb(nullptr, nullptr);
    receive(envelope("<d:ProbeMatches>" + match("urn:1") + "</d:ProbeMatches>"));
    EXPECT_TRUE(probes.seen.empty());
}

// Received with interface index 5. urn:v4 offers only an IPv4 address and is dropped; urn:v6 lists
// an IPv4 address first, which is passed over for the second. The brackets are removed and the
// interface is appended as a zone, giving fe80::10%5.
TEST_F(OnvifProbeCb, AMessageOnAnIpv6SocketNeedsAnIpv6Address)
{
    receive(envelope("<d:ProbeMatches>" + match("urn:v4") + "<d:ProbeMatch>"
                + device("urn:v6", "dn:NetworkVideoTransmitter",
                    "http://192.0.2.10/a http://[fe80::10]:8081/onvif/device_service")
                + "</d:ProbeMatch></d:ProbeMatches>"),
        5);
    ASSERT_EQ(probes.seen.size(), 1u);
    EXPECT_EQ(probes.seen[0].epr, "urn:v6");
    EXPECT_EQ(probes.seen[0].host, "fe80::10%5");
    EXPECT_EQ(probes.seen[0].port, 8081);
}

TEST_F(OnvifProbeCb, ScopesBeyondTheLimitAreCut)
{
    std::string scopes;
    // The count has to stay above MAX_SCOPE_NUMS, or nothing would be cut. The list comes to 3250
    // characters, so the message remains below the size at which datagrams are refused.
    for (int i = 0; i < 120; i++)
        scopes += "onvif://www.onvif.org/s/" + std::to_string(i) + " ";
    receive(envelope("<d:Hello>" + device("urn:many", "dn:NetworkVideoTransmitter",
                         "http://192.0.2.10/a", scopes)
        + "</d:Hello>"));
    ASSERT_EQ(probes.seen.size(), 1u);
    EXPECT_EQ(probes.seen[0].scopes, MAX_SCOPE_NUMS);
}

TEST_F(OnvifProbeCb, MalformedDatagramsAreDropped)
{
    const std::string valid = envelope("<d:ProbeMatches>" + match("urn:1") + "</d:ProbeMatches>");
    // The second entry needs an explicit length, as its leading zero byte would otherwise end the
    // string. The urn:big entry is a valid message made too long by a trailing comment, so it
    // would be reported if its size were not checked.
    const std::string cases[] = {
        "",
        std::string("\0\xff\xfe garbage", 12),
        valid.substr(0, valid.size() / 2),
        std::string(5000, '<'),
        "<a>" + std::string(3000, 'x'),
        envelope("<d:ProbeMatches>" + match("urn:big") + "</d:ProbeMatches>") + "<!--" + std::string(8200, 'x')
            + "-->",
        envelope("<d:Bye></d:Bye>"),
        envelope(""),
        "<s:Envelope><s:Header/></s:Envelope>",
        "<?xml version=\"1.0\"?>",
    };
    for (const auto& text : cases) {
        // Some inputs are thousands of characters long, so only the start is shown on failure.
        SCOPED_TRACE(text.substr(0, 40));
        receive(text);
    }
    EXPECT_TRUE(probes.seen.empty());
    // Oversized datagrams are refused before parsing.
    std::string big = envelope("<d:ProbeMatches>" + match("urn:big") + "</d:ProbeMatches>");
    // Padding with spaces gives exactly 8192 bytes around a well-formed message, which pins the
    // limit: a datagram of that size is already refused, with 0 instead of 1.
    big.resize(8192, ' ');
    EXPECT_EQ(receive(big), 0);
    // The handler still works afterwards.
    EXPECT_EQ(receive(valid), 1);
    EXPECT_EQ(probes.seen.size(), 1u);
}

} // namespace
