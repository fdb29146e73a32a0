// Receiver reply parsers: receivers with their configuration (the media address
// kept as written), the receiver state and the capabilities.
#include "onvif/services/receiver/trv_parse.h"

#include "tests/base/xml_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using vxtest::ParsedXml;

// A macro rather than a constant, so that it joins the string literals around it into one start
// tag. The leading space parts it from the element name, and the root declares both prefixes once
// for everything nested in it.
#define NS " xmlns:trv=\"http://www.onvif.org/ver10/receiver/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\""

// Builds one receiver element under the tag the caller picks, since a list entry and a created
// receiver share this content. The address is pasted in unescaped, so it must already be valid XML
// text, with &amp; for an ampersand.
std::string receiver(const char* tag, const char* token, const std::string& uri)
{
    return std::string("<") + tag + "><tt:Token>" + token + "</tt:Token><tt:Configuration><tt:Mode>NeverConnect"
           "</tt:Mode><tt:MediaUri>" + uri + "</tt:MediaUri><tt:StreamSetup><tt:Stream>RTP-Multicast</tt:Stream>"
           "<tt:Transport><tt:Protocol>UDP</tt:Protocol></tt:Transport></tt:StreamSetup></tt:Configuration></" + tag +
           ">";
}

TEST(TrvParse, ReceiversStateAndCapabilities)
{
    // The second address has 9 + 300 = 309 characters, more than the parser keeps.
    ParsedXml list("<trv:GetReceiversResponse" NS ">" + receiver("trv:Receivers", "R1", "rtsp://h/x?a=1&amp;b=2") +
                   receiver("trv:Receivers", "R2", "rtsp://h/" + std::string(300, 'p')) + "</trv:GetReceiversResponse>");
    trv_GetReceivers_RES res = {};
    ASSERT_EQ(1, parse_trv_GetReceivers(list.root(), &res));
    ASSERT_NE(nullptr, res.Receivers);
    const onvif_Receiver& r = res.Receivers->Receiver;
    EXPECT_STREQ("R1", r.Token);
    EXPECT_EQ(ReceiverMode_NeverConnect, r.Configuration.Mode);
    EXPECT_STREQ("rtsp://h/x?a=1&amp;b=2", r.Configuration.MediaUri); // kept as written
    EXPECT_EQ(StreamType_RTP_Multicast, r.Configuration.StreamSetup.Stream);
    EXPECT_EQ(TransportProtocol_UDP, r.Configuration.StreamSetup.Protocol);
    ASSERT_NE(nullptr, res.Receivers->next);
    // The 309 characters are cut to 255, and strlen shows that a terminator follows them.
    EXPECT_EQ(255u, strlen(res.Receivers->next->Receiver.Configuration.MediaUri));
    // r refers into this list, so it is freed only after the last check that reads it.
    onvif_free_Receivers(&res.Receivers);

    ParsedXml created("<trv:CreateReceiverResponse" NS ">" + receiver("trv:Receiver", "R3", "rtsp://h/y") +
                      "</trv:CreateReceiverResponse>");
    trv_CreateReceiver_RES made = {};
    ASSERT_EQ(1, parse_trv_CreateReceiver(created.root(), &made));
    EXPECT_STREQ("R3", made.Token);

    ParsedXml state("<trv:GetReceiverStateResponse" NS "><trv:ReceiverState><tt:State>Connecting</tt:State>"
                    "<tt:AutoCreated>true</tt:AutoCreated></trv:ReceiverState></trv:GetReceiverStateResponse>");
    trv_GetReceiverState_RES st = {};
    ASSERT_EQ(1, parse_trv_GetReceiverState(state.root(), &st));
    EXPECT_EQ(ReceiverState_Connecting, st.State);
    EXPECT_EQ(1, st.AutoCreated);

    // An empty response has no capabilities element, and the parser reports 0 instead of success
    // with default values.
    ParsedXml none("<trv:GetServiceCapabilitiesResponse" NS "/>");
    trv_GetServiceCapabilities_RES caps = {};
    EXPECT_EQ(0, parse_trv_GetServiceCapabilities(none.root(), &caps));
    ParsedXml some("<trv:GetServiceCapabilitiesResponse" NS "><trv:Capabilities RTP_TCP=\"true\" "
                   "SupportedReceivers=\"16\"/></trv:GetServiceCapabilitiesResponse>");
    EXPECT_EQ(1, parse_trv_GetServiceCapabilities(some.root(), &caps));
    EXPECT_EQ(16, caps.SupportedReceivers);
}

} // namespace
