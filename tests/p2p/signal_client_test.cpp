// The signalling client against the signalling stand-in (and the agent behind it):
// the reply rules, the offer polling and its growing wait, a dead socket, a silent
// server, and what reaches the log.
#include "p2p/signal/signal_client.h"

#include "base/sys_log.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kAgent = "AGENT1";
// Real time allowed for the stand-ins to connect and reply (a loaded machine is
// slow); not a measure. The bounds themselves are tested with a silent server.
constexpr int kPeerWaitMs = 60000;

std::string urlFor(int port)
{
    return "ws://127.0.0.1:" + std::to_string(port) + "/";
}

// The log goes to a file of the test's own, so lines can be looked for.
class SignalClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        log_set_level(LL_TRACE);
        log_init(logPath().c_str());
    }
    void TearDown() override { log_close(); }
    std::string logPath() const { return dir_.file("client.log"); }
    std::string logText() const { return vxtest::read_file(logPath()); }

    vxtest::TempDir dir_;
};

// Client options whose back-off waits are only recorded.
struct RecordedWaits {
    std::mutex mutex;
    std::vector<int> waits;
    P2PSignalClient::Options options(int reply_wait_ms = kPeerWaitMs)
    {
        P2PSignalClient::Options o;
        o.replyWaitMs = reply_wait_ms;
        o.connectTimeoutMs = kPeerWaitMs;
        o.backoffSleep = [this](int ms) {
            std::lock_guard<std::mutex> lock(mutex);
            waits.push_back(ms);
        };
        return o;
    }
    std::vector<int> taken()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return waits;
    }
};

// The agent announces itself a moment after it printed its port: ask until it is there.
bool requestOfferUntilOnline(P2PSignalClient& client)
{
    for (int round = 0; round < 300; ++round) {
        if (client.requestOffer(kAgent))
            return true;
        usleep(20000);
    }
    return false;
}

// The recorded back-off does not sleep and a request right after a reply waits for
// nothing: the rounds are paced here, so a slow agent gets the peers' whole wait.
std::string pollOffer(P2PSignalClient& client)
{
    for (int waited = 0; waited < kPeerWaitMs; waited += 10) {
        std::string offer = client.getOffer(kAgent);
        if (!offer.empty())
            return offer;
        usleep(10000);
    }
    return {};
}

struct EdgeCase {
    const char* name;
    const char* mode;
    bool with_agent;
    std::function<void(P2PSignalClient& client, RecordedWaits& waits, int port)> check;
};

TEST_F(SignalClientTest, SignallingEdges)
{
    const EdgeCase cases[] = {
        {"an event object before the status is skipped", "event-first", true,
         [](P2PSignalClient& client, RecordedWaits&, int) {
             ASSERT_TRUE(requestOfferUntilOnline(client));
             nlohmann::json offer = nlohmann::json::parse(pollOffer(client), nullptr, false);
             ASSERT_TRUE(offer.is_object());
             EXPECT_EQ(offer.value("type", ""), "offer");
             EXPECT_NE(offer.value("sdp", "").find("a=fingerprint:"), std::string::npos);
             // Every reply came: no drain before a request waited for a late one.
             EXPECT_EQ(client.drainsWaited(), 0);
         }},
        {"a late reply is drained, not taken by the next request", "late:400", true,
         [](P2PSignalClient& client, RecordedWaits&, int port) {
             // A patient client (it waits for every late reply): it tells when the
             // agent is there, and when the server has sent a late reply.
             P2PSignalClient::Options patience;
             patience.replyWaitMs = kPeerWaitMs;
             patience.connectTimeoutMs = kPeerWaitMs;
             P2PSignalClient patient(kAgent, patience);
             patient.setServerUrl(urlFor(port));
             patient.setStopping(false);
             ASSERT_TRUE(patient.reconnect());
             ASSERT_TRUE(requestOfferUntilOnline(patient));
             // The "ok" for the agent comes after this request gave up...
             EXPECT_FALSE(client.requestOffer(kAgent));
             // ...and is on the socket once the patient has the reply to a later
             // request, as the server sends its late replies in order. No sleep: a
             // loaded machine may hold the server's timer for seconds.
             EXPECT_NE(patient.sendAnswer("NOBODY", "v=0\r\n", "000000").find("Device not online"), std::string::npos);
             EXPECT_EQ(client.longestDrain(), 0);
             // Nobody is online under this id: the server says so (late); the stale
             // "ok" is dropped by the request's drain and must not pass for its reply.
             EXPECT_FALSE(client.requestOffer("NOBODY"));
             EXPECT_EQ(client.longestDrain(), 1);
             // Only the drain after the request that gave up waited for its reply.
             EXPECT_EQ(client.drainsWaited(), 1);
         }},
        {"a look right after the request finds no offer: no wait, no warning", "no-offer:1", true,
         [](P2PSignalClient& client, RecordedWaits& waits, int) {
             ASSERT_TRUE(requestOfferUntilOnline(client));
             EXPECT_EQ(client.getOfferNow(kAgent), "");
             EXPECT_TRUE(waits.taken().empty());
             EXPECT_EQ(client.noOfferWarnings(), 0);
             EXPECT_EQ(client.noOfferBackoffMs(), 1000);
             // Once the agent has published, the look takes the offer.
             const std::string polled = pollOffer(client);
             ASSERT_FALSE(polled.empty());
             EXPECT_EQ(client.getOfferNow(kAgent), polled);
         }},
        {"five \"No offer found\" wait 1..5 s and warn once; an offer resets both", "no-offer:5", true,
         [](P2PSignalClient& client, RecordedWaits& waits, int) {
             ASSERT_TRUE(requestOfferUntilOnline(client));
             for (int i = 0; i < 5; ++i)
                 EXPECT_EQ(client.getOffer(kAgent), "");
             EXPECT_EQ(waits.taken(), (std::vector<int>{1000, 2000, 3000, 4000, 5000}));
             EXPECT_EQ(client.noOfferWarnings(), 1);
             ASSERT_FALSE(pollOffer(client).empty());
             EXPECT_EQ(client.noOfferBackoffMs(), 1000);
             // A fresh request drops the published offer: waiting starts again at 1 s.
             ASSERT_TRUE(client.requestOffer(kAgent));
             const size_t before = waits.taken().size();
             std::string offer = client.getOffer(kAgent);
             if (offer.empty()) {
                 ASSERT_GT(waits.taken().size(), before);
                 EXPECT_EQ(waits.taken()[before], 1000);
                 EXPECT_EQ(client.noOfferWarnings(), 2);
             }
         }},
        {"a status that is not the string \"ok\" is no success", "odd-status", true,
         [](P2PSignalClient& client, RecordedWaits&, int) {
             // The reply reads {"message":"ok","status":1}: "ok" is in its text.
             for (int i = 0; i < 20; ++i)
                 EXPECT_FALSE(client.requestOffer(kAgent));
             EXPECT_EQ(client.getOffer(kAgent), "");
         }},
        {"a socket the server closed is not connected, and requests return at once", "close-after:1", false,
         [](P2PSignalClient& client, RecordedWaits&, int) {
             // "listen" was the first request; the server closes on the second.
             EXPECT_FALSE(client.requestOffer(kAgent));
             const int awaited = client.repliesAwaited();
             EXPECT_EQ(client.getOffer(kAgent), "");
             EXPECT_FALSE(client.requestOffer(kAgent));
             EXPECT_FALSE(client.isConnected());
             EXPECT_FALSE(client.isOpen());
             EXPECT_EQ(client.repliesAwaited(), awaited);
             // A reconnect opens a new socket.
             EXPECT_TRUE(client.reconnect()) << vxp2p::wsFailureName(client.lastFailure());
             EXPECT_TRUE(client.isConnected());
         }},
        {"a frame over 1 MiB closes the socket instead of growing", "huge-frame", true,
         [](P2PSignalClient& client, RecordedWaits&, int) {
             EXPECT_FALSE(client.requestOffer(kAgent));
             EXPECT_FALSE(client.isConnected());
             EXPECT_FALSE(client.isOpen());
             EXPECT_EQ(client.getOffer(kAgent), "");
         }},
        {"a server that never stops pushing cannot hold a request in its drain", "flood", false,
         [](P2PSignalClient& client, RecordedWaits&, int) {
             // Nobody is online under the id: the reply, among the noise, says so.
             EXPECT_FALSE(client.requestOffer(kAgent));
             EXPECT_EQ(client.getOffer(kAgent), "");
             EXPECT_GE(client.repliesAwaited(), 2);
             EXPECT_TRUE(client.isConnected());
             // A drain takes only what already came: pumps go on until noise was
             // there, by then more than the bound of it.
             for (int waited = 0; client.longestDrain() == 0 && waited < kPeerWaitMs; waited += 10) {
                 client.pump();
                 usleep(10000);
             }
             // The noise was dropped, but never more than the bound at once.
             EXPECT_GT(client.longestDrain(), 0);
             EXPECT_LE(client.longestDrain(), 256);
         }},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        vxtest::PeerProcess signal;
        ASSERT_TRUE(signal.start("p2p/signal.mjs", {"--mode", c.mode}));
        vxtest::PeerProcess agent;
        if (c.with_agent) {
            ASSERT_TRUE(agent.start("p2p/agent.mjs", {"--loopback", "--signal", urlFor(signal.port()), "--id", kAgent}));
        }
        RecordedWaits waits;
        P2PSignalClient client(kAgent, waits.options(std::string(c.mode).rfind("late", 0) == 0 ? 150 : kPeerWaitMs));
        client.setServerUrl(urlFor(signal.port()));
        client.setStopping(false);
        ASSERT_TRUE(client.reconnect()) << vxp2p::wsFailureName(client.lastFailure());
        c.check(client, waits, signal.port());
    }
}

TEST_F(SignalClientTest, TheAnswerCarriesTheCodeButNeverReachesTheLog)
{
    vxtest::TempDir dir;
    const std::string requests = dir.file("requests.log");
    vxtest::PeerProcess signal;
    ASSERT_TRUE(signal.start("p2p/signal.mjs", {"--codes", "AGENT1=right-code", "--log", requests}));
    P2PSignalClient client(kAgent);
    client.setServerUrl(urlFor(signal.port()));
    client.setStopping(false);
    ASSERT_TRUE(client.reconnect());
    std::string reply = client.sendAnswer(kAgent, "v=0\r\na=unique-sdp-marker\r\n", "wrong-code-7731");
    nlohmann::json r = nlohmann::json::parse(reply, nullptr, false);
    ASSERT_TRUE(r.is_object()) << reply;
    EXPECT_EQ(r.value("status", ""), "error");
    EXPECT_EQ(r.value("message", ""), "Invalid verify code");
    // The server saw a v_code with the answer...
    std::string seen = vxtest::read_file(requests);
    EXPECT_NE(seen.find("\"action\":\"answer\",\"id\":\"AGENT1\",\"v_code\":true"), std::string::npos) << seen;
    // ...and the log holds neither the code nor the answer's text.
    std::string log = logText();
    EXPECT_NE(log.find("WS reconnected"), std::string::npos);
    EXPECT_EQ(log.find("wrong-code-7731"), std::string::npos);
    EXPECT_EQ(log.find("unique-sdp-marker"), std::string::npos);
    // A loopback server over ws:// is no warning.
    EXPECT_EQ(log.find("unencrypted"), std::string::npos);
}

TEST_F(SignalClientTest, PlainTextToAnotherHostWarnsOncePerSession)
{
    // 0.0.0.0 is no loopback name; port 1 refuses at once and nothing leaves the machine.
    P2PSignalClient client(kAgent);
    client.setServerUrl("ws://0.0.0.0:1/");
    client.setStopping(false);
    EXPECT_FALSE(client.reconnect());
    EXPECT_FALSE(client.reconnect());
    std::string log = logText();
    const std::string warning = "signalling over ws:// sends the verification code unencrypted";
    size_t first = log.find(warning);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(warning, first + 1), std::string::npos);
    EXPECT_NE(log.find("WS reconnect FAIL !"), std::string::npos);

    // A new session warns again; wss:// never does.
    P2PSignalClient next(kAgent);
    next.setServerUrl("ws://0.0.0.0:1/");
    next.setStopping(false);
    EXPECT_FALSE(next.reconnect());
    P2PSignalClient secure(kAgent);
    secure.setServerUrl("wss://0.0.0.0:1/");
    secure.setStopping(false);
    EXPECT_FALSE(secure.reconnect());
    log = logText();
    first = log.find(warning);
    size_t second = log.find(warning, first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(log.find(warning, second + 1), std::string::npos);
}

TEST_F(SignalClientTest, ASilentServerFailsByTheBoundAndAStopCutsItAtOnce)
{
    vxtest::PeerProcess silent;
    ASSERT_TRUE(silent.start("p2p/signal.mjs", {"--mode", "silent"}));

    // By the bound: the connect gives up by itself.
    P2PSignalClient::Options bounded;
    bounded.connectTimeoutMs = 300;
    P2PSignalClient client(kAgent, bounded);
    client.setServerUrl(urlFor(silent.port()));
    client.setStopping(false);
    EXPECT_FALSE(client.reconnect());
    EXPECT_EQ(client.lastFailure(), vxp2p::WsFailure::Timeout);
    EXPECT_FALSE(client.isConnecting());
    EXPECT_NE(logText().find("WS reconnect FAIL !"), std::string::npos);

    // By a stop: the default 5 s bound is cut short, which the failure tells apart.
    P2PSignalClient stopped(kAgent);
    stopped.setServerUrl(urlFor(silent.port()));
    stopped.setStopping(false);
    auto connect = std::async(std::launch::async, [&] { return stopped.reconnect(); });
    while (!stopped.isConnecting())
        usleep(1000);
    usleep(50 * 1000);
    stopped.setStopping(true);
    EXPECT_FALSE(connect.get());
    EXPECT_EQ(stopped.lastFailure(), vxp2p::WsFailure::Stopped);
    EXPECT_FALSE(stopped.isConnected());
}

} // namespace
