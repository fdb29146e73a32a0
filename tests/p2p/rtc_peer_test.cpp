// The WebRTC facade answering the node agent's offer, handed over directly on
// loopback: the control channel opens, PING gets PONG, statistics come, sends do not
// wait for the library's thread and keep their order, a close during a send ends
// clean, received messages stay within their bound while the event thread is held,
// hostile offers are refused with a clear error, and connections whose handshake
// failed give their memory back.
#include "p2p/rtc/rtc_event_queue.h"
#include "p2p/rtc/rtc_peer.h"
#include "p2p/rtc/rtc_runtime.h"

#include "base/sys_log.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator statistics (GCC ships no header for them).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Failure bound for things that happen within milliseconds on loopback; generous so a
// loaded machine does not fail, and left as soon as the awaited thing comes.
constexpr int kWaitMs = 30000;

class RtcEnvironment : public ::testing::Environment {
public:
    void TearDown() override { RtcRuntime::shutdown(); }
};
[[maybe_unused]] const auto* const g_rtc_environment =
    ::testing::AddGlobalTestEnvironment(new RtcEnvironment);

RtcPeerConfig loopbackConfig()
{
    RtcPeerConfig config;
    config.loopback_only = true;
    return config;
}

// The agent's hand-over link: one JSON object a line each way.
class AgentLink {
public:
    ~AgentLink()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool connectTo(int port)
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    bool sendJson(const nlohmann::json& j)
    {
        std::string line = j.dump() + "\n";
        return ::send(fd_, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
    }
    // The next line as JSON; null when none came within the bound.
    nlohmann::json next(int wait_ms = kWaitMs)
    {
        for (;;) {
            size_t at = pending_.find('\n');
            if (at != std::string::npos) {
                std::string line = pending_.substr(0, at);
                pending_.erase(0, at + 1);
                return nlohmann::json::parse(line, nullptr, false);
            }
            pollfd pfd{fd_, POLLIN, 0};
            if (poll(&pfd, 1, wait_ms) <= 0)
                return nullptr;
            char buffer[65536];
            ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return nullptr;
            pending_.append(buffer, static_cast<size_t>(n));
        }
    }
    // The agent's offer, passing over events (its state may come first); empty when none.
    std::string offer()
    {
        for (;;) {
            nlohmann::json j = next();
            if (j.is_null())
                return {};
            if (j.value("type", "") == "offer")
                return j.value("sdp", "");
            if (j.value("type", "") == "event")
                events.push_back(j.value("event", ""));
        }
    }
    // The next reply (a "status" line), passing over events; events seen are kept.
    nlohmann::json nextStatus()
    {
        for (;;) {
            nlohmann::json j = next();
            if (j.is_null() || j.contains("status"))
                return j;
            if (j.value("type", "") == "event")
                events.push_back(j.value("event", ""));
        }
    }
    // Waits for an event by name.
    bool waitEvent(const std::string& name)
    {
        for (const auto& e : events)
            if (e == name)
                return true;
        for (;;) {
            nlohmann::json j = next();
            if (j.is_null())
                return false;
            if (j.value("type", "") == "event") {
                events.push_back(j.value("event", ""));
                if (events.back() == name)
                    return true;
            }
        }
    }
    std::vector<std::string> events;

private:
    int fd_ = -1;
    std::string pending_;
};

// What the peer told, recorded on its event thread.
struct Recorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<RtcPeerState> states;
    std::vector<RtcGatheringState> gathering;
    int answers = 0;
    bool answer_ok = false;
    std::string answer_error;
    std::shared_ptr<RtcChannel> channel;
    bool channel_open = false;
    bool channel_closed = false;
    std::deque<std::string> messages;
    // Callbacks that ran on another thread than the one the peer was given.
    int off_thread_calls = 0;
    RtcEventQueue* queue = nullptr;

    template <class Pred>
    bool waitFor(Pred pred, int wait_ms = kWaitMs)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(wait_ms), [&] { return pred(); });
    }
    void noteThread()
    {
        if (queue && !queue->isCurrent())
            ++off_thread_calls;
    }

    RtcPeerCallbacks callbacks()
    {
        RtcPeerCallbacks cb;
        cb.on_state = [this](RtcPeerState s) {
            std::lock_guard<std::mutex> lock(mutex);
            noteThread();
            states.push_back(s);
            changed.notify_all();
        };
        cb.on_gathering = [this](RtcGatheringState s) {
            std::lock_guard<std::mutex> lock(mutex);
            noteThread();
            gathering.push_back(s);
            changed.notify_all();
        };
        cb.on_answer = [this](bool ok, const std::string& error) {
            std::lock_guard<std::mutex> lock(mutex);
            noteThread();
            ++answers;
            answer_ok = ok;
            answer_error = error;
            changed.notify_all();
        };
        cb.on_data_channel = [this](std::shared_ptr<RtcChannel> ch) {
            RtcChannel::Callbacks ccb;
            ccb.on_open = [this] {
                std::lock_guard<std::mutex> lock(mutex);
                noteThread();
                channel_open = true;
                changed.notify_all();
            };
            ccb.on_closed = [this] {
                std::lock_guard<std::mutex> lock(mutex);
                noteThread();
                channel_closed = true;
                changed.notify_all();
            };
            ccb.on_message = [this](const std::string& data, bool) {
                std::lock_guard<std::mutex> lock(mutex);
                noteThread();
                messages.push_back(data);
                changed.notify_all();
            };
            ch->setCallbacks(std::move(ccb));
            std::lock_guard<std::mutex> lock(mutex);
            noteThread();
            channel_open = ch->isOpen();
            channel = std::move(ch);
            changed.notify_all();
        };
        return cb;
    }
};

// Holds the library's signalling and network thread from start() until release()
// (or the end of the scope).
class LibraryThreadHold {
public:
    ~LibraryThreadHold() { release(); }
    bool start()
    {
        std::promise<void> holding;
        std::future<void> held = holding.get_future();
        if (!RtcRuntime::postToLibraryThreadForTest(
                [holding = std::make_shared<std::promise<void>>(std::move(holding)), released = released_] {
                    holding->set_value();
                    released.wait();
                }))
            return false;
        held.wait();
        return true;
    }
    void release()
    {
        if (!released_set_)
            release_.set_value();
        released_set_ = true;
    }

private:
    std::promise<void> release_;
    std::shared_future<void> released_ = release_.get_future().share();
    bool released_set_ = false;
};

// One connected session: the agent, its hand-over link and our answering peer.
struct Session {
    vxtest::PeerProcess agent;
    AgentLink link;
    RtcEventQueue queue;
    Recorder rec;
    std::shared_ptr<RtcPeer> peer;
    std::string offer;

    // Up to the answer with its candidates; false (with a failure noted) when a step
    // failed. A session of its own agent, or of one already running on agent_port.
    bool open(int agent_port = 0)
    {
        if (agent_port == 0 && !agent.start("p2p/agent.mjs", {"--loopback", "--code", "246810"})) {
            ADD_FAILURE() << "agent.mjs did not start (npm ci --prefix tests/peers/p2p)";
            return false;
        }
        if (!link.connectTo(agent_port != 0 ? agent_port : agent.port())) {
            ADD_FAILURE() << "no hand-over link to the agent";
            return false;
        }
        offer = link.offer();
        if (offer.empty()) {
            ADD_FAILURE() << "no offer from the agent";
            return false;
        }
        rec.queue = &queue;
        RtcPeerConfig config;
        config.loopback_only = true;
        config.post = [this](std::function<void()> fn) { return queue.post(std::move(fn)); };
        std::string error;
        peer = RtcPeer::create(config, rec.callbacks(), &error);
        if (!peer) {
            ADD_FAILURE() << error;
            return false;
        }
        if (!peer->setRemoteOffer(offer, &error)) {
            ADD_FAILURE() << error;
            return false;
        }
        // Whole description: the answer leaves once gathering is complete.
        if (!rec.waitFor([&] { return rec.answers > 0; }) || !rec.answer_ok) {
            ADD_FAILURE() << "no answer: " << rec.answer_error;
            return false;
        }
        if (!rec.waitFor([&] {
                return !rec.gathering.empty() && rec.gathering.back() == RtcGatheringState::Complete;
            })) {
            ADD_FAILURE() << "gathering did not complete";
            return false;
        }
        return true;
    }
    bool answer(const std::string& code)
    {
        return link.sendJson({{"type", "answer"}, {"sdp", peer->localDescription()}, {"v_code", code}});
    }
    // Answers with the right code and waits for the control channel; null (with a
    // failure noted) when it did not open.
    std::shared_ptr<RtcChannel> openChannel()
    {
        if (!answer("246810") || link.nextStatus().value("status", "") != "ok") {
            ADD_FAILURE() << "the agent did not take the answer";
            return nullptr;
        }
        if (!rec.waitFor([&] { return rec.channel && rec.channel_open; })) {
            ADD_FAILURE() << "the control channel did not open";
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(rec.mutex);
        return rec.channel;
    }
};

TEST(RtcPeer, AnswersTheAgentsOfferAndTheControlChannelCarriesPingPong)
{
    Session s;
    ASSERT_TRUE(s.open());
    EXPECT_NE(s.offer.find("webrtc-datachannel"), std::string::npos);

    std::string answer = s.peer->localDescription();
    EXPECT_EQ(answer.rfind("v=0", 0), 0u);
    EXPECT_GE(s.peer->localCandidateCount(), 1);
    EXPECT_NE(answer.find("127.0.0.1"), std::string::npos) << answer;
    // Loopback only: no other address is offered to the agent.
    for (size_t at = answer.find("a=candidate:"); at != std::string::npos; at = answer.find("a=candidate:", at + 1)) {
        std::string line = answer.substr(at, answer.find('\n', at) - at);
        EXPECT_NE(line.find(" 127.0.0.1 "), std::string::npos) << line;
    }

    // The agent checks the code: a wrong one is refused, the right one taken.
    ASSERT_TRUE(s.answer("000000"));
    nlohmann::json refused = s.link.nextStatus();
    EXPECT_EQ(refused.value("status", ""), "error");
    EXPECT_EQ(refused.value("message", ""), "Invalid verify code");
    ASSERT_TRUE(s.answer("246810"));
    EXPECT_EQ(s.link.nextStatus().value("status", ""), "ok");

    ASSERT_TRUE(s.rec.waitFor([&] { return s.rec.channel && s.rec.channel_open; }));
    std::shared_ptr<RtcChannel> ch;
    {
        std::lock_guard<std::mutex> lock(s.rec.mutex);
        ch = s.rec.channel;
    }
    EXPECT_EQ(ch->label(), "onvifch");
    EXPECT_TRUE(ch->isOpen());
    EXPECT_TRUE(s.rec.waitFor([&] {
        return !s.rec.states.empty() && s.rec.states.back() == RtcPeerState::Connected;
    }));
    EXPECT_EQ(s.peer->state(), RtcPeerState::Connected);

    EXPECT_EQ(ch->sendText("PING"), RtcSendResult::Sent);
    ASSERT_TRUE(s.rec.waitFor([&] { return !s.rec.messages.empty(); }));
    EXPECT_EQ(s.rec.messages.front(), "PONG");
    EXPECT_TRUE(s.link.waitEvent("ping"));

    // A message over the agent's announced maximum is refused before the library
    // sees it, and the channel stays open.
    ASSERT_GT(ch->maxMessageSize(), 0u);
    std::vector<uint8_t> big(ch->maxMessageSize() + 1, 0x5a);
    EXPECT_EQ(ch->sendBinary(big.data(), big.size()), RtcSendResult::TooLarge);
    EXPECT_EQ(ch->sendBinary(big.data(), big.size() - 1), RtcSendResult::Sent);
    EXPECT_TRUE(ch->isOpen());

    // Statistics: asked for without waiting, the last delivery kept.
    RtcStats stats;
    for (int i = 0; i < 300; ++i) {
        s.peer->requestStats();
        s.rec.waitFor([&] { return false; }, 50);
        stats = s.peer->lastStats();
        if (stats.valid && stats.rtt_ms >= 0 && stats.bytes_received > 0 && stats.bytes_sent > big.size())
            break;
    }
    EXPECT_TRUE(stats.valid);
    EXPECT_GE(stats.deliveries, 1);
    EXPECT_GE(stats.rtt_ms, 0.0);
    EXPECT_LT(stats.rtt_ms, 10000.0);
    EXPECT_GT(stats.bytes_sent, big.size() - 1);
    EXPECT_GT(stats.bytes_received, 0u);

    EXPECT_EQ(RtcRuntime::livePeers(), 1);
    s.peer->close();
    EXPECT_EQ(RtcRuntime::livePeers(), 0);
    EXPECT_EQ(ch->sendText("PING"), RtcSendResult::Closed);
    std::lock_guard<std::mutex> lock(s.rec.mutex);
    EXPECT_EQ(s.rec.off_thread_calls, 0);
    EXPECT_EQ(s.rec.answers, 1);
}

TEST(RtcPeer, ClosingThePeerWhileASendRunsEndsClean)
{
    Session s;
    ASSERT_TRUE(s.open());
    std::shared_ptr<RtcChannel> ch = s.openChannel();
    ASSERT_TRUE(ch);

    std::atomic<int> sent{0};
    std::atomic<int> refused_full{0};
    std::atomic<int> last{static_cast<int>(RtcSendResult::Sent)};
    std::promise<void> going;
    std::thread sender([&] {
        bool told = false;
        auto tell = [&] {
            if (!told)
                going.set_value();
            told = true;
        };
        std::vector<uint8_t> chunk(16384, 0x42);
        // Bounded: the close below ends it long before.
        for (int i = 0; i < 2000000; ++i) {
            RtcSendResult r = ch->sendBinary(chunk.data(), chunk.size());
            if (r == RtcSendResult::Sent) {
                if (++sent == 50)
                    tell();
            } else if (r == RtcSendResult::QueueFull) {
                ++refused_full;
                std::this_thread::yield();
            } else {
                last = static_cast<int>(r);
                tell();
                return;
            }
        }
        tell();
    });
    // Close while messages are going out.
    going.get_future().wait_for(std::chrono::milliseconds(kWaitMs));
    EXPECT_GE(sent.load(), 50);
    s.peer->close();
    sender.join();
    EXPECT_EQ(static_cast<RtcSendResult>(last.load()), RtcSendResult::Closed);
    EXPECT_EQ(ch->sendText("PING"), RtcSendResult::Closed);
    // The peer and the channel go on different threads.
    std::thread drop_channel([c = std::move(ch)]() mutable { c.reset(); });
    s.peer.reset();
    drop_channel.join();
    EXPECT_EQ(RtcRuntime::livePeers(), 0);
}

// Sends never wait for the library's thread: while it is held they return at once,
// their bytes count in bufferedAmount and the send buffer's bound refuses the rest.
// Once it runs they leave in the order sent (the agent's count, asked for after the
// first ten messages, holds those ten and no later one), and the buffered amount
// comes back to nothing.
TEST(RtcPeer, SendsDoNotWaitForTheLibrarysThreadAndKeepTheirOrder)
{
    Session s;
    ASSERT_TRUE(s.open());
    std::shared_ptr<RtcChannel> ch = s.openChannel();
    ASSERT_TRUE(ch);

    LibraryThreadHold hold;
    ASSERT_TRUE(hold.start());

    const size_t chunk = std::min<size_t>(16384, ch->maxMessageSize());
    const std::vector<uint8_t> block(chunk, 0x42);
    constexpr int kFirst = 10;
    const uint64_t first_bytes = kFirst * chunk;
    const std::string ask = "BULK?";
    struct Outcome {
        std::vector<RtcSendResult> first;
        RtcSendResult asked = RtcSendResult::Closed;
        RtcSendResult last = RtcSendResult::Sent;
        uint64_t filled = 0; // bytes taken after the question
        uint64_t buffered = 0;
    } out;
    std::promise<void> done;
    std::future<void> done_future = done.get_future();
    std::thread sender([&] {
        for (int i = 0; i < kFirst; ++i)
            out.first.push_back(ch->sendBinary(block.data(), block.size()));
        out.asked = ch->sendText(ask);
        // Bounded: the send buffer's bound refuses well before.
        for (uint64_t i = 0; i <= kRtcMaxQueuedBytes / chunk + 1; ++i) {
            out.last = ch->sendBinary(block.data(), block.size());
            if (out.last != RtcSendResult::Sent)
                break;
            out.filled += chunk;
        }
        out.buffered = ch->bufferedAmount();
        done.set_value();
    });
    const bool returned = done_future.wait_for(std::chrono::milliseconds(kWaitMs)) == std::future_status::ready;
    hold.release();
    sender.join();
    ASSERT_TRUE(returned) << "a send waited for the library's thread";
    for (RtcSendResult r : out.first)
        EXPECT_EQ(r, RtcSendResult::Sent);
    EXPECT_EQ(out.asked, RtcSendResult::Sent);
    EXPECT_EQ(out.last, RtcSendResult::QueueFull);
    const uint64_t queued = first_bytes + ask.size() + out.filled;
    EXPECT_LE(queued, kRtcMaxQueuedBytes);
    EXPECT_GT(queued + chunk, kRtcMaxQueuedBytes);
    EXPECT_EQ(out.buffered, queued);

    ASSERT_TRUE(s.rec.waitFor([&] { return !s.rec.messages.empty(); }));
    {
        std::lock_guard<std::mutex> lock(s.rec.mutex);
        EXPECT_EQ(s.rec.messages.front(), "BULK " + std::to_string(first_bytes));
        s.rec.messages.clear();
    }
    // Polled: the amount changes on the library's thread, which wakes no waiter of ours.
    for (int i = 0; i < 3000 && ch->bufferedAmount() != 0; ++i)
        usleep(10000);
    EXPECT_EQ(ch->bufferedAmount(), 0u);
    ASSERT_EQ(ch->sendText(ask), RtcSendResult::Sent);
    ASSERT_TRUE(s.rec.waitFor([&] { return !s.rec.messages.empty(); }));
    std::lock_guard<std::mutex> lock(s.rec.mutex);
    EXPECT_EQ(s.rec.messages.front(), "BULK " + std::to_string(first_bytes + out.filled));
}

// A close that crosses a stats request on its way to the library's thread ends: the
// request's network step must be queued ahead of the close, which waits for it. The
// library's thread is held while both calls queue, the request first.
TEST(RtcPeer, ClosingWhileAStatsRequestIsOnItsWayEnds)
{
    Session s;
    ASSERT_TRUE(s.open());
    ASSERT_TRUE(s.openChannel());

    LibraryThreadHold hold;
    ASSERT_TRUE(hold.start());
    std::thread stats([&] { s.peer->requestStats(); });
    // Real time only to let each call reach the held thread's queue in this order; a
    // call that is late makes the test pass without the crossing, never fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::promise<void> closed;
    std::thread closer([&] {
        s.peer->close();
        closed.set_value();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    hold.release();
    if (closed.get_future().wait_for(std::chrono::milliseconds(kWaitMs)) != std::future_status::ready) {
        // The library's thread waits for itself: nothing ends this process normally.
        ADD_FAILURE() << "close() never returned: it waits for a stats step queued behind it";
        fflush(stdout);
        std::_Exit(1);
    }
    stats.join();
    closer.join();
    EXPECT_EQ(RtcRuntime::livePeers(), 0);
}

// Received messages wait for the event thread within their byte bound: while the
// thread is held, a flood past the bound is dropped (counted, not queued), and once
// it runs again the queue empties and the channel still answers.
TEST(RtcPeer, MessagesWaitingForTheEventThreadStayWithinTheirBound)
{
    Session s;
    ASSERT_TRUE(s.open());
    std::shared_ptr<RtcChannel> ch = s.openChannel();
    ASSERT_TRUE(ch);

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ASSERT_TRUE(s.queue.post([released] { released.wait(); }));
    const uint64_t flood = kRtcMaxInboundBytes + kRtcMaxInboundBytes / 2;
    ASSERT_EQ(ch->sendText("BULK-SEND " + std::to_string(flood)), RtcSendResult::Sent);
    // Polled: nothing on the held thread wakes a waiter. Real time allowed, not a measure:
    // up to 5 minutes, since under ThreadSanitizer on a busy machine the 48 MiB flood
    // takes more than one.
    auto poll = [](const std::function<bool()>& done) {
        for (int i = 0; i < 30000 && !done(); ++i)
            usleep(10000);
        return done();
    };
    // The agent keeps sending while the thread is held: the bound is reached.
    ASSERT_TRUE(poll([&] { return s.peer->inboundStats().dropped_messages > 0; }));
    const RtcInboundStats held = s.peer->inboundStats();
    EXPECT_LE(held.queued_bytes, kRtcMaxInboundBytes);
    EXPECT_LE(held.peak_bytes, kRtcMaxInboundBytes);
    EXPECT_GT(held.peak_bytes, kRtcMaxInboundBytes - 65536 * 2);
    release.set_value();

    // Everything sent is either taken or counted as dropped.
    auto taken = [&] {
        uint64_t bytes = 0;
        std::lock_guard<std::mutex> lock(s.rec.mutex);
        for (const std::string& m : s.rec.messages)
            bytes += m.size();
        return bytes;
    };
    ASSERT_TRUE(poll([&] {
        const RtcInboundStats now = s.peer->inboundStats();
        return now.queued_bytes == 0 && taken() + now.dropped_bytes >= flood;
    }));
    const RtcInboundStats after = s.peer->inboundStats();
    EXPECT_EQ(taken() + after.dropped_bytes, flood);
    EXPECT_LE(after.peak_bytes, kRtcMaxInboundBytes);
    {
        std::lock_guard<std::mutex> lock(s.rec.mutex);
        s.rec.messages.clear();
    }
    EXPECT_EQ(ch->sendText("PING"), RtcSendResult::Sent);
    ASSERT_TRUE(s.rec.waitFor([&] { return !s.rec.messages.empty(); }));
    std::lock_guard<std::mutex> lock(s.rec.mutex);
    EXPECT_EQ(s.rec.messages.front(), "PONG");
}

// Bytes the process holds allocated (freed memory the sanitizer keeps aside is not
// counted).
size_t allocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// One connection whose DTLS handshake fails, on an agent already running: the agent
// checks our certificate against the answer's fingerprint, and one wrong digit fails
// the handshake on both ends. The peer is released once it says "failed", or once the
// agent refused the answer (the stand-in's library, with ten sessions at once, now and
// then drops a session's ICE transport before its answer comes).
enum class Handshake { Failed, Refused, Broken };
Handshake failOneHandshake(int agent_port)
{
    Session s;
    if (!s.open(agent_port))
        return Handshake::Broken;
    std::string answer = s.peer->localDescription();
    const std::string key = "a=fingerprint:sha-256 ";
    size_t at = answer.find(key);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no fingerprint in the answer";
        return Handshake::Broken;
    }
    at += key.size();
    answer[at] = answer[at] == 'A' ? 'B' : 'A';
    if (!s.link.sendJson({{"type", "answer"}, {"sdp", answer}, {"v_code", "246810"}})) {
        ADD_FAILURE() << "the answer was not sent";
        return Handshake::Broken;
    }
    const nlohmann::json reply = s.link.nextStatus();
    if (reply.value("status", "") != "ok") {
        if (reply.value("message", "").find("without ICE transport") != std::string::npos)
            return Handshake::Refused;
        ADD_FAILURE() << "the agent did not take the answer: " << reply.dump();
        return Handshake::Broken;
    }
    if (!s.rec.waitFor([&] { return !s.rec.states.empty() && s.rec.states.back() == RtcPeerState::Failed; })) {
        ADD_FAILURE() << "the handshake did not fail";
        return Handshake::Broken;
    }
    s.peer->close();
    s.peer.reset();
    return Handshake::Failed;
}

// Connections whose DTLS handshake failed are released without bringing the process
// down (the library checks the connection's weak pointer on its network thread when
// the handshake fails, and again in the connection's destructor). After 200 of them
// the memory held is what it was before: while the runtime runs, what stays is the
// library's own timers (about 2 KB a connection, lapsing within a minute; a connection
// kept is about 20 KB), and once it stopped, nothing stays. The runtime serves the next
// session all the while.
TEST(RtcPeer, FailedConnectionsAreReleasedAndTheirMemoryReturns)
{
    vxtest::PeerProcess agent;
    ASSERT_TRUE(agent.start("p2p/agent.mjs", {"--loopback", "--code", "246810"}));
    // At least count handshakes failed; false when a step broke or the agent refused
    // more than a few answers. Ten at a time: now and then a handshake waits out the
    // library's retransmission timer.
    auto fail = [&](int count) {
        std::atomic<int> failed{0};
        std::atomic<int> refused{0};
        std::atomic<bool> broken{false};
        std::vector<std::thread> workers;
        for (int k = 0; k < 10; ++k)
            workers.emplace_back([&] {
                while (!broken.load() && failed.load() < count && refused.load() <= 5) {
                    const Handshake h = failOneHandshake(agent.port());
                    if (h == Handshake::Broken)
                        broken.store(true);
                    else
                        (h == Handshake::Failed ? failed : refused).fetch_add(1);
                }
            });
        for (auto& w : workers)
            w.join();
        EXPECT_LE(refused.load(), 5) << "answers the agent refused";
        return !broken.load() && failed.load() >= count;
    };
    // Warm-up: the library's first allocations, then a runtime stopped and its timers gone.
    ASSERT_TRUE(fail(10));
    RtcRuntime::shutdown();
    const size_t before = allocatedBytes();

    constexpr int kFailures = 200;
    ASSERT_TRUE(fail(kFailures));
    EXPECT_EQ(RtcRuntime::livePeers(), 0);
    const long long running = static_cast<long long>(allocatedBytes()) - static_cast<long long>(before);
    EXPECT_LT(running, kFailures * 5 * 1024) << "grown by " << running << " bytes after " << kFailures
                                             << " failed connects, the runtime running";

    {
        Session next;
        ASSERT_TRUE(next.open(agent.port()));
        ASSERT_TRUE(next.answer("246810"));
        EXPECT_EQ(next.link.nextStatus().value("status", ""), "ok");
        EXPECT_TRUE(next.rec.waitFor([&] { return next.rec.channel && next.rec.channel_open; }));
        next.peer->close();
    }

    RtcRuntime::shutdown();
    const long long stopped = static_cast<long long>(allocatedBytes()) - static_cast<long long>(before);
    EXPECT_LT(stopped, 64 * 1024) << "grown by " << stopped << " bytes after " << kFailures
                                  << " failed connects, the runtime stopped";
}

// A channel's last reference may go after its peer and a shut-down of the runtime
// (a late message still queued on an event thread holds it): the channel keeps the
// library's threads until then.
TEST(RtcPeer, AChannelMayOutliveItsPeerAndTheRuntime)
{
    Session s;
    ASSERT_TRUE(s.open());
    ASSERT_TRUE(s.answer("246810"));
    ASSERT_EQ(s.link.nextStatus().value("status", ""), "ok");
    ASSERT_TRUE(s.rec.waitFor([&] { return s.rec.channel && s.rec.channel_open; }));
    std::shared_ptr<RtcChannel> ch;
    {
        std::lock_guard<std::mutex> lock(s.rec.mutex);
        ch = std::move(s.rec.channel);
    }
    RtcRuntime::shutdown();
    s.peer.reset();
    EXPECT_FALSE(RtcRuntime::running());
    EXPECT_EQ(ch->sendText("PING"), RtcSendResult::Closed);
    ch.reset();
    EXPECT_EQ(RtcRuntime::livePeers(), 0);
}

TEST(RtcPeer, HostileOffersGetAClearErrorAndNoAnswer)
{
    // A real offer to break in ways a hostile agent could.
    vxtest::PeerProcess agent;
    ASSERT_TRUE(agent.start("p2p/agent.mjs", {"--loopback"}));
    AgentLink link;
    ASSERT_TRUE(link.connectTo(agent.port()));
    const std::string good = link.offer();
    ASSERT_FALSE(good.empty());
    auto without = [&](const std::string& prefix) {
        std::string out;
        size_t at = 0;
        while (at < good.size()) {
            size_t end = good.find('\n', at);
            end = end == std::string::npos ? good.size() : end + 1;
            if (good.compare(at, prefix.size(), prefix) != 0)
                out += good.substr(at, end - at);
            at = end;
        }
        return out;
    };
    std::string nul_inside = good;
    nul_inside.insert(nul_inside.size() / 2, std::string(1, '\0'));

    struct Case {
        const char* name;
        std::string sdp;
    };
    const Case cases[] = {
        {"empty", ""},
        {"not SDP", "hello agent\r\n"},
        {"binary", std::string("\xff\xfe\x00\x01v=0\r\n", 9)},
        {"version only", "v=0\r\n"},
        {"two megabytes of one line", "v=0\r\na=" + std::string(2 * 1024 * 1024, 'x') + "\r\n"},
        {"no fingerprint", without("a=fingerprint:")},
        {"no ICE credentials", without("a=ice-")},
        {"NUL inside", nul_inside},
        {"absurd message size", without("a=max-message-size:") + "a=max-message-size:999999999999999999999\r\n"},
    };
    // The library's own complaints land in the kit's log.
    const std::string log_path = ::testing::TempDir() + "rtc_hostile_offers." + std::to_string(getpid()) + ".log";
    ASSERT_EQ(log_init(log_path.c_str()), 0);
    const int level = log_get_level();
    log_set_level(LL_WARN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        std::string error;
        auto peer = RtcPeer::create(loopbackConfig(), rec.callbacks(), &error);
        ASSERT_TRUE(peer) << error;
        if (peer->setRemoteOffer(c.sdp, &error)) {
            // Parsed, then refused or answered by the library: the outcome is told.
            ASSERT_TRUE(rec.waitFor([&] { return rec.answers > 0; }));
            std::lock_guard<std::mutex> lock(rec.mutex);
            if (std::string(c.name) == "absurd message size") {
                EXPECT_TRUE(rec.answer_ok) << rec.answer_error;
            } else {
                EXPECT_FALSE(rec.answer_ok);
                EXPECT_FALSE(rec.answer_error.empty());
            }
        } else {
            EXPECT_NE(error.find("offer refused"), std::string::npos) << error;
            EXPECT_TRUE(peer->localDescription().empty());
        }
        peer->close();
    }
    log_close();
    log_set_level(level);
    const std::string log_text = vxtest::read_file(log_path);
    unlink(log_path.c_str());
    EXPECT_NE(log_text.find("[RTC] "), std::string::npos) << log_text;
    EXPECT_EQ(log_text.find("Blocking "), std::string::npos) << log_text;
}

TEST(RtcRuntime, ShutdownClosesLivePeersAndALaterPeerMakesItAgain)
{
    std::string error;
    ASSERT_TRUE(RtcRuntime::ensure(&error)) << error;
    Recorder rec;
    auto peer = RtcPeer::create(loopbackConfig(), rec.callbacks(), &error);
    ASSERT_TRUE(peer) << error;
    EXPECT_EQ(RtcRuntime::livePeers(), 1);
    RtcRuntime::shutdown();
    EXPECT_FALSE(RtcRuntime::running());
    EXPECT_EQ(RtcRuntime::livePeers(), 0);
    std::string offer_error;
    EXPECT_FALSE(peer->setRemoteOffer("v=0\r\n", &offer_error));
    EXPECT_EQ(offer_error, "the peer is closed");
    peer.reset();

    auto again = RtcPeer::create(loopbackConfig(), rec.callbacks(), &error);
    ASSERT_TRUE(again) << error;
    EXPECT_TRUE(RtcRuntime::running());
    again.reset();
    EXPECT_EQ(RtcRuntime::livePeers(), 0);
}

TEST(RtcEventQueue, RunsInOrderAndMayBeDroppedFromItsOwnThread)
{
    auto queue = std::make_unique<RtcEventQueue>();
    std::mutex mutex;
    std::condition_variable done;
    std::vector<int> order;
    bool on_own_thread = true;
    for (int i = 0; i < 100; ++i)
        queue->post([&, i] {
            std::lock_guard<std::mutex> lock(mutex);
            on_own_thread = on_own_thread && queue->isCurrent();
            order.push_back(i);
            done.notify_all();
        });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(done.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return order.size() == 100; }));
    }
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
    EXPECT_TRUE(on_own_thread);
    EXPECT_FALSE(queue->isCurrent());

    // The last reference dropped by work on the queue itself: no self-join.
    auto shared = std::shared_ptr<RtcEventQueue>(std::move(queue));
    std::weak_ptr<RtcEventQueue> weak = shared;
    bool dropped = false;
    RtcEventQueue* raw = shared.get();
    raw->post([&mutex, &done, &dropped, s = std::move(shared)]() mutable {
        s.reset();
        std::lock_guard<std::mutex> lock(mutex);
        dropped = true;
        done.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return dropped; }));
    EXPECT_TRUE(weak.expired());
}

} // namespace
