// Tests of the WS-Discovery Probe texts.
#include "onvif/discovery/onvif_probe_text.h"

#include "base/xml_node.h"
#include "base/xml_parser.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// Returns the id without its "uuid:" prefix, or an empty string if there is no match. The pattern
// takes lower-case hex digits and hyphens only, so an id in upper case counts as missing and fails
// the length check in the test.
std::string message_id(const std::string& text)
{
    std::smatch m;
    static const std::regex kId("<wsa:MessageID [^>]*>uuid:([0-9a-f-]+)</wsa:MessageID>");
    return std::regex_search(text, m, kId) ? m[1].str() : "";
}

// Descends one level per name, each result being the parent for the next lookup. Names are given
// without a prefix: "Action" finds the element written as wsa:Action.
XMLN* child_path(XMLN* node, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        node = xml_node_soap_get(node, name);
    return node;
}

// Formats each probe twice to compare the ids, then parses the first text to check that the
// elements sit where a receiver looks for them.
TEST(OnvifProbeText, EachProbeAsksForItsTypeWithAFreshUuid)
{
    const struct {
        int which;
        const char* types;
        const char* ns_decl;
    } cases[] = {
        {1, "tds:Device", "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""},
        {2, "dn:NetworkVideoTransmitter", "xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        char a[10240], b[10240];
        int len_a = onvif_probe_format(c.which, a, sizeof(a));
        int len_b = onvif_probe_format(c.which, b, sizeof(b));
        ASSERT_GT(len_a, 0);
        // The returned length leaves out the terminating null, and the same value is later handed
        // to the parser as the size of the text.
        EXPECT_EQ(len_a, int(strlen(a)));
        // Two texts of one kind differ only in the id, which has a fixed width, so their lengths
        // must agree.
        EXPECT_EQ(len_a, len_b);
        std::string id_a = message_id(a), id_b = message_id(b);
        // A uuid in text form has 32 hex digits and 4 hyphens, 36 characters in all.
        ASSERT_EQ(id_a.size(), 36u) << a;
        EXPECT_NE(id_a, id_b);
        // The value of Types is a qualified name, so its prefix has to be declared in the message.
        // Without the declaration a device could not tell which type is meant.
        EXPECT_NE(std::string(a).find(c.ns_decl), std::string::npos);

        XMLN* root = xxx_hxml_parse(a, len_a);
        ASSERT_NE(root, nullptr);
        XMLN* action = child_path(root, {"Header", "Action"});
        ASSERT_NE(action, nullptr);
        EXPECT_STREQ(action->data, "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe");
        XMLN* to = child_path(root, {"Header", "To"});
        ASSERT_NE(to, nullptr);
        EXPECT_STREQ(to->data, "urn:schemas-xmlsoap-org:ws:2005:04:discovery");
        XMLN* probe = child_path(root, {"Body", "Probe"});
        ASSERT_NE(probe, nullptr);
        // Probe sets a new default namespace. Without it, Probe and its unprefixed children Types
        // and Scopes would fall into the SOAP envelope namespace.
        EXPECT_STREQ(xml_attr_get(probe, "xmlns"), "http://schemas.xmlsoap.org/ws/2005/04/discovery");
        XMLN* types = xml_node_soap_get(probe, "Types");
        ASSERT_NE(types, nullptr);
        EXPECT_STREQ(types->data, c.types);
        // Scopes must be present even though it is empty.
        EXPECT_NE(xml_node_soap_get(probe, "Scopes"), nullptr);
        xml_node_del(root);
    }
}

// Compares the templates character by character, so even a changed space or attribute order fails.
// The %s is where the uuid goes. The two texts differ only in the namespace declared on Envelope
// and in the type asked for.
TEST(OnvifProbeText, WireTextsAsDevicesExpectThem)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {probe_req1,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><Envelope xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
            "xmlns=\"http://www.w3.org/2003/05/soap-envelope\"><Header><wsa:MessageID "
            "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">uuid:%s</wsa:MessageID><wsa:To "
            "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">urn:schemas-xmlsoap-org:ws:2005:04:"
            "discovery</wsa:To><wsa:Action xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">"
            "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</wsa:Action></Header><Body><Probe "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><Types>tds:Device</Types><Scopes /></Probe>"
            "</Body></Envelope>"},
        {probe_req2,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><Envelope xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\" "
            "xmlns=\"http://www.w3.org/2003/05/soap-envelope\"><Header><wsa:MessageID "
            "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">uuid:%s</wsa:MessageID><wsa:To "
            "xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">urn:schemas-xmlsoap-org:ws:2005:04:"
            "discovery</wsa:To><wsa:Action xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\">"
            "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</wsa:Action></Header><Body><Probe "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><Types>dn:NetworkVideoTransmitter</Types>"
            "<Scopes /></Probe></Body></Envelope>"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.text, c.expected);
}

// Every refusal returns -1, whether the cause is the probe number or the buffer.
TEST(OnvifProbeText, RefusesAnUnknownProbeOrAShortBuffer)
{
    // The message is several hundred characters long, so 100 bytes cannot hold it. The buffer must
    // then be an empty string, not a truncated message that could be sent by mistake.
    char small[100];
    EXPECT_EQ(onvif_probe_format(1, small, sizeof(small)), -1);
    EXPECT_STREQ(small, "");
    char buf[10240];
    // 0 and 3 lie directly on either side of the valid numbers 1 and 2. The buffer is large enough
    // here, so only the number can cause the refusal.
    EXPECT_EQ(onvif_probe_format(0, buf, sizeof(buf)), -1);
    EXPECT_EQ(onvif_probe_format(3, buf, sizeof(buf)), -1);
    // A null buffer is refused even when the size given with it is not zero.
    EXPECT_EQ(onvif_probe_format(1, nullptr, 10), -1);
}

} // namespace
