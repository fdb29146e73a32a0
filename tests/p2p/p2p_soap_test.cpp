// The HTTP head a SOAP reply from the agent is wrapped in: it carries the agent's
// status and reason, so the transport sees what the camera answered.
#include "p2p/control/p2p_soap.h"

#include <gtest/gtest.h>

namespace {

TEST(SoapReply, TheHeadCarriesTheAgentsStatus)
{
    const struct {
        int status;
        const char* line;
    } cases[] = {
        {200, "HTTP/1.1 200 OK\r\n"},
        {401, "HTTP/1.1 401 Unauthorized\r\n"},
        {500, "HTTP/1.1 500 Internal Server Error\r\n"},
        {503, "HTTP/1.1 503 Service Unavailable\r\n"},
        {299, "HTTP/1.1 299 Unknown\r\n"},
    };
    const std::string body = "<?xml version=\"1.0\"?><s:Envelope/>";
    for (const auto& c : cases) {
        const std::string reply = p2pWrapSoapReply(c.status, body);
        EXPECT_EQ(reply.rfind(c.line, 0), 0u) << reply;
        EXPECT_EQ(reply.substr(reply.size() - body.size()), body);
        EXPECT_NE(reply.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"), std::string::npos);
    }
    EXPECT_EQ(p2pWrapSoapReply(200, ""),
        "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: 0\r\n\r\n");
}

} // namespace
