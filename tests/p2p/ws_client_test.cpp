// The signalling WebSocket client against a scripted raw TCP server on loopback:
// URL forms, the handshake checks, frame lengths, fragments, size bounds, closed
// connections, and the bounded, stoppable connect.
#include "p2p/signal/ws_client.h"

#include "tests/common/peer_process.h"
#include "tests/common/scripted_server.h"
#include "tests/common/test_cert.h"

#include "base/tls_client.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using vxp2p::WsClient;
using vxp2p::WsFailure;
using vxtest::ScriptedServer;
using vxtest::ScriptStep;

// The key and accept value of RFC 6455's own example: the nonce is the 16 bytes
// of "the sample nonce".
constexpr const char* kSampleKey = "dGhlIHNhbXBsZSBub25jZQ==";
// The accept value is the Base64 of a SHA-1 over the key and a fixed GUID, so it belongs to this
// one key. Fixing the client's key lets a scripted reply be written before the request is seen.
constexpr const char* kSampleAccept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";
// Upper bound in milliseconds for reads that should find data. A passing test returns as soon as
// the data is there; the full wait is spent on a failure.
constexpr int kReadMs = 10000;

// Options that replace the random key with the sample nonce, for use with upgradeReply().
WsClient::Options sampleKeyOptions()
{
    WsClient::Options options;
    options.keySource = [](uint8_t* out, size_t size) {
        // The copy below writes exactly 16 bytes without the terminator, so a request for another
        // size is refused instead of being overrun or partly filled.
        if (size != 16)
            return false;
        std::memcpy(out, "the sample nonce", 16);
        return true;
    };
    return options;
}

// An empty accept leaves the header out altogether, and status replaces the whole first line. The
// reply ends with the blank line, so callers can append frames directly and have them sent in the
// same step.
std::string upgradeReply(const std::string& accept = kSampleAccept, const std::string& status = "HTTP/1.1 101 Switching Protocols")
{
    std::string reply = status + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
    if (!accept.empty())
        reply += "Sec-WebSocket-Accept: " + accept + "\r\n";
    return reply + "\r\n";
}

// A server frame (unmasked) with the length in the shortest field.
std::string serverFrame(uint8_t opcode, const std::string& payload, bool fin = true)
{
    std::string frame;
    // FIN is the top bit and the opcode the low four: a complete text frame starts with 0x81, a
    // first fragment with 0x01.
    frame += static_cast<char>((fin ? 0x80 : 0x00) | opcode);
    const uint64_t n = payload.size();
    // Lengths up to 125 fit the 7-bit field itself; 126 and 127 there announce a longer field.
    if (n < 126) {
        frame += static_cast<char>(n);
    } else if (n <= 0xFFFF) {
        frame += static_cast<char>(126);
        // Two bytes, high byte first: 300 becomes 126, 0x01, 0x2C.
        frame += static_cast<char>(n >> 8);
        frame += static_cast<char>(n & 0xFF);
    } else {
        frame += static_cast<char>(127);
        // Eight bytes, high byte first: for 65536 the shifts down to 24 give 0, the shift by 16
        // gives 1, and the last two give 0.
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += static_cast<char>((n >> shift) & 0xFF);
    }
    return frame + payload;
}

struct ClientFrame {
    // The whole first byte, FIN bit included: 0x81 is a complete text frame, 0x88 a close, 0x8A a
    // pong.
    uint8_t first = 0;
    bool masked = false;
    int lengthField = 0; // the 7-bit field: the length itself, 126 or 127
    std::string payload; // unmasked
};

// Splits what the client sent into frames; stops at an incomplete one.
std::vector<ClientFrame> clientFrames(const std::string& bytes)
{
    std::vector<ClientFrame> frames;
    size_t at = 0;
    // Two bytes are the smallest header. Each further part is checked against the end before it is
    // read, and a break drops the frame begun at this position, so bytes cut off mid-frame yield
    // the complete frames before them.
    while (at + 2 <= bytes.size()) {
        ClientFrame frame;
        frame.first = static_cast<uint8_t>(bytes[at]);
        const uint8_t second = static_cast<uint8_t>(bytes[at + 1]);
        frame.masked = (second & 0x80) != 0;
        frame.lengthField = second & 0x7F;
        size_t pos = at + 2;
        uint64_t length = frame.lengthField;
        // Size of the extended length field: none up to 125, two bytes for 126, eight for 127.
        const int extra = frame.lengthField == 126 ? 2 : frame.lengthField == 127 ? 8 : 0;
        if (pos + extra > bytes.size())
            break;
        if (extra > 0) {
            // The 7-bit value was just a marker, so the length is rebuilt from zero, high byte
            // first: 0x01, 0x2C gives 1 * 256 + 44 = 300.
            length = 0;
            for (int i = 0; i < extra; i++)
                length = (length << 8) | static_cast<uint8_t>(bytes[pos + i]);
        }
        pos += extra;
        // An unmasked frame keeps this zero mask, and XOR with zero leaves its payload as it was.
        uint8_t mask[4] = {0, 0, 0, 0};
        if (frame.masked) {
            if (pos + 4 > bytes.size())
                break;
            std::memcpy(mask, bytes.data() + pos, 4);
            pos += 4;
        }
        if (pos + length > bytes.size())
            break;
        frame.payload = bytes.substr(pos, length);
        // The four mask bytes repeat over the payload. XOR undoes itself, so applying the mask
        // again gives back the text.
        for (size_t i = 0; i < frame.payload.size(); i++)
            frame.payload[i] = static_cast<char>(frame.payload[i] ^ mask[i % 4]);
        frames.push_back(frame);
        at = pos + length;
    }
    return frames;
}

// What the held connection received, once it holds at least count frames.
std::vector<ClientFrame> waitForClientFrames(ScriptedServer& server, size_t count)
{
    std::vector<ClientFrame> frames;
    // Looks up to 2000 times, 5 ms apart, so about 10 s at most. The received bytes are split
    // afresh at each look, which picks up a frame that was incomplete before. On running out of
    // looks it returns what there is, so callers must check the size.
    for (int i = 0; i < 2000 && (frames = clientFrames(server.received())).size() < count; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return frames;
}

std::string localUrl(const ScriptedServer& server, const std::string& path = "/")
{
    return "ws://127.0.0.1:" + std::to_string(server.port()) + path;
}

TEST(WsClient, UrlForms)
{
    struct Case {
        const char* url;
        bool ok;
        bool tls;
        const char* host;
        int port;
        const char* path;
        const char* hostHeader;
    };
    const Case cases[] = {
        {"ws://sig.example:8080/", true, false, "sig.example", 8080, "/", "sig.example:8080"},
        {"ws://sig.example/room/1", true, false, "sig.example", 80, "/room/1", "sig.example"},
        {"ws://sig.example:8080", true, false, "sig.example", 8080, "/", "sig.example:8080"},
        {"ws://sig.example", true, false, "sig.example", 80, "/", "sig.example"},
        {"ws://sig.example:8080/p?a=1&b=2", true, false, "sig.example", 8080, "/p?a=1&b=2", "sig.example:8080"},
        {"ws://sig.example?a=1", true, false, "sig.example", 80, "/?a=1", "sig.example"},
        {"WS://sig.example:80/", true, false, "sig.example", 80, "/", "sig.example"},
        {"wss://sig.example/", true, true, "sig.example", 443, "/", "sig.example"},
        {"wss://sig.example:8443/s", true, true, "sig.example", 8443, "/s", "sig.example:8443"},
        {"ws://127.0.0.1:9/", true, false, "127.0.0.1", 9, "/", "127.0.0.1:9"},
        {"ws://[::1]:8080/", true, false, "::1", 8080, "/", "[::1]:8080"},
        {"wss://[fe80::1%eth0]/", true, true, "fe80::1%eth0", 443, "/", "[fe80::1%eth0]"},
        {"http://sig.example/", false, false, "", 0, "", ""},
        {"sig.example:8080", false, false, "", 0, "", ""},
        {"ws://", false, false, "", 0, "", ""},
        {"ws://:8080/", false, false, "", 0, "", ""},
        {"ws://sig.example:/", false, false, "", 0, "", ""},
        {"ws://sig.example:0/", false, false, "", 0, "", ""},
        {"ws://sig.example:65536/", false, false, "", 0, "", ""},
        {"ws://sig.example:80a/", false, false, "", 0, "", ""},
        {"ws://user:pw@sig.example/", false, false, "", 0, "", ""},
        {"ws://sig.example/a b", false, false, "", 0, "", ""},
        {"ws://[::1/", false, false, "", 0, "", ""},
        {"ws://[::1]x/", false, false, "", 0, "", ""},
        {"ws://[sig]/", false, false, "", 0, "", ""},
        {"", false, false, "", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto url = vxp2p::parseWsUrl(c.url);
        // An ASSERT, because the fields are read through url below; for refused forms the
        // remaining columns are not compared.
        ASSERT_EQ(url.has_value(), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(url->tls, c.tls);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->path, c.path);
        EXPECT_EQ(url->hostHeader, c.hostHeader);
    }
    // The length bound: 511 characters pass, 512 do not.
    const std::string base = "ws://h/";
    // The base has 7 characters, so 504 letters reach 511 and 505 reach 512.
    EXPECT_TRUE(vxp2p::parseWsUrl(base + std::string(511 - base.size(), 'a')).has_value());
    EXPECT_FALSE(vxp2p::parseWsUrl(base + std::string(512 - base.size(), 'a')).has_value());

    // The same check seen through connect(): a refused URL is reported as BadUrl, distinct from a
    // failed connection.
    WsClient client;
    EXPECT_FALSE(client.connect("http://127.0.0.1/"));
    EXPECT_EQ(client.failure(), WsFailure::BadUrl);
}

TEST(WsClient, HandshakeRequestCarriesPathHostAndARandomKey)
{
    const char* paths[] = {"/", "/signal", "/p?id=AGENT1&x=1"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        // The second argument holds the connection open after the script has run, so isOpen()
        // below is not racing a close by the server.
        ScriptedServer server({{upgradeReply(), 0}}, true);
        WsClient client(sampleKeyOptions());
        ASSERT_TRUE(client.connect(localUrl(server, path))) << client.failureText();
        EXPECT_TRUE(client.isOpen());
        auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u);
        const std::string& head = requests[0];
        // rfind with position 0 tests for a prefix: 0 means that the request starts with this
        // line.
        EXPECT_EQ(head.rfind(std::string("GET ") + path + " HTTP/1.1\r\n", 0), 0u) << head;
        // The line ends around each header tie the match to a whole line, so a longer name or
        // value does not pass. The port must be there because it is not the default one.
        EXPECT_NE(head.find("\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"), std::string::npos);
        EXPECT_NE(head.find("\r\nUpgrade: websocket\r\n"), std::string::npos);
        EXPECT_NE(head.find("\r\nSec-WebSocket-Version: 13\r\n"), std::string::npos);
        EXPECT_NE(head.find(std::string("\r\nSec-WebSocket-Key: ") + kSampleKey + "\r\n"), std::string::npos);
    }

    // Without the seam the key is random: two handshakes, two keys (neither of
    // which the scripted reply accepts).
    ScriptedServer server({{upgradeReply(), 0}});
    std::vector<std::string> keys;
    for (int i = 0; i < 2; i++) {
        WsClient client;
        EXPECT_FALSE(client.connect(localUrl(server)));
        EXPECT_EQ(client.failure(), WsFailure::Handshake);
    }
    // Both connections went to the one server, which kept both request heads.
    for (const std::string& head : server.requests()) {
        size_t at = head.find("Sec-WebSocket-Key: ");
        ASSERT_NE(at, std::string::npos);
        // 19 is the length of "Sec-WebSocket-Key: ", and 24 is what 16 bytes take in Base64,
        // padding included.
        keys.push_back(head.substr(at + 19, 24));
    }
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_NE(keys[0], keys[1]);
}

TEST(WsClient, RefusesABadHandshakeReply)
{
    struct Case {
        const char* name;
        std::string reply;
    };
    // Most replies depart from a good one in a single point. "status 1010" would pass a comparison
    // of just the first three digits. "no upgrade" has the right accept value but lacks the
    // Upgrade and Connection headers. "endless head" never reaches the blank line, and must end as
    // a handshake failure rather than a time-out.
    const Case cases[] = {
        {"wrong accept", upgradeReply("AAAAAAAAAAAAAAAAAAAAAAAAAAA=")},
        {"no accept", upgradeReply("")},
        {"status 200", upgradeReply(kSampleAccept, "HTTP/1.1 200 OK")},
        {"status 1010", upgradeReply(kSampleAccept, "HTTP/1.1 1010 Odd")},
        {"no upgrade", std::string("HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: ") + kSampleAccept + "\r\n\r\n"},
        {"endless head", "HTTP/1.1 101 Switching Protocols\r\n" + std::string(20000, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server({{c.reply, 0}}, true);
        WsClient client(sampleKeyOptions());
        EXPECT_FALSE(client.connect(localUrl(server)));
        EXPECT_EQ(client.failure(), WsFailure::Handshake) << client.failureText();
        EXPECT_FALSE(client.isOpen());
        std::string message;
        // After a refused handshake the client must act as closed: a read gives Closed rather than
        // waiting, and a send fails.
        EXPECT_EQ(client.read(&message, kReadMs), WsClient::Read::Closed);
        EXPECT_FALSE(client.sendText("x"));
    }
}

TEST(WsClient, LengthFieldsBothWays)
{
    struct Case {
        size_t length;
        int lengthField;
    };
    // The lengths on both sides of each change of form: 125 is the last in the 7-bit field, 126
    // the first with two bytes, 65535 the last of those, 65536 the first with eight.
    const Case cases[] = {{125, 125}, {126, 126}, {65535, 126}, {65536, 127}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // Overwritten with a repeating alphabet, so that bytes lost or moved within the payload
        // change the text; a run of one letter would hide that.
        std::string payload(c.length, 'a');
        for (size_t i = 0; i < payload.size(); i++)
            payload[i] = static_cast<char>('a' + i % 26);
        // Handshake reply and frame form one step, so bytes of the frame may arrive together with
        // the head. The client must keep what follows the blank line for the first read.
        ScriptedServer server({{upgradeReply() + serverFrame(0x1, payload), 0}}, true);
        WsClient client(sampleKeyOptions());
        ASSERT_TRUE(client.connect(localUrl(server))) << client.failureText();
        std::string message;
        ASSERT_EQ(client.read(&message, kReadMs), WsClient::Read::Message);
        EXPECT_EQ(message, payload);

        ASSERT_TRUE(client.sendText(payload));
        auto frames = waitForClientFrames(server, 1);
        ASSERT_EQ(frames.size(), 1u);
        // The client's message goes out as one complete text frame whatever its length, masked as
        // the protocol demands of clients, and with the shortest length form.
        EXPECT_EQ(frames[0].first, 0x81);
        EXPECT_TRUE(frames[0].masked);
        EXPECT_EQ(frames[0].lengthField, c.lengthField);
        EXPECT_EQ(frames[0].payload, payload);
    }
}

TEST(WsClient, FragmentedTextWithAPingBetween)
{
    // Control frames may come between the fragments of a message. The ping must not end the
    // message or become part of it, and the text that follows must start a message of its own.
    const std::string frames = serverFrame(0x1, "Hel", false) + serverFrame(0x9, "p1") +
                               serverFrame(0x0, "lo, ", false) + serverFrame(0x0, "world", true) +
                               serverFrame(0x1, "next");
    // Once in one segment, once a frame per segment.
    std::vector<std::vector<ScriptStep>> scripts;
    scripts.push_back({{upgradeReply() + frames, 0}});
    std::vector<ScriptStep> apart = {{upgradeReply(), 20}};
    // The same five frames as above, now as separate steps, so the client has to keep the partial
    // message between arrivals.
    for (const std::string& f : {serverFrame(0x1, "Hel", false), serverFrame(0x9, "p1"), serverFrame(0x0, "lo, ", false),
                                 serverFrame(0x0, "world", true), serverFrame(0x1, "next")})
        apart.push_back({f, 20});
    scripts.push_back(apart);
    for (size_t i = 0; i < scripts.size(); i++) {
        SCOPED_TRACE(i);
        ScriptedServer server(scripts[i], true);
        WsClient client(sampleKeyOptions());
        ASSERT_TRUE(client.connect(localUrl(server))) << client.failureText();
        std::string message;
        // One read has to go past the ping and gather all three fragments before it returns.
        ASSERT_EQ(client.read(&message, kReadMs), WsClient::Read::Message);
        EXPECT_EQ(message, "Hello, world");
        ASSERT_EQ(client.read(&message, kReadMs), WsClient::Read::Message);
        EXPECT_EQ(message, "next");
        // The client sends no message in this test, so the one frame expected here is its answer
        // to the ping.
        auto sent = waitForClientFrames(server, 1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, 0x8A); // the pong, echoing the ping
        EXPECT_TRUE(sent[0].masked);
        EXPECT_EQ(sent[0].payload, "p1");
    }
}

TEST(WsClient, FrameCutInTwo)
{
    const std::string payload(300, 'z');
    const std::string frame = serverFrame(0x1, payload);
    // Cut inside the first byte pair, inside the extended length, inside the payload.
    for (size_t cut : {size_t(1), size_t(3), size_t(150)}) {
        SCOPED_TRACE(cut);
        ScriptedServer server({{upgradeReply() + frame.substr(0, cut), 60}, {frame.substr(cut), 0}}, true);
        WsClient client(sampleKeyOptions());
        ASSERT_TRUE(client.connect(localUrl(server))) << client.failureText();
        std::string message;
        ASSERT_EQ(client.read(&message, kReadMs), WsClient::Read::Message);
        EXPECT_EQ(message, payload);
        // A partial frame is something to wait for, not an error, so the connection must stay
        // open.
        EXPECT_TRUE(client.isOpen());
    }
}

TEST(WsClient, OversizedOrMalformedInputClosesTheConnection)
{
    // 614400 bytes, below 1 MiB (1048576) on its own; two of them make 1228800, so the bound has
    // to hold for the joined message and not just for each frame.
    const std::string half(600 * 1024, 'h');
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The explicit size 10 is needed because the headers contain zero bytes, at which a plain C
    // string would end. In the first case the low bits still say 5 and "hello" follows, so
    // ignoring the top bit would make it look valid. The next two cases send a header without a
    // payload: the refusal has to come from the length field. A ping of 126 bytes exceeds the 125
    // allowed for control frames.
    const Case cases[] = {
        {"64-bit length, top bit set", std::string("\x81\x7F\x80\x00\x00\x00\x00\x00\x00\x05", 10) + "hello"},
        {"64-bit length above 32 bits", std::string("\x81\x7F\x00\x00\x00\x01\x00\x00\x00\x00", 10)},
        {"frame of 1 MiB", std::string("\x81\x7F\x00\x00\x00\x00\x00\x10\x00\x00", 10)},
        {"two fragments over 1 MiB", serverFrame(0x1, half, false) + serverFrame(0x0, half, true)},
        {"continuation first", serverFrame(0x0, "x")},
        {"text inside fragments", serverFrame(0x1, "a", false) + serverFrame(0x1, "b")},
        {"long ping", serverFrame(0x9, std::string(126, 'p'))},
        {"unknown opcode", serverFrame(0x3, "x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server({{upgradeReply() + c.bytes, 0}}, true);
        WsClient client(sampleKeyOptions());
        ASSERT_TRUE(client.connect(localUrl(server))) << client.failureText();
        std::string message;
        // The handshake itself succeeds, so the fault is met by the read, which must report Closed
        // instead of waiting for the rest.
        EXPECT_EQ(client.read(&message, kReadMs), WsClient::Read::Closed);
        EXPECT_EQ(client.failure(), WsFailure::Protocol) << client.failureText();
        EXPECT_FALSE(client.isOpen());
        // The fragment that was accepted before the error must not be handed out as a message.
        EXPECT_TRUE(message.empty());
        // A closed connection answers at once, without waiting out the time-out.
        EXPECT_FALSE(client.sendText("after"));
        EXPECT_EQ(client.read(&message, 60 * 60 * 1000), WsClient::Read::Closed);
    }
}

TEST(WsClient, ServerCloseEndsTheConnection)
{
    struct Case {
        const char* name;
        std::vector<ScriptStep> script;
        bool hold;
        bool answersClose;
    };
    // In both cases a text comes before the end. With a close frame the socket is held open so
    // that the client's answer can be received; with a plain socket close there is nobody to
    // answer.
    const Case cases[] = {
        {"close frame", {{upgradeReply() + serverFrame(0x1, "last") + serverFrame(0x8, ""), 0}}, true, true},
        {"socket closed", {{upgradeReply() + serverFrame(0x1, "last"), 0}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.script, c.hold);
        WsClient client(sampleKeyOptions());
        ASSERT_TRUE(client.connect(localUrl(server))) << client.failureText();
        std::string message;
        // The text received before the close is still delivered; the end is reported by the read
        // after it.
        ASSERT_EQ(client.read(&message, kReadMs), WsClient::Read::Message);
        EXPECT_EQ(message, "last");
        EXPECT_EQ(client.read(&message, kReadMs), WsClient::Read::Closed);
        EXPECT_EQ(client.failure(), WsFailure::Closed);
        EXPECT_FALSE(client.isOpen());
        EXPECT_FALSE(client.sendText("x"));
        EXPECT_EQ(client.read(&message, 60 * 60 * 1000), WsClient::Read::Closed);
        if (c.answersClose) {
            auto sent = waitForClientFrames(server, 1);
            ASSERT_EQ(sent.size(), 1u);
            // FIN with opcode 8: the close frame is answered with a close frame.
            EXPECT_EQ(sent[0].first, 0x88);
        }
    }
}

TEST(WsClient, SilentServerFailsAtTheDeadline)
{
    // An empty script with the connection held: the request is taken in and no reply follows.
    ScriptedServer server({}, true);
    // The client's clock moves 250 ms per look: the 5 s bound is reached after
    // some twenty looks, whatever the real time.
    auto clock = std::make_shared<std::atomic<int64_t>>(0);
    // The counter is held by a shared_ptr captured by value, so it lives as long as a copy of the
    // callback does, while the test can still read it.
    WsClient::Options options = sampleKeyOptions();
    // fetch_add returns the value from before the step, so the looks see 0, 250, 500 and so on;
    // the look that sees 5000 leaves the counter at 5250.
    options.nowMs = [clock] { return clock->fetch_add(250); };
    WsClient client(options);
    EXPECT_FALSE(client.connect(localUrl(server)));
    EXPECT_EQ(client.failure(), WsFailure::Timeout) << client.failureText();
    EXPECT_FALSE(client.isOpen());
    EXPECT_GE(clock->load(), 5000);
    // Allows a few looks beyond the bound, up to 6000, so the test does not depend on the exact
    // number of looks per wait.
    EXPECT_LE(clock->load(), 5000 + 4 * 250);
    // Shows that the time ran out while waiting for the reply and not before the request was sent.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(WsClient, StopEndsAConnectOrARead)
{
    // Stopped while the server keeps silent after the request: the real clock
    // would give a time-out, the stop gives "stopped".
    {
        ScriptedServer server({}, true);
        WsClient client(sampleKeyOptions());
        // Starts as true, so the false checked below must come from connect() itself.
        std::atomic<bool> result{true};
        std::thread connecting([&] { result = client.connect(localUrl(server)); });
        // Waits up to about 2 s for the request to arrive, so the stop falls into the wait for the
        // reply and not before the connection exists.
        for (int i = 0; i < 2000 && server.requests().empty(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(server.requests().size(), 1u);
        client.stop();
        // The thread must have ended before the client's failure is read and before the client is
        // used again from here.
        connecting.join();
        EXPECT_FALSE(result.load());
        EXPECT_EQ(client.failure(), WsFailure::Stopped);
        // A stopped client stays stopped.
        EXPECT_FALSE(client.connect(localUrl(server)));
        EXPECT_EQ(client.failure(), WsFailure::Stopped);
    }
    // Stopped inside a long read of an open connection.
    {
        ScriptedServer server({{upgradeReply(), 0}}, true);
        WsClient client(sampleKeyOptions());
        ASSERT_TRUE(client.connect(localUrl(server))) << client.failureText();
        // Set just before the read is entered, so the stop can come slightly ahead of the wait or
        // during it; the same result is expected either way.
        std::atomic<bool> reading{false};
        // Starts as a value the test does not expect, so Closed must come from the read. It needs
        // no atomic because it is looked at after the join.
        WsClient::Read result = WsClient::Read::Message;
        std::thread reader([&] {
            std::string message;
            reading = true;
            // Without the stop this gives Nothing after the wait, not Closed.
            result = client.read(&message, 20000);
        });
        while (!reading)
            std::this_thread::yield();
        client.stop();
        reader.join();
        EXPECT_EQ(result, WsClient::Read::Closed);
        EXPECT_EQ(client.failure(), WsFailure::Stopped);
        EXPECT_FALSE(client.isOpen());
    }
}

// Against the node signalling stand-in: replies, a close after one request, a
// frame over the bound and a server that never answers the handshake.
TEST(WsClient, AgainstTheSignalStandIn)
{
    // Asks for an id no agent has registered, so the reply is known without starting an agent.
    const std::string get = nlohmann::json{{"action", "getOffer"}, {"id", "NOBODY"}}.dump();
    struct Case {
        const char* mode;
        int replies;       // "No offer found" replies before the end
        WsFailure failure; // how the connection ends (None: still open)
    };
    const Case cases[] = {
        {"ok", 2, WsFailure::None},
        {"close-after:1", 1, WsFailure::Closed},
        {"huge-frame", 0, WsFailure::Protocol},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        vxtest::PeerProcess signal;
        ASSERT_TRUE(signal.start("p2p/signal.mjs", {"--mode", c.mode}));
        // Default options with a random key: this server works out the accept value from the key
        // it receives, unlike the scripted replies.
        WsClient client;
        ASSERT_TRUE(client.connect("ws://127.0.0.1:" + std::to_string(signal.port()) + "/")) << client.failureText();
        // A request that follows a message with no reply leaves without waiting for
        // the server's delayed ACK.
        EXPECT_TRUE(client.sendsAtOnce());
        int replies = 0;
        // At most two requests. In the "ok" mode both are answered and the connection stays open;
        // in the others the read that finds the connection ended breaks the loop, and the count of
        // replies shows when that happened.
        for (int i = 0; i < 2 && client.isOpen(); i++) {
            ASSERT_TRUE(client.sendText(get));
            std::string text;
            if (client.read(&text, 30000) != WsClient::Read::Message)
                break;
            auto reply = nlohmann::json::parse(text, nullptr, false);
            EXPECT_EQ(reply.value("message", ""), "No offer found") << text;
            replies++;
        }
        EXPECT_EQ(replies, c.replies);
        EXPECT_EQ(client.failure(), c.failure) << client.failureText();
        EXPECT_EQ(client.isOpen(), c.failure == WsFailure::None);
    }

    vxtest::PeerProcess silent;
    ASSERT_TRUE(silent.start("p2p/signal.mjs", {"--mode", "silent"}));
    // The same stepped clock as in SilentServerFailsAtTheDeadline, so the 5 s bound passes without
    // a real wait. No sample key is needed, as no reply comes to be checked.
    auto clock = std::make_shared<std::atomic<int64_t>>(0);
    WsClient::Options options;
    options.nowMs = [clock] { return clock->fetch_add(250); };
    WsClient client(options);
    EXPECT_FALSE(client.connect("ws://127.0.0.1:" + std::to_string(silent.port()) + "/"));
    EXPECT_EQ(client.failure(), WsFailure::Timeout);
}

// "wss://": the handshake and both directions of frames inside TLS, against a
// one-connection TLS server with a self-signed certificate (pinned on first use).
TEST(WsClient, SecureUrlRunsOverTls)
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and is copied
    // into dir after the call.
    char dirTemplate[] = "/tmp/vx_ws_tls_XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    vxtest::TestCert cert;
    ASSERT_TRUE(vxtest::make_test_cert(dir, "sig", "localhost", "DNS:localhost,IP:127.0.0.1", &cert));
    tls_set_pin_folder(nullptr);

    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(SSL_CTX_use_certificate_file(ctx, cert.cert_path.c_str(), SSL_FILETYPE_PEM), 1);
    ASSERT_EQ(SSL_CTX_use_PrivateKey_file(ctx, cert.key_path.c_str(), SSL_FILETYPE_PEM), 1);
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zeroed, so the port is 0 and the system picks a free one on bind; getsockname below reads
    // back which.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    socklen_t length = sizeof addr;
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length);
    const int port = ntohs(addr.sin_port);

    // Written by the server thread and read by the test after the join, so neither string needs a
    // lock.
    std::string head;
    std::string received;
    std::thread server([&] {
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        // Also the way out when the client failed to connect and the listener is shut down below.
        if (fd < 0)
            return;
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        char buffer[4096];
        if (SSL_accept(ssl) == 1) {
            // The request head may take several reads; it is complete at the blank line.
            while (head.find("\r\n\r\n") == std::string::npos) {
                int n = SSL_read(ssl, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                head.append(buffer, static_cast<size_t>(n));
            }
            // Reply and frame go out in one write, so the client may decrypt both at once and must
            // keep the frame for its first read.
            const std::string reply = upgradeReply() + serverFrame(0x1, "over tls");
            SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
            // Reads until one whole client frame is in, or until the client ends the connection.
            while (clientFrames(received).empty()) {
                int n = SSL_read(ssl, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                received.append(buffer, static_cast<size_t>(n));
            }
        }
        SSL_free(ssl);
        close(fd);
    });

    WsClient client(sampleKeyOptions());
    const bool connected = client.connect("wss://127.0.0.1:" + std::to_string(port) + "/secure");
    std::string message;
    // The results are kept in variables and checked after the join. An ASSERT failing before it
    // would leave the test with the thread still joinable, and destroying such a std::thread ends
    // the whole program.
    WsClient::Read read = WsClient::Read::Closed;
    bool sendsAtOnce = false;
    if (connected) {
        sendsAtOnce = client.sendsAtOnce();
        read = client.read(&message, kReadMs);
        client.sendText("hi");
        // Closing also ends the server's read should nothing have been sent.
        client.close();
    } else {
        // Wakes the server thread out of accept4 when no connection came, so that the join below
        // returns.
        shutdown(listener, SHUT_RDWR);
    }
    // Must come before the listener is closed and the context freed, since the thread uses both.
    server.join();
    close(listener);
    SSL_CTX_free(ctx);
    std::system(("rm -rf " + dir).c_str());

    ASSERT_TRUE(connected) << client.failureText();
    EXPECT_EQ(head.rfind("GET /secure HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_EQ(read, WsClient::Read::Message);
    EXPECT_EQ(message, "over tls");
    EXPECT_TRUE(sendsAtOnce);
    auto frames = clientFrames(received);
    // At least one and not exactly one: the server's last read may also have brought bytes that
    // follow the "hi" frame.
    ASSERT_GE(frames.size(), 1u);
    EXPECT_EQ(frames[0].first, 0x81);
    EXPECT_TRUE(frames[0].masked);
    EXPECT_EQ(frames[0].payload, "hi");
}

} // namespace
