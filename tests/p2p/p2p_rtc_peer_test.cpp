// A remote agent session against the node agent behind the signalling stand-in, on
// loopback: the road from the offer to "Connected" with its heartbeat, the restarts
// with back-off while the agent is gone and the way back, a first connect that
// fails tried again, a refused code, a stop during a silent connect, and the last
// reference going on a session thread.
#include "p2p/session/p2p_rtc_peer.h"
#include "p2p/stream/p2p_stream_table.h"

#include "app/p2p_session_reasons.h"
#include "base/sys_log.h"
#include "p2p/registry/p2p_registry.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <chrono>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kAgent = "AGENT1";
constexpr const char* kCode = "123456";
// Real time allowed for peers to act (a loaded machine is slow); not a measure.
constexpr int kPeerWaitMs = 60000;

std::string urlFor(int port)
{
    return "ws://127.0.0.1:" + std::to_string(port) + "/";
}

// The agent's usual arguments against the stand-in on `signal_port`, then `extra`.
std::vector<std::string> agentArgs(int signal_port, const std::vector<std::string>& extra = {})
{
    std::vector<std::string> args = {"--loopback", "--signal", urlFor(signal_port), "--id", kAgent};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

bool waitUntil(const std::function<bool()>& done, int wait_ms = kPeerWaitMs)
{
    for (int waited = 0; waited < wait_ms; waited += 5) {
        if (done())
            return true;
        usleep(5000);
    }
    return done();
}

// What the session reported, in order.
struct Events {
    std::mutex mutex;
    std::vector<P2PSessionEvent> list;
    void add(const P2PSessionEvent& e)
    {
        std::lock_guard<std::mutex> lock(mutex);
        list.push_back(e);
    }
    std::vector<P2PSessionEvent::Kind> kinds()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<P2PSessionEvent::Kind> out;
        for (const auto& e : list)
            out.push_back(e.kind);
        return out;
    }
    int count(P2PSessionEvent::Kind kind)
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const auto& e : list)
            n += e.kind == kind;
        return n;
    }
    std::vector<P2PSessionEvent> of(P2PSessionEvent::Kind kind)
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<P2PSessionEvent> out;
        for (const auto& e : list)
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }
};

// Moves the session's clock: at about real pace, or fast (50 times).
class ClockDriver {
public:
    explicit ClockDriver(std::shared_ptr<P2PManualClock> clock) : clock_(std::move(clock))
    {
        thread_ = std::thread([this] {
            while (!stop_.load()) {
                clock_->advance(fast_.load() ? 100 : 5);
                usleep(fast_.load() ? 2000 : 5000);
            }
        });
    }
    ~ClockDriver()
    {
        stop_.store(true);
        thread_.join();
    }
    void fast(bool on) { fast_.store(on); }

private:
    std::shared_ptr<P2PManualClock> clock_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> fast_{false};
    std::thread thread_;
};

// Stops the session on every way out of a test: a session left running outlives
// the test's event list and clock, and its threads would write into them.
struct StopAtExit {
    const std::shared_ptr<P2PRtcPeer>& peer;
    ~StopAtExit()
    {
        if (peer)
            peer->stopP2PSession();
    }
};

int countLines(const std::string& text, const std::string& needle)
{
    int n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        n += line.find(needle) != std::string::npos;
    return n;
}

class P2PRtcPeerTest : public testing::Test {
protected:
    void SetUp() override
    {
        log_set_level(LL_TRACE);
        log_init(dir_.file("client.log").c_str());
    }
    void TearDown() override { log_close(); }
    std::string logText() const { return vxtest::read_file(dir_.file("client.log")); }

    P2PSessionConfig config(int signal_port, Events* events, std::shared_ptr<P2PClock> clock, int reply_wait_ms = 2000)
    {
        P2PSessionConfig c;
        c.signalServer = urlFor(signal_port);
        c.ice.loopback_only = true;
        c.clock = std::move(clock);
        c.replyWaitMs = reply_wait_ms;
        c.observer = [events](const P2PSessionEvent& e) { events->add(e); };
        return c;
    }

    // What a session here meets: the signalling stand-in, an agent behind it and a
    // clock moved by a driver.
    struct Site {
        vxtest::PeerProcess signal;
        vxtest::PeerProcess agent;
        std::shared_ptr<P2PManualClock> clock = std::make_shared<P2PManualClock>();
        ClockDriver driver{clock};
    };
    // Starts the stand-in with `signal_args` and the agent with its usual arguments,
    // then `agent_args`.
    static testing::AssertionResult startSite(Site& site, const std::vector<std::string>& signal_args,
                                              const std::vector<std::string>& agent_args = {})
    {
        if (!site.signal.start("p2p/signal.mjs", signal_args))
            return testing::AssertionFailure() << "signal.mjs did not start";
        if (!site.agent.start("p2p/agent.mjs", agentArgs(site.signal.port(), agent_args)))
            return testing::AssertionFailure() << "agent.mjs did not start";
        return testing::AssertionSuccess();
    }
    // The stand-in's arguments where it holds each getOffer until the agent has
    // published its offer (logging requests to `requests`): no run depends on how fast
    // a loaded machine lets the agent make it. Its sessions take kPeerWaitMs as
    // their reply wait: the held getOffer and the agent's verdict come when they come.
    static std::vector<std::string> holdingOffers(const std::string& requests)
    {
        return {"--log", requests, "--mode", "hold-offer:" + std::to_string(kPeerWaitMs)};
    }
    P2PSessionConfig config(const Site& site, Events* events, int reply_wait_ms = 2000)
    {
        return config(site.signal.port(), events, site.clock, reply_wait_ms);
    }

    vxtest::TempDir dir_;
};

TEST_F(P2PRtcPeerTest, TheRoadToConnectedAndBackAfterTheAgentWasGone)
{
    const std::string requests = dir_.file("requests.log");
    Site site;
    ASSERT_TRUE(startSite(site, {"--log", requests}));
    Events events;
    auto peer = std::make_shared<P2PRtcPeer>(kAgent, kCode, config(site, &events));
    StopAtExit stopAtExit{peer};
    EXPECT_EQ(peer->overallSessionState(), P2PSessionIdle);
    peer->startSupervised();

    ASSERT_TRUE(waitUntil([&] { return peer->overallSessionState() == P2PSessionConnected; }))
        << "state " << peer->overallSessionState() << "\n" << logText();
    EXPECT_TRUE(peer->controlChannelOpen());
    // The channel's event is told just after its open flag is set.
    ASSERT_TRUE(waitUntil([&] { return events.count(P2PSessionEvent::ChannelOpen) >= 1; }));
    // In order: signalling, the offer, the answer (with a candidate), the channel.
    std::vector<P2PSessionEvent::Kind> road;
    for (P2PSessionEvent::Kind k : events.kinds()) {
        if (k == P2PSessionEvent::SignalConnected || k == P2PSessionEvent::OfferApplied ||
            k == P2PSessionEvent::AnswerSent || k == P2PSessionEvent::ChannelOpen)
            road.push_back(k);
    }
    const std::vector<P2PSessionEvent::Kind> expected = {P2PSessionEvent::SignalConnected,
        P2PSessionEvent::OfferApplied, P2PSessionEvent::AnswerSent, P2PSessionEvent::ChannelOpen};
    ASSERT_GE(road.size(), expected.size());
    EXPECT_EQ(std::vector<P2PSessionEvent::Kind>(road.begin(), road.begin() + 4), expected);
    ASSERT_FALSE(events.of(P2PSessionEvent::OfferApplied).empty());
    EXPECT_GT(events.of(P2PSessionEvent::OfferApplied)[0].value2, 0); // candidates in the offer
    EXPECT_EQ(peer->seams().counters.answerRequests.load(), 1);
    EXPECT_EQ(countLines(vxtest::read_file(requests), "\"action\":\"answer\""), 1);

    // The heartbeat: a PING every 2 s of the clock, each PONG answered by PONG_OK.
    ASSERT_TRUE(waitUntil([&] { return peer->seams().counters.pongOksSent.load() >= 3; }));
    std::vector<int64_t> pings = peer->seams().pingTimesMs();
    ASSERT_GE(pings.size(), 3u);
    for (size_t i = 1; i < pings.size(); ++i)
        EXPECT_GE(pings[i] - pings[i - 1], 2000) << "ping " << i;
    EXPECT_GE(peer->seams().counters.pingsSent.load(), peer->seams().counters.pongOksSent.load());
    // A round trip is known once a PONG came: the latency shows without waiting for
    // the connection's own figure.
    EXPECT_GT(peer->stats().rttMs(), 0);

    // The agent goes: the session falls back and restarts with a growing back-off.
    site.agent.stop();
    site.driver.fast(true);
    ASSERT_TRUE(waitUntil([&] { return peer->supervisor()->restartBackoffs().size() >= 5; }))
        << "state " << peer->overallSessionState();
    EXPECT_NE(peer->overallSessionState(), P2PSessionConnected);
    std::vector<int> backoffs = peer->supervisor()->restartBackoffs();
    // The connection's fall asks for an immediate restart (0); without it, 1 s.
    EXPECT_TRUE(backoffs[0] == 0 || backoffs[0] == 1000) << backoffs[0];
    EXPECT_EQ(std::vector<int>(backoffs.begin() + 1, backoffs.begin() + 5), (std::vector<int>{2000, 4000, 8000, 15000}));

    // The agent comes back: once a new offer is applied the clock goes at real pace.
    const int offersBefore = events.count(P2PSessionEvent::OfferApplied);
    ASSERT_TRUE(site.agent.start("p2p/agent.mjs", agentArgs(site.signal.port())));
    ASSERT_TRUE(waitUntil([&] { return events.count(P2PSessionEvent::OfferApplied) > offersBefore; }));
    site.driver.fast(false);
    ASSERT_TRUE(waitUntil([&] { return peer->overallSessionState() == P2PSessionConnected; }))
        << "state " << peer->overallSessionState() << "\n" << logText();

    peer->stopP2PSession();
    EXPECT_EQ(peer->overallSessionState(), P2PSessionIdle);
    EXPECT_FALSE(peer->controlChannelOpen());
}

// The offer is looked for right after the server answered the request, without a
// wait, and again 5 ms later; when it is not there yet the rounds keep their pace:
// the first one a pump and a drain after the first look, the next after the growing
// wait and the round's sleep. Only a round's "No offer found" starts that wait and warns.
TEST_F(P2PRtcPeerTest, TheFirstLookForTheOfferGoesRightAfterTheRequest)
{
    struct Case {
        const char* what;
        const char* mode;            // signal.mjs; later looks are held until the agent published
        size_t looks;                // getOffer requests until the offer came
        std::vector<int64_t> gapsMs; // least clock time between successive looks
        int warnings;                // "camera not ready" warnings
    };
    const Case cases[] = {
        {"the server has the offer at the first look", "no-offer-then-hold:0", 1, {}, 0},
        {"none at the first look", "no-offer-then-hold:1", 2, {5}, 0},
        {"none at the two early looks", "no-offer-then-hold:2", 3, {5, 15}, 0},
        {"none at the first round either", "no-offer-then-hold:3", 4, {5, 15, 1000 + 100}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Site site;
        ASSERT_TRUE(startSite(site, {"--mode", c.mode}));
        Events events;
        // A held look is answered when the agent has published, however long it takes.
        auto peer = std::make_shared<P2PRtcPeer>(kAgent, kCode, config(site, &events, kPeerWaitMs));
        StopAtExit stopAtExit{peer};
        peer->start();
        ASSERT_TRUE(waitUntil([&] { return events.count(P2PSessionEvent::OfferApplied) >= 1; })) << logText();
        const std::vector<int64_t> looks = peer->seams().offerLookTimesMs();
        const int warnings = peer->signal().noOfferWarnings();
        // Every request had its reply, so no drain before one waited for a late one.
        const int drainsWaited = peer->signal().drainsWaited();
        peer->stopP2PSession();
        ASSERT_EQ(looks.size(), c.looks);
        for (size_t i = 1; i < looks.size(); ++i)
            EXPECT_GE(looks[i] - looks[i - 1], c.gapsMs[i - 1]) << "look " << i;
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ(drainsWaited, 0);
    }
}

TEST_F(P2PRtcPeerTest, AWrongCodeSendsOneAnswerAndNothingMore)
{
    const std::string requests = dir_.file("requests.log");
    Site site;
    ASSERT_TRUE(startSite(site, {"--log", requests}));
    Events events;
    P2PSessionConfig c = config(site, &events);
    // A trigger that comes right after the refusal, while the stop it queued has not
    // run yet (as the gathering or ICE hooks and the supervisor's deadline may).
    auto holder = std::make_shared<std::weak_ptr<P2PRtcPeer>>();
    std::atomic<int> lateTriggerSent{-1};
    c.observer = [&events, holder, &lateTriggerSent](const P2PSessionEvent& e) {
        events.add(e);
        std::shared_ptr<P2PRtcPeer> peer = holder->lock();
        int untried = -1;
        if (e.kind != P2PSessionEvent::AnswerRefused || !peer || !lateTriggerSent.compare_exchange_strong(untried, -2))
            return; // once: a second refusal would come back here
        const int before = peer->seams().counters.answerRequests.load();
        std::shared_ptr<RtcPeer> pc = peer->getPeerConnection();
        if (pc)
            peer->trySendLocalAnswer(pc, "ICE gathering complete");
        lateTriggerSent.store(peer->seams().counters.answerRequests.load() - before);
    };
    auto peer = std::make_shared<P2PRtcPeer>(kAgent, "000000", c);
    StopAtExit stopAtExit{peer};
    *holder = peer;
    peer->startSupervised();
    ASSERT_TRUE(waitUntil([&] { return peer->overallSessionState() == P2PSessionVerifyCodeError; }))
        << logText();
    ASSERT_TRUE(waitUntil([&] { return events.count(P2PSessionEvent::AnswerRefused) == 1; }));
    EXPECT_EQ(events.of(P2PSessionEvent::AnswerRefused)[0].text, "Invalid verify code");
    ASSERT_TRUE(waitUntil([&] { return lateTriggerSent.load() >= 0; }));
    EXPECT_EQ(lateTriggerSent.load(), 0) << "answers sent by a trigger after the refusal";

    // 20 s of the clock: no restart, no further signalling request.
    const std::string before = vxtest::read_file(requests);
    const int64_t start = site.clock->nowMs();
    site.driver.fast(true);
    ASSERT_TRUE(waitUntil([&] { return site.clock->nowMs() - start >= 20000; }));
    EXPECT_EQ(vxtest::read_file(requests), before);
    EXPECT_EQ(countLines(before, "\"action\":\"answer\""), 1);
    EXPECT_EQ(peer->seams().counters.answerRequests.load(), 1);
    EXPECT_TRUE(peer->supervisor()->restartBackoffs().empty());
    EXPECT_EQ(peer->overallSessionState(), P2PSessionVerifyCodeError);
    // Stopped for good: a start does nothing.
    peer->start();
    EXPECT_EQ(peer->overallSessionState(), P2PSessionVerifyCodeError);
    EXPECT_EQ(vxtest::read_file(requests), before);
}

// An answer the server refuses for another reason than the code, or leaves without
// a reply, is no verdict on the session: a later trigger (here the supervisor's
// deadline) sends the same connection's answer again, and the session connects
// without a restart.
TEST_F(P2PRtcPeerTest, AnAnswerRefusedOrUnansweredIsSentAgainByALaterTrigger)
{
    struct Case {
        const char* what;
        const char* mode;
    };
    const Case cases[] = {
        {"refused: \"Device busy\"", "refuse-answer:1"},
        {"no reply", "drop-answer:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string requests = dir_.file(std::string("requests-") + c.mode + ".log");
        Site site;
        ASSERT_TRUE(startSite(site, {"--log", requests, "--mode", c.mode}));
        Events events;
        auto peer = std::make_shared<P2PRtcPeer>(kAgent, kCode, config(site, &events));
        StopAtExit stopAtExit{peer};
        peer->startSupervised();
        ASSERT_TRUE(waitUntil([&] { return peer->overallSessionState() == P2PSessionConnected; }))
            << "state " << peer->overallSessionState() << ", answer requests " << peer->seams().counters.answerRequests.load() << "\n"
            << logText();
        EXPECT_EQ(peer->seams().counters.answerRequests.load(), 2);
        EXPECT_EQ(events.count(P2PSessionEvent::AnswerSent), 1);
        EXPECT_EQ(events.count(P2PSessionEvent::AnswerRefused), 0);
        EXPECT_TRUE(peer->supervisor()->restartBackoffs().empty());
        const std::string log = vxtest::read_file(requests);
        EXPECT_EQ(countLines(log, "\"action\":\"requestOffer\""), 1);
        EXPECT_EQ(countLines(log, "\"action\":\"answer\""), 2);
        peer->stopP2PSession();
    }
}

TEST_F(P2PRtcPeerTest, RacingTriggersSendOneAnswerPerOffer)
{
    const std::string requests = dir_.file("requests.log");
    // The session gives up on an offer after 6 s of its clock, and nothing restarts
    // it here: the server holds each getOffer.
    Site site;
    ASSERT_TRUE(startSite(site, holdingOffers(requests)));

    constexpr int kRuns = 50;
    constexpr int kRacers = 3;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Events events;
        auto holder = std::make_shared<std::weak_ptr<P2PRtcPeer>>();
        std::mutex racersMutex;
        std::vector<std::thread> racers;
        P2PSessionConfig c = config(site, &events, kPeerWaitMs);
        // When the offer is applied, three threads race the session's own triggers
        // (the set-up, the answer and gathering hooks) with the call the supervisor
        // makes at its deadline.
        c.observer = [&events, holder, &racersMutex, &racers](const P2PSessionEvent& e) {
            events.add(e);
            if (e.kind != P2PSessionEvent::OfferApplied)
                return;
            std::lock_guard<std::mutex> lock(racersMutex);
            for (int i = 0; i < kRacers; ++i) {
                racers.emplace_back([holder] {
                    for (int spin = 0; spin < 20000; ++spin) {
                        std::shared_ptr<P2PRtcPeer> peer = holder->lock();
                        std::shared_ptr<RtcPeer> pc = peer ? peer->getPeerConnection() : nullptr;
                        if (!pc || peer->trySendLocalAnswer(pc, "candidate collection deadline"))
                            return;
                        usleep(100);
                    }
                });
            }
        };
        auto peer = std::make_shared<P2PRtcPeer>(kAgent, kCode, c);
        StopAtExit stopAtExit{peer};
        *holder = peer;
        peer->start();
        const bool answered = waitUntil([&] { return events.count(P2PSessionEvent::AnswerSent) >= 1; });
        {
            // Joined before any check may end the test: a thread left joinable aborts it.
            std::lock_guard<std::mutex> lock(racersMutex);
            for (std::thread& t : racers)
                t.join();
            racers.clear();
        }
        if (!answered) {
            // Told before the stop, which a session in a bad state may not survive.
            ADD_FAILURE() << "no answer came; answer requests: " << peer->seams().counters.answerRequests.load() << "\n" << logText();
            peer->stopP2PSession();
            return;
        }
        peer->stopP2PSession();
        EXPECT_EQ(events.count(P2PSessionEvent::AnswerSent), 1);
        EXPECT_EQ(peer->seams().counters.answerRequests.load(), 1);
        EXPECT_EQ(countLines(vxtest::read_file(requests), "\"action\":\"answer\""), run + 1);
    }
}

// A restart that comes while an answer is on its way (a hook's send, the restart on
// the supervisor): the replaced connection's answer must not go out once the new
// offer was requested, where the agent would take it for the new offer's and refuse
// the new connection's own.
TEST_F(P2PRtcPeerTest, AReplacedConnectionsAnswerDoesNotFollowTheNewOffer)
{
    const std::string requests = dir_.file("requests.log");
    Site site;
    ASSERT_TRUE(startSite(site, holdingOffers(requests)));
    Events events;
    auto peer = std::make_shared<P2PRtcPeer>(kAgent, kCode, config(site, &events, kPeerWaitMs));
    StopAtExit stopAtExit{peer};

    const auto ufragOf = [](const std::string& sdp) {
        const size_t at = sdp.find("a=ice-ufrag:");
        return at == std::string::npos ? std::string() : sdp.substr(at + 12, sdp.find_first_of("\r\n", at) - at - 12);
    };
    std::mutex firstMutex;
    std::shared_ptr<RtcPeer> first;
    std::string firstUfrag;
    std::atomic<bool> restarted{false};
    std::atomic<bool> firstDone{false};
    std::weak_ptr<P2PRtcPeer> weak = peer;
    // The first connection's answer, about to leave, is held while the session
    // restarts (on that thread, as a stop may) until the new offer was applied.
    peer->seams().answerStep = [&, weak](const std::shared_ptr<RtcPeer>& pc, const char* step) {
        {
            std::lock_guard<std::mutex> lock(firstMutex);
            if (!first) {
                first = pc;
                firstUfrag = ufragOf(pc->localDescription());
            } else if (first != pc) {
                return;
            }
        }
        if (std::string(step) == "answer done") {
            firstDone.store(true);
            return;
        }
        std::shared_ptr<P2PRtcPeer> self = weak.lock();
        if (!self)
            return;
        self->stop();
        self->start();
        restarted.store(waitUntil([&] { return events.count(P2PSessionEvent::OfferApplied) >= 2; }));
    };
    peer->start();
    ASSERT_TRUE(waitUntil([&] { return firstDone.load(); })) << logText();
    EXPECT_TRUE(restarted.load()) << logText();
    std::shared_ptr<RtcPeer> second = peer->getPeerConnection();
    ASSERT_NE(second, nullptr);
    {
        std::lock_guard<std::mutex> lock(firstMutex);
        ASSERT_NE(second, first);
        ASSERT_FALSE(firstUfrag.empty());
    }
    // The new connection's answer is the one the agent takes.
    EXPECT_TRUE(waitUntil([&] { return peer->trySendLocalAnswer(second, "candidate collection deadline"); }))
        << logText();
    const std::string secondUfrag = ufragOf(second->localDescription());
    peer->stopP2PSession();
    const std::string log = vxtest::read_file(requests);
    EXPECT_EQ(countLines(log, "\"action\":\"requestOffer\""), 2) << log;
    EXPECT_EQ(countLines(log, "\"ice_ufrag\":\"" + firstUfrag + "\""), 0) << "the replaced connection's answer went out\n"
                                                                         << log;
    EXPECT_EQ(countLines(log, "\"ice_ufrag\":\"" + secondUfrag + "\""), 1) << log;
}

TEST_F(P2PRtcPeerTest, ChannelsAndHeartbeatRepliesTheAgentMaySend)
{
    struct Case {
        const char* name;
        std::vector<std::string> agent_args;
        std::function<void(P2PRtcPeer& peer)> check;
    };
    const Case cases[] = {
        {"a stream channel nobody asked for is closed; other labels are left alone",
         {"--extra-channels", "rtspch0123abcd,RTSPCH1,onvifchX,mystery"},
         [](P2PRtcPeer& peer) {
             ASSERT_TRUE(waitUntil([&] { return peer.streams().counters().refusedChannels.load() + peer.seams().counters.unknownChannels.load() == 4; }));
             EXPECT_EQ(peer.streams().counters().refusedChannels.load(), 1);
             EXPECT_EQ(peer.seams().counters.unknownChannels.load(), 3);
             ASSERT_NE(peer.getOnvifChannel(), nullptr);
             EXPECT_EQ(peer.getOnvifChannel()->label(), "onvifch");
             EXPECT_EQ(peer.overallSessionState(), P2PSessionConnected);
         }},
        {"\"PONG\" in small letters is not answered", {"--pong", "pong"},
         [](P2PRtcPeer& peer) {
             ASSERT_TRUE(waitUntil([&] { return peer.seams().counters.pingsSent.load() >= 3; }));
             EXPECT_EQ(peer.seams().counters.pongOksSent.load(), 0);
         }},
        {"\"PONG\" with a space after it is not answered", {"--pong", "PONG "},
         [](P2PRtcPeer& peer) {
             ASSERT_TRUE(waitUntil([&] { return peer.seams().counters.pingsSent.load() >= 3; }));
             EXPECT_EQ(peer.seams().counters.pongOksSent.load(), 0);
         }},
        {"\"PONG\" is answered", {},
         [](P2PRtcPeer& peer) {
             ASSERT_TRUE(waitUntil([&] { return peer.seams().counters.pongOksSent.load() >= 2; }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Site site;
        ASSERT_TRUE(startSite(site, {}, c.agent_args));
        Events events;
        auto peer = std::make_shared<P2PRtcPeer>(kAgent, kCode, config(site, &events));
        StopAtExit stopAtExit{peer};
        peer->start();
        ASSERT_TRUE(waitUntil([&] { return peer->overallSessionState() == P2PSessionConnected; })) << logText();
        site.driver.fast(true); // heartbeats come quickly now
        c.check(*peer);
        peer->stopP2PSession();
    }
}

TEST_F(P2PRtcPeerTest, AStopCutsTheConnectToASilentServer)
{
    vxtest::PeerProcess silent;
    ASSERT_TRUE(silent.start("p2p/signal.mjs", {"--mode", "silent"}));
    Events events;
    auto peer = std::make_shared<P2PRtcPeer>(kAgent, kCode, config(silent.port(), &events, nullptr));
    StopAtExit stopAtExit{peer};
    peer->start();
    ASSERT_TRUE(waitUntil([&] { return peer->signal().isConnecting(); }));
    peer->stopP2PSession();
    // Cut by the stop, not ended by the 5 s bound.
    EXPECT_EQ(peer->signal().lastFailure(), vxp2p::WsFailure::Stopped);
    EXPECT_FALSE(peer->signal().isConnecting());
    EXPECT_EQ(peer->overallSessionState(), P2PSessionIdle);
    EXPECT_EQ(events.count(P2PSessionEvent::SignalFailed), 1);
}

TEST_F(P2PRtcPeerTest, WithoutASignallingServerTheSessionStaysIdleAndSaysSoOnce)
{
    Events events;
    P2PSessionConfig c;
    c.observer = [&events](const P2PSessionEvent& e) { events.add(e); };
    auto peer = std::make_shared<P2PRtcPeer>(kAgent, kCode, c);
    StopAtExit stopAtExit{peer};
    peer->start();
    peer->start();
    EXPECT_EQ(peer->overallSessionState(), P2PSessionIdle);
    EXPECT_EQ(events.count(P2PSessionEvent::NoServer), 1);
    EXPECT_EQ(countLines(logText(), "no signalling server is configured"), 1);
}

TEST_F(P2PRtcPeerTest, TheLastReferenceMayGoOnTheSupervisorThread)
{
    Events events;
    P2PSessionConfig c;
    auto peer = std::make_shared<P2PRtcPeer>(kAgent, kCode, c);
    StopAtExit stopAtExit{peer};
    peer->startSupervised();
    std::weak_ptr<P2PRtcPeer> weak = peer;
    std::atomic<bool> ranOnSupervisor{false};
    // A task holds the last reference: it goes when the task is done, on that thread.
    peer->supervisor()->enqueueTask([peer, &ranOnSupervisor]() mutable {
        ranOnSupervisor.store(peer->supervisor()->isCurrentThread());
        peer->stopP2PSessionInternal(true);
    });
    peer.reset();
    ASSERT_TRUE(waitUntil([&] { return weak.expired(); }));
    EXPECT_TRUE(ranOnSupervisor.load());
}

// A first connect that fails (no server yet, no offer yet) is
// tried again on the supervisor's back-off, and the session comes up once the
// agent answers: the first restart's back-off is the first step (1 s).
TEST_F(P2PRtcPeerTest, AFirstFailedConnectIsTriedAgainOnTheBackOff)
{
    struct Case {
        const char* what;
        std::vector<std::string> mode; // signal.mjs options; empty: no server at first
    };
    const Case cases[] = {
        {"no server yet", {}},
        {"no offer for the first requests", {"--mode", "no-offer:5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Site site;
        ASSERT_TRUE(site.signal.start("p2p/signal.mjs", c.mode));
        const int port = site.signal.port();
        if (c.mode.empty())
            site.signal.stop();
        Events events;
        auto peer = std::make_shared<P2PRtcPeer>(kAgent, kCode, config(port, &events, site.clock));
        StopAtExit stopAtExit{peer};
        peer->startSupervised();
        if (c.mode.empty()) {
            ASSERT_TRUE(waitUntil([&] { return events.count(P2PSessionEvent::SignalFailed) >= 1; }));
            ASSERT_TRUE(site.signal.start("p2p/signal.mjs", {"--port", std::to_string(port)}));
        }
        ASSERT_TRUE(site.agent.start("p2p/agent.mjs", agentArgs(port)));
        ASSERT_TRUE(waitUntil([&] { return peer->overallSessionState() == P2PSessionConnected; }))
            << "state " << peer->overallSessionState() << "\n" << logText();
        const std::vector<int> backoffs = peer->supervisor()->restartBackoffs();
        ASSERT_FALSE(backoffs.empty()) << "connected without a restart: the first connect did not fail";
        EXPECT_EQ(backoffs[0], 1000);
        peer->stopP2PSession();
    }
}

// An agent that closes "onvifch" a second after it opened, keeping ICE and DTLS
// up: each loss is healed by a restart, the back-off keeps growing across the
// connections in between (1, 2, 4 s), and from the second loss the session says why.
TEST_F(P2PRtcPeerTest, AControlChannelClosedUnderALiveConnectionIsHealedWithTheBackOff)
{
    Site site;
    ASSERT_TRUE(startSite(site, {}, {"--close-control-after", "1"}));
    Events events;
    auto peer = std::make_shared<P2PRtcPeer>(kAgent, kCode, config(site, &events));
    StopAtExit stopAtExit{peer};
    peer->startSupervised();

    ASSERT_TRUE(waitUntil([&] { return events.count(P2PSessionEvent::ChannelClosed) >= 1; })) << logText();
    EXPECT_EQ(peer->sessionReason(), P2PSessionReasonNone); // once is no pattern yet
    ASSERT_TRUE(waitUntil([&] { return events.count(P2PSessionEvent::ChannelOpen) >= 2; })) << logText();
    ASSERT_TRUE(waitUntil([&] { return events.count(P2PSessionEvent::ChannelClosed) >= 3; })) << logText();
    ASSERT_TRUE(waitUntil([&] { return peer->supervisor()->restartBackoffs().size() >= 3; })) << logText();
    const std::vector<int> backoffs = peer->supervisor()->restartBackoffs();
    EXPECT_EQ(std::vector<int>(backoffs.begin(), backoffs.begin() + 3), (std::vector<int>{1000, 2000, 4000}));
    EXPECT_EQ(peer->sessionReason(), P2PSessionReasonChannelClosedByAgent);
    EXPECT_GE(countLines(logText(), "onvifch lost -> restart"), 3);
    // Each reopened channel brings the session back to "Connected".
    ASSERT_TRUE(waitUntil([&] { return events.count(P2PSessionEvent::ChannelOpen) >= 4; })) << logText();
    EXPECT_TRUE(waitUntil([&] { return peer->overallSessionState() == P2PSessionConnected; }));
}

// A device list over what the library takes in never arrives, and the channel is
// closed or silent after it: a loss, healed like any other, and the second time the
// session says the list is too large and the log names the limit.
TEST_F(P2PRtcPeerTest, AChannelLostToAnOversizedDeviceListIsHealedAndNamed)
{
    Site site;
    ASSERT_TRUE(startSite(site, {}, {"--devlist-mode", "bytes:6000000", "--answer-max-message-size", "67108864"}));
    Events events;
    P2PSessionConfig c = config(site, &events);
    c.supervisor.channelSilenceMs = 3000;
    auto peer = std::make_shared<P2PRtcPeer>(kAgent, kCode, c);
    StopAtExit stopAtExit{peer};
    peer->startSupervised();

    // The library closes the channel or leaves it silent: either is the loss.
    ASSERT_TRUE(waitUntil([&] { return peer->sessionReason() == P2PSessionReasonDeviceListTooLarge; })) << logText();
    // The agent's row reads the same reason through the session's state report.
    EXPECT_TRUE(waitUntil([&] { return peer->stateReason() == kP2PReasonDeviceListTooLarge; })) << peer->stateReason();
    EXPECT_GE(events.count(P2PSessionEvent::ChannelClosed) + events.count(P2PSessionEvent::ChannelSilent), 2);
    for (const P2PSessionEvent& silent : events.of(P2PSessionEvent::ChannelSilent))
        EXPECT_GE(silent.value, 3000);
    EXPECT_EQ(peer->deviceList().counters().taken.load(), 0);
    // Healed each time: the channel opens again.
    ASSERT_TRUE(waitUntil([&] { return events.count(P2PSessionEvent::ChannelOpen) >= 3; })) << logText();
    EXPECT_EQ(countLines(logText(), "about " + std::to_string(kRtcLargestIncomingMessage) + " bytes"), 1) << logText();
}

// A device list that arrives while the session stops never puts the agent's
// cameras back: the control channel goes before the agent leaves the registry, and
// a list handed over meanwhile finds the session stopped.
TEST_F(P2PRtcPeerTest, ADeviceListDuringTheStopLeavesNoCameraBehind)
{
    p2p_registry_reset_for_tests();
    const std::string devices = dir_.file("devices.json");
    std::ofstream(devices) << R"([{"uuid":"cam-stop","name":"Yard","xaddr":"http://127.0.0.1:1/onvif/device_service"}])";
    Site site;
    ASSERT_TRUE(startSite(site, {}, {"--devices", devices}));
    Events events;
    auto peer = std::make_shared<P2PRtcPeer>(kAgent, kCode, config(site.signal.port(), &events, nullptr));
    StopAtExit stopAtExit{peer};
    peer->start();
    ASSERT_TRUE(waitUntil([&] { return p2p_registry_peer_for_uuid("cam-stop") == peer; })) << logText();
    const std::shared_ptr<RtcChannel> control = peer->getOnvifChannel();
    ASSERT_TRUE(control);

    // At each step of the stop, while the channel still carries it, the agent's
    // next list is asked for and waited for.
    std::vector<std::string> delivered;
    peer->seams().stopStep = [&](const char* step) {
        const int before = peer->deviceList().counters().taken.load() + peer->deviceList().counters().refused.load();
        if (!control->isOpen() || !rtcSent(control->sendText(R"({"type":"getDevList"})")))
            return;
        if (waitUntil([&] { return peer->deviceList().counters().taken.load() + peer->deviceList().counters().refused.load() > before; }))
            delivered.push_back(step);
    };
    peer->stopP2PSession();
    peer->seams().stopStep = nullptr;
    EXPECT_FALSE(delivered.empty()) << "no list came during the stop";
    EXPECT_FALSE(p2p_registry_peer_for_uuid("cam-stop")) << "lists delivered during the stop: " << delivered.size();
    p2p_device_info record;
    EXPECT_FALSE(p2p_get_first_device(record)) << record.uuid;
}

} // namespace
