// Which offer texts from the signalling server a session applies: only a whole
// usable offer; stale, partial and hostile texts are dropped.
#include "p2p/session/p2p_rtc_peer.h"

#include <gtest/gtest.h>

namespace {

// Holds each attribute that the refusal rows below take out one at a time, so a refused row
// differs from the accepted one in a single place. The line ends are real CR LF bytes, so the text
// has to be escaped before it goes into JSON.
const std::string kSdp = "v=0\r\na=setup:actpass\r\na=ice-ufrag:abcd\r\na=ice-pwd:0123456789abcdef012345\r\n"
                         "a=fingerprint:sha-256 AA:BB\r\n";

// Joins the parts without escaping. The caller must pass sdp as finished JSON string content,
// since a raw CR or LF inside the quotes would make the whole text invalid JSON.
std::string offerText(const std::string& type, const std::string& sdp)
{
    return "{\"type\":\"" + type + "\",\"sdp\":\"" + sdp + "\"}";
}

TEST(P2PConnectionSetup, OfferTexts)
{
    // Takes out the attribute's name and leaves its value: without("a=ice-pwd:") keeps a line that
    // reads just 0123456789abcdef012345. The attribute must occur in kSdp, because erase throws
    // when find returns npos.
    auto without = [](const std::string& attribute) {
        std::string sdp = kSdp;
        sdp.erase(sdp.find(attribute), attribute.size());
        return sdp;
    };
    // The SDP as JSON string content.
    auto escaped = [](std::string sdp) {
        std::string out;
        for (char c : sdp)
            out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
        return out;
    };
    struct Case {
        const char* name;
        std::string text;
        bool usable;
    };
    const Case cases[] = {
        {"a whole offer", offerText("offer", escaped(kSdp)), true},
        {"other members are ignored", "{\"x\":[1,2],\"type\":\"offer\",\"sdp\":\"" + escaped(kSdp) + "\"}", true},
        {"an answer is no offer", offerText("answer", escaped(kSdp)), false},
        {"no fingerprint", offerText("offer", escaped(without("a=fingerprint:"))), false},
        {"no ICE password", offerText("offer", escaped(without("a=ice-pwd:"))), false},
        {"setup other than actpass", offerText("offer", escaped(without("a=setup:actpass"))), false},
        {"a type without sdp", "{\"type\":\"offer\"}", false},
        {"a numeric type", "{\"type\":7,\"sdp\":\"" + escaped(kSdp) + "\"}", false},
        {"sdp of the wrong type", "{\"type\":\"offer\",\"sdp\":[1]}", false},
        {"leading white space", " " + offerText("offer", escaped(kSdp)), false},
        {"not JSON after the brace", "{type: offer", false},
        {"an array", "[\"offer\"]", false},
        {"empty", "", false},
        {"deeply nested", std::string(10000, '[') + std::string(10000, ']'), false},
        {"nested object start", "{" + std::string(5000, '[') , false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A value no offer contains, so an accepted row passes only if the call really replaced
        // it.
        std::string sdp = "left over";
        EXPECT_EQ(p2pUsableOfferText(c.text, &sdp), c.usable);
        if (c.usable) {
            EXPECT_EQ(sdp, kSdp);
        }
    }
}

} // namespace
