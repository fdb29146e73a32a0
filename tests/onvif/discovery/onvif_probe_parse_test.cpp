// Tests of the discovery record parsing: scopes, IPv6 address choice, one device.
#include "onvif/discovery/onvif_probe_parse.h"

#include "base/xml_parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// make_unique value-initialises the record, and the unique_ptr frees it at the end of the test.
// The parsers get only the raw pointer from get().
std::unique_ptr<DEVICE_BINFO> new_info()
{
    return std::make_unique<DEVICE_BINFO>();
}

TEST(OnvifProbeParse, ScopesSplitAtSpacesOnly)
{
    auto info = new_info();
    EXPECT_EQ(onvif_parse_scopes("  onvif://a   onvif://b\tc onvif://d\r\n ", info.get()), 3);
    EXPECT_STREQ(info->Scopes[0].ScopeItem, "onvif://a");
    EXPECT_STREQ(info->Scopes[1].ScopeItem, "onvif://b\tc");
    EXPECT_STREQ(info->Scopes[2].ScopeItem, "onvif://d\r\n");
    EXPECT_EQ(info->Scopes[0].ScopeDef, 0);

    // The same record is used again while it still holds three scopes, so the final ScopeCount
    // check shows that an empty list resets the count and does not leave the 3 behind.
    EXPECT_EQ(onvif_parse_scopes("", info.get()), 0);
    EXPECT_EQ(onvif_parse_scopes("    ", info.get()), 0);
    EXPECT_EQ(info->ScopeCount, 0);
}

TEST(OnvifProbeParse, LongScopesAreCutAndListsStopAtTheLimit)
{
    auto info = new_info();
    // The text holds 121 scopes, one of 300 characters and 120 short ones, so both the length of
    // an item and the length of the list are exceeded.
    std::string text = std::string(300, 'x') + " ";
    for (int i = 0; i < 120; i++)
        text += "onvif://www.onvif.org/n/" + std::to_string(i) + " ";
    EXPECT_EQ(onvif_parse_scopes(text.c_str(), info.get()), MAX_SCOPE_NUMS);
    EXPECT_EQ(info->ScopeCount, MAX_SCOPE_NUMS);
    // An overlong scope is kept with its first 127 characters and still takes a slot. Slot i
    // therefore holds number i - 1, and slot 99 ends in 98.
    EXPECT_EQ(std::string(info->Scopes[0].ScopeItem), std::string(127, 'x'));
    EXPECT_STREQ(info->Scopes[1].ScopeItem, "onvif://www.onvif.org/n/0");
    EXPECT_STREQ(info->Scopes[99].ScopeItem, "onvif://www.onvif.org/n/98");
}

TEST(OnvifProbeParse, Ipv6AddressChoice)
{
    // The first address is a global one but has a path of 281 characters. Its row expects the
    // second address, so such an entry is passed over whole and not chosen with a cut path.
    const std::string long_first = "http://[2001:db8::1]:80/" + std::string(280, 'p') + " http://[2001:db8::9]:82/z";
    // A link-local host gets the interface index as its zone, replacing a zone already there:
    // fe80::1%25eth0 with index 7 becomes fe80::1%7. A global host gets none, and https without a
    // port gives 443. Loopback, unspecified, multicast and IPv4-mapped addresses, host names and
    // ftp are not chosen. Unlike in scopes, tabs and line ends separate addresses here.
    const struct {
        const char* xaddrs;
        unsigned ifindex;
        const char* host; // null: no choice
        int port;
        const char* path;
    } cases[] = {
        {"http://192.0.2.1:80/onvif/device_service", 3, nullptr, 0, ""},
        {"http://192.0.2.1/x http://[fe80::1]:8080/onvif/device_service", 3, "fe80::1%3", 8080,
            "/onvif/device_service"},
        {"http://[fe80::1%25eth0]:80/a", 7, "fe80::1%7", 80, "/a"},
        {"\thttp://[::1]:80/a\r\nhttp://[::]:80/b\nhttps://[2001:db8::5]/c", 2, "2001:db8::5", 443, "/c"},
        {"http://[ff02::c]:80/a http://[::ffff:192.0.2.1]:80/b", 2, nullptr, 0, ""},
        {"ftp://[2001:db8::1]/a http://[2001:db8::2]:81/b", 2, "2001:db8::2", 81, "/b"},
        {"http://camera.example:80/a", 2, nullptr, 0, ""},
        {long_first.c_str(), 2, "2001:db8::9", 82, "/z"},
        {"", 2, nullptr, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xaddrs);
        onvif_XAddr out = {};
        // This marker shows that a call without a choice leaves the host as the caller had it.
        strcpy(out.host, "untouched");
        int ok = select_ipv6_probe_xaddr(c.xaddrs, c.ifindex, &out);
        if (c.host == nullptr) {
            EXPECT_EQ(ok, 0);
            EXPECT_STREQ(out.host, "untouched");
            continue;
        }
        ASSERT_EQ(ok, 1);
        EXPECT_STREQ(out.host, c.host);
        EXPECT_EQ(out.port, c.port);
        EXPECT_STREQ(out.path, c.path);
    }
}

// Parses <M>inner</M> declared in the discovery namespaces and runs the
// device parser on it.
int parse_match(const std::string& inner, DEVICE_BINFO* info, uint32_t ifindex)
{
    // The root binds the d and wsa prefixes, so the fragments passed as inner can use them without
    // declarations of their own.
    std::string text = "<d:ProbeMatch xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\" "
                       "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">"
        + inner + "</d:ProbeMatch>";
    XMLN* root = xxx_hxml_parse(text.data(), int(text.size()));
    // ASSERT_NE would not compile here, because it returns without a value and this function
    // returns int.
    EXPECT_NE(root, nullptr);
    int ok = onvif_parse_device_binfo(root, info, ifindex);
    // The tree is gone before the caller looks at info, so nothing read from info afterwards may
    // depend on the nodes.
    xml_node_del(root);
    return ok;
}

// The address goes in unescaped, so it must not contain XML markup characters.
std::string epr(const std::string& address)
{
    return "<wsa:EndpointReference><wsa:Address>" + address + "</wsa:Address></wsa:EndpointReference>";
}

// Types names two types here, and the dn:NetworkVideoTransmitter entry gives ODT_NVT although
// tds:Device comes first. Interface index 0 makes the parser take the IPv4 address.
TEST(OnvifProbeParse, DeviceFieldsFromAMatch)
{
    auto info = new_info();
    ASSERT_EQ(parse_match(epr("urn:uuid:1") + "<d:Types>tds:Device dn:NetworkVideoTransmitter</d:Types>"
                              "<d:Scopes>onvif://a onvif://b</d:Scopes>"
                              "<d:XAddrs>http://192.0.2.5:8080/onvif/device_service</d:XAddrs>"
                              "<d:MetadataVersion>7</d:MetadataVersion>",
                  info.get(), 0),
        1);
    EXPECT_STREQ(info->EndpointReference, "urn:uuid:1");
    EXPECT_EQ(info->deviceType, ODT_NVT);
    EXPECT_EQ(info->MetadataVersion, 7);
    EXPECT_EQ(info->ScopeCount, 2);
    EXPECT_STREQ(info->XAddr.host, "192.0.2.5");
    EXPECT_EQ(info->XAddr.port, 8080);
    EXPECT_STREQ(info->XAddr.path, "/onvif/device_service");
}

// Oversized values are limited and do not fail the match. 500 characters of endpoint reference
// become 99, and a version of twenty digits ends at INT32_MAX instead of wrapping.
TEST(OnvifProbeParse, UntrustedFieldsAreBounded)
{
    auto info = new_info();
    ASSERT_EQ(parse_match(epr(std::string(500, 'e')) + "<d:Types>dn:NetworkVideoStorage</d:Types>"
                              "<d:XAddrs>http://192.0.2.5/x</d:XAddrs>"
                              "<d:MetadataVersion>99999999999999999999</d:MetadataVersion>",
                  info.get(), 0),
        1);
    EXPECT_EQ(std::string(info->EndpointReference), std::string(99, 'e'));
    EXPECT_EQ(info->MetadataVersion, INT32_MAX);
    EXPECT_EQ(info->deviceType, ODT_NVS);
}

TEST(OnvifProbeParse, MatchesWithoutAUsableAddressFail)
{
    const struct {
        const char* xaddrs_element;
        uint32_t ifindex;
        int ok;
    } cases[] = {
        {"", 0, 0},                                                    // no XAddrs
        {"<d:XAddrs>http://192.0.2.5:0/x</d:XAddrs>", 0, 0},           // port 0
        {"<d:XAddrs>http://192.0.2.5:/x</d:XAddrs>", 0, 0},            // no port number
        {"<d:XAddrs>http:///x</d:XAddrs>", 0, 0},                      // no host
        {"<d:XAddrs>http://192.0.2.5/x</d:XAddrs>", 4, 0},             // IPv4 only, on IPv6
        {"<d:XAddrs>http://[fe80::9]:81/x</d:XAddrs>", 4, 1},
        {"<d:XAddrs>http://192.0.2.5/x</d:XAddrs>", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xaddrs_element);
        // A fresh record for each row keeps an address parsed earlier from hiding a failure.
        auto info = new_info();
        EXPECT_EQ(parse_match(epr("urn:uuid:2") + "<d:Types>dn:NetworkVideoTransmitter</d:Types>"
                                  + c.xaddrs_element,
                      info.get(), c.ifindex),
            c.ok);
        // Only the link-local row gets here, and its index 4 must show up as the zone.
        if (c.ok && c.ifindex != 0) {
            EXPECT_STREQ(info->XAddr.host, "fe80::9%4");
        }
    }
}

} // namespace
