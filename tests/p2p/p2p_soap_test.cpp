// What the bridge hands the transport of an agent's reply body: the SOAP text,
// with any leading matter or an HTTP head the agent sent cut off.
#include "p2p/control/p2p_soap.h"

#include <gtest/gtest.h>

namespace {

TEST(SoapReply, TheBridgeHandsOnTheSoapText)
{
    const std::string soap = "<?xml version=\"1.0\"?><s:Envelope/>";
    const std::string head = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 9\r\n\r\n";
    const struct {
        const char* name;
        std::string body;
        std::string handed;
    } cases[] = {
        {"SOAP text as sent", soap, soap},
        {"from the first <?xml", "\r\n  " + soap, soap},
        {"an agent's own head before the SOAP text", head + soap, soap},
        {"an agent's own head before other text", head + "<a>b</a>", "<a>b</a>"},
        {"an agent's own head with nothing after it", head, head},
        {"text without a declaration", "<s:Envelope/>", "<s:Envelope/>"},
        {"an empty body", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p2pSoapReplyBody(c.body), c.handed) << c.name;
}

} // namespace
