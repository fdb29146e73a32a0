// The signalling stand-in and the agent behind it, driven by a bare WebSocket client
// of the test's own: the offer is fetched with requestOffer and getOffer, the WebRTC
// facade answers it, the code is checked, the control channel opens and PING gets
// PONG. The server's fault modes behave as the client's tests will rely on.
#include "p2p/rtc/rtc_peer.h"

#include "base/ws_frame.h"
#include "tests/common/peer_process.h"
#include "tests/common/test_util.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Limits one wait for bytes, not a whole reply: fill() starts the time anew on each call, so a
// server that keeps sending can hold next() for longer than 30 s.
constexpr int kWaitMs = 30000;

// A minimal masked WebSocket client over one loopback connection.
class BareWs {
public:
    // Closed covers both a close frame and the end or failure of the socket. TooLarge stands for
    // any negative result of the decoder. Nothing means no bytes came within the wait, with the
    // connection not known to be gone.
    enum class Read { Message, Closed, TooLarge, Nothing };

    // The object owns the descriptor. A failed connect or handshake leaves fd_ set, so it is
    // released here in that case too.
    ~BareWs()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    // Connects and runs the handshake; false when no 101 with the right accept key came.
    bool open(int port, int wait_ms = kWaitMs)
    {
        // Call open() once per object: fd_ is simply replaced, and pending_ is expected to be
        // empty.
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            return false;
        // The key and accept value of RFC 6455's own example.
        std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would end the whole test program. A partial send counts as failure, as nothing
        // here sends the rest.
        if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            return false;
        size_t end;
        // The head may arrive in pieces, so the search is repeated over everything received so
        // far.
        while ((end = pending_.find("\r\n\r\n")) == std::string::npos)
            if (!fill(wait_ms))
                return false;
        std::string head = pending_.substr(0, end);
        // Only the head and its blank line (4 bytes) are removed. Frames that came in the same
        // read stay in pending_ for next().
        pending_.erase(0, end + 4);
        return head.rfind("HTTP/1.1 101", 0) == 0 &&
               head.find("s3pPLMBiTxaQ9kYGzzhZRbK+xOo=") != std::string::npos;
    }
    bool sendText(const std::string& text)
    {
        // Leaves room in front of the payload for the longest masked header: 2 bytes, 8 of
        // extended length and 4 of mask. The encoder puts the header directly before the payload
        // and returns its size, so a 5-byte text with a 6-byte header starts at offset 8 of the
        // buffer.
        std::vector<uint8_t> buffer(14 + text.size());
        uint8_t* payload = buffer.data() + 14;
        memcpy(payload, text.data(), text.size());
        int header = ws_encode_data(payload, static_cast<uint32_t>(text.size()), 1, 1);
        if (header < 0)
            return false;
        const uint8_t* frame = payload - header;
        size_t size = static_cast<size_t>(header) + text.size();
        return ::send(fd_, frame, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
    }
    // The next text or binary message.
    Read next(std::string* message, int wait_ms = kWaitMs)
    {
        // Buffered bytes are decoded before the socket is read, so several frames from one read
        // are handed out one per call without waiting. A result that is neither negative nor 1
        // means the frame is still incomplete, and the loop goes on to fetch more.
        for (;;) {
            if (!pending_.empty()) {
                // Built anew each round because it points into pending_, whose storage may move
                // when fill() appends.
                WS_FRAME frame{};
                frame.data = reinterpret_cast<uint8_t*>(pending_.data());
                frame.avail_len = static_cast<uint32_t>(pending_.size());
                int r = ws_decode_data(&frame);
                if (r < 0)
                    return Read::TooLarge;
                if (r == 1) {
                    // The payload is copied out before the erase shifts the buffer. Header and
                    // payload go together, so pending_ begins at a frame boundary again: a 2-byte
                    // header with 5 bytes of payload removes 7.
                    std::string payload = pending_.substr(frame.header_len, frame.payload_len);
                    pending_.erase(0, static_cast<size_t>(frame.header_len) + frame.payload_len);
                    if (frame.opcode == 8)
                        return Read::Closed;
                    if (frame.opcode == 1 || frame.opcode == 2) {
                        *message = std::move(payload);
                        return Read::Message;
                    }
                    continue; // ping, pong
                }
            }
            // fill() gives false for a timeout as well as for a lost connection; closed_ tells the
            // two apart.
            if (!fill(wait_ms))
                return closed_ ? Read::Closed : Read::Nothing;
        }
    }
    // Sends a request and returns the first object with "status" (others skipped).
    nlohmann::json request(const nlohmann::json& body, std::vector<nlohmann::json>* skipped = nullptr)
    {
        // Null stands for a failed send and for any end of reading other than a message. Callers
        // that chain value() on the result need an object: on null the library throws, which fails
        // the test.
        if (!sendText(body.dump()))
            return nullptr;
        std::string text;
        while (next(&text) == Read::Message) {
            // With exceptions turned off, text that is not JSON gives a discarded value. It is no
            // object, so it is skipped like any other message without a status.
            nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
            if (j.is_object() && j.contains("status"))
                return j;
            if (skipped)
                skipped->push_back(j);
        }
        return nullptr;
    }

private:
    bool fill(int wait_ms)
    {
        pollfd pfd{fd_, POLLIN, 0};
        // When the peer hangs up, poll reports the descriptor as ready and the read below returns
        // 0. That is how an ended connection is told from a quiet one.
        if (poll(&pfd, 1, wait_ms) <= 0)
            return false;
        char buffer[65536];
        ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        pending_.append(buffer, static_cast<size_t>(n));
        return true;
    }
    int fd_ = -1;
    // Set by fill() alone; a close frame makes next() return Closed without touching it.
    bool closed_ = false;
    // Bytes received but not yet used. After the handshake it starts at a frame boundary whenever
    // next() has returned a message.
    std::string pending_;
};

// The agent announces itself a moment after it printed its port: ask until it is there.
bool requestOfferUntilOnline(BareWs& ws, const std::string& id)
{
    // At most 200 rounds with 20 ms between them, so an agent that never appears costs about 4 s
    // of sleep plus the time of the replies.
    for (int round = 0; round < 200; ++round) {
        nlohmann::json r = ws.request({{"action", "requestOffer"}, {"id", id}});
        // Null means the connection gave no reply, so asking again on it is pointless.
        if (r.is_null())
            return false;
        if (r.value("status", "") == "ok")
            return true;
        usleep(20000);
    }
    return false;
}

// getOffer until an offer comes; its JSON text, empty when none.
std::string pollOffer(BareWs& ws, const std::string& id, int* no_offer_replies)
{
    for (int round = 0; round < 500; ++round) {
        nlohmann::json r = ws.request({{"action", "getOffer"}, {"id", id}});
        if (r.is_null())
            return {};
        if (r.value("status", "") == "ok")
            return r.value("offer", "");
        // Only this refusal is counted, as the caller compares the number with the server's log.
        // Other errors are retried uncounted.
        if (r.value("message", "") == "No offer found")
            ++*no_offer_replies;
        usleep(20000);
    }
    return {};
}

// With the agent frozen, sends a getOffer and shows the server holds it (a request sent
// after it is answered first); then thaws the agent and gives the held getOffer's reply.
void thawAndTakeHeldOffer(BareWs& ws, vxtest::PeerProcess& agent, nlohmann::json* held)
{
    // The agent must be stopped and no offer stored when this is called. The result goes through a
    // parameter because gtest's fatal assertions need a void function; they leave only this
    // function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(ws.sendText(nlohmann::json{{"action", "getOffer"}, {"id", "AGENT1"}}.dump()));
    // Replies go in order of the requests: this one coming first shows the getOffer
    // is held, not answered.
    EXPECT_EQ(ws.request({{"action", "requestOffer"}, {"id", "NOBODY"}}).value("message", ""), "Device not online");
    ASSERT_TRUE(agent.signal(SIGCONT));
    std::string text;
    // Reads with next() because the getOffer is already sent; request() would send another one.
    ASSERT_EQ(ws.next(&text), BareWs::Read::Message);
    *held = nlohmann::json::parse(text, nullptr, false);
    ASSERT_TRUE(held->is_object()) << text;
    EXPECT_EQ(held->value("status", ""), "ok");
}

// Collects what the peer's callbacks report and lets the test wait for it. The mutex guards all
// fields, since callbacks may come on another thread. The callbacks hold a plain pointer to this
// object, so it must outlive the peer: declare it first.
struct Road {
    std::mutex mutex;
    std::condition_variable changed;
    bool answered = false;
    bool gathered = false;
    bool open = false;
    std::shared_ptr<RtcChannel> channel;
    std::vector<std::string> messages;

    template <class Pred>
    bool waitFor(Pred pred)
    {
        // The predicate runs with the mutex held: it may read the fields directly but must not
        // lock again. On timeout the result is the predicate's last value.
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), pred);
    }
    RtcPeerCallbacks callbacks()
    {
        RtcPeerCallbacks cb;
        cb.on_answer = [this](bool ok, const std::string&) {
            std::lock_guard<std::mutex> lock(mutex);
            // A failed answer leaves this false, so the test's wait then runs to its bound and
            // fails there.
            answered = ok;
            changed.notify_all();
        };
        cb.on_gathering = [this](RtcGatheringState s) {
            std::lock_guard<std::mutex> lock(mutex);
            gathered = s == RtcGatheringState::Complete;
            changed.notify_all();
        };
        cb.on_data_channel = [this](std::shared_ptr<RtcChannel> ch) {
            RtcChannel::Callbacks ccb;
            ccb.on_open = [this] {
                std::lock_guard<std::mutex> lock(mutex);
                open = true;
                changed.notify_all();
            };
            ccb.on_message = [this](const std::string& data, bool) {
                std::lock_guard<std::mutex> lock(mutex);
                messages.push_back(data);
                changed.notify_all();
            };
            // Done before the mutex is taken: a handler that runs during this call locks the same
            // mutex and would deadlock otherwise.
            ch->setCallbacks(std::move(ccb));
            std::lock_guard<std::mutex> lock(mutex);
            // The channel may have opened before its handlers were set, or on_open may already
            // have run. Either one counts, and neither overwrites the other.
            open = open || ch->isOpen();
            channel = std::move(ch);
            changed.notify_all();
        };
        return cb;
    }
};

TEST(SignalStandIn, TheFacadeAnswersAnOfferFetchedThroughSignalling)
{
    // The process id keeps test programs running at the same time from sharing a log; a leftover
    // under the same name is removed before the server starts.
    const std::string log_path = ::testing::TempDir() + "signal_stand_in_road." + std::to_string(getpid()) + ".log";
    unlink(log_path.c_str());
    vxtest::PeerProcess signal;
    // The server comes first because the agent needs its port in the URL. Both get the same code
    // for AGENT1.
    ASSERT_TRUE(signal.start("p2p/signal.mjs", {"--codes", "AGENT1=246810", "--log", log_path}));
    const std::string url = "ws://127.0.0.1:" + std::to_string(signal.port()) + "/";
    vxtest::PeerProcess agent;
    ASSERT_TRUE(agent.start("p2p/agent.mjs", {"--loopback", "--signal", url, "--id", "AGENT1", "--code", "246810"}));

    BareWs ws;
    ASSERT_TRUE(ws.open(signal.port()));
    ASSERT_TRUE(requestOfferUntilOnline(ws, "AGENT1"));
    int no_offer = 0;
    const std::string offer_text = pollOffer(ws, "AGENT1", &no_offer);
    nlohmann::json offer = nlohmann::json::parse(offer_text, nullptr, false);
    ASSERT_TRUE(offer.is_object()) << offer_text;
    EXPECT_EQ(offer.value("type", ""), "offer");
    const std::string sdp = offer.value("sdp", "");
    EXPECT_NE(sdp.find("a=candidate:"), std::string::npos);

    Road road;
    RtcPeerConfig config;
    config.loopback_only = true;
    std::string error;
    auto peer = RtcPeer::create(config, road.callbacks(), &error);
    ASSERT_TRUE(peer) << error;
    ASSERT_TRUE(peer->setRemoteOffer(sdp, &error)) << error;
    // Gathering must be complete too: the answer is sent as one text with no candidates following
    // it, so the local description has to hold them already.
    ASSERT_TRUE(road.waitFor([&] { return road.answered && road.gathered; }));
    // The answer travels as a string inside the request: it is dumped to JSON text here, and that
    // text is escaped again when the request itself is dumped.
    auto answer_text = [&](const std::string& code) {
        return nlohmann::json{{"client_host", "test"}, {"sdp", peer->localDescription()}, {"type", "answer"},
                              {"v_code", code}}
            .dump();
    };

    // The wrong code goes first, which also shows that a refusal does not use up the offer: the
    // same description with the right code is accepted next.
    nlohmann::json refused = ws.request({{"action", "answer"}, {"data", answer_text("111111")}, {"id", "AGENT1"}});
    EXPECT_EQ(refused.value("status", ""), "error");
    EXPECT_EQ(refused.value("message", ""), "Invalid verify code");
    nlohmann::json taken = ws.request({{"action", "answer"}, {"data", answer_text("246810")}, {"id", "AGENT1"}});
    EXPECT_EQ(taken.value("status", ""), "ok") << taken.dump();

    // Both are needed, as on_open can run before the channel has been stored.
    ASSERT_TRUE(road.waitFor([&] { return road.channel && road.open; }));
    std::shared_ptr<RtcChannel> ch;
    {
        // The pointer is copied under the lock and used after it is released, so on_message can
        // take the mutex while the test sends.
        std::lock_guard<std::mutex> lock(road.mutex);
        ch = road.channel;
    }
    EXPECT_EQ(ch->label(), "onvifch");
    EXPECT_EQ(ch->sendText("PING"), RtcSendResult::Sent);
    ASSERT_TRUE(road.waitFor([&] { return !road.messages.empty(); }));
    EXPECT_EQ(road.messages.front(), "PONG");
    peer->close();

    // The server's request log: each request once, and whether a code came.
    int request_offers = 0, get_offers = 0, answers_with_code = 0, others = 0;
    // The lambda splits the log at newlines; text after the last newline is not counted as a line.
    for (const std::string& line : [&] {
             std::vector<std::string> lines;
             std::string text = vxtest::read_file(log_path), line;
             for (char c : text) {
                 if (c == '\n') {
                     lines.push_back(line);
                     line.clear();
                 } else {
                     line += c;
                 }
             }
             return lines;
         }()) {
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        std::string action = j.value("action", "");
        EXPECT_EQ(j.value("id", ""), "AGENT1");
        if (action == "requestOffer")
            ++request_offers;
        else if (action == "getOffer") {
            ++get_offers;
            // The default is true, so an entry that lacks the field fails as well: the log must
            // say false outright.
            EXPECT_FALSE(j.value("v_code", true));
        } else if (action == "answer" && j.value("v_code", false))
            ++answers_with_code;
        else
            ++others;
    }
    // No exact number, because the request is repeated until the agent is online.
    EXPECT_GE(request_offers, 1);
    // Each refusal was one getOffer and the successful one adds another: 3 refusals make 4
    // entries.
    EXPECT_EQ(get_offers, no_offer + 1);
    // The refused and the accepted answer both count, as the flag tells that a code was sent, not
    // that it was right.
    EXPECT_EQ(answers_with_code, 2);
    EXPECT_EQ(others, 0);
    unlink(log_path.c_str());
}

TEST(SignalStandIn, AHeldGetOfferIsAnsweredWithTheOfferPublishedAfterIt)
{
    vxtest::PeerProcess signal;
    ASSERT_TRUE(signal.start("p2p/signal.mjs", {"--mode", "hold-offer:" + std::to_string(kWaitMs)}));
    const std::string url = "ws://127.0.0.1:" + std::to_string(signal.port()) + "/";
    vxtest::PeerProcess agent;
    ASSERT_TRUE(agent.start("p2p/agent.mjs", {"--loopback", "--signal", url, "--id", "AGENT1"}));
    BareWs ws;
    ASSERT_TRUE(ws.open(signal.port()));
    ASSERT_TRUE(requestOfferUntilOnline(ws, "AGENT1"));
    int no_offer = 0;
    const std::string first = pollOffer(ws, "AGENT1", &no_offer);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(no_offer, 0); // held, never refused

    // A frozen agent cannot publish: the request drops the offer that was there,
    // and the getOffer after it finds none.
    ASSERT_TRUE(agent.signal(SIGSTOP));
    // A stopped process keeps its connection open, so the agent still counts as online and the
    // request succeeds.
    EXPECT_EQ(ws.request({{"action", "requestOffer"}, {"id", "AGENT1"}}).value("status", ""), "ok");
    nlohmann::json held;
    ASSERT_NO_FATAL_FAILURE(thawAndTakeHeldOffer(ws, agent, &held));
    const std::string second = held.value("offer", "");
    EXPECT_NE(second.find("a=fingerprint:"), std::string::npos) << held.dump();
    EXPECT_NE(second, first); // the fresh offer of the thawed agent
}

// "no-offer-then-hold:1": the first getOffer is refused even with an offer there; a
// later one that finds none is held until the agent publishes.
TEST(SignalStandIn, NoOfferThenHoldRefusesFirstAndHoldsAfter)
{
    vxtest::PeerProcess signal;
    ASSERT_TRUE(signal.start("p2p/signal.mjs", {"--mode", "no-offer-then-hold:1"}));
    const std::string url = "ws://127.0.0.1:" + std::to_string(signal.port()) + "/";
    vxtest::PeerProcess agent;
    ASSERT_TRUE(agent.start("p2p/agent.mjs", {"--loopback", "--signal", url, "--id", "AGENT1"}));
    BareWs ws;
    ASSERT_TRUE(ws.open(signal.port()));
    // Frozen, the agent cannot publish the offer the request asks for.
    ASSERT_TRUE(agent.signal(SIGSTOP));
    ASSERT_TRUE(requestOfferUntilOnline(ws, "AGENT1"));
    const nlohmann::json get = {{"action", "getOffer"}, {"id", "AGENT1"}};
    EXPECT_EQ(ws.request(get).value("message", ""), "No offer found");
    // The second getOffer is held.
    nlohmann::json held;
    ASSERT_NO_FATAL_FAILURE(thawAndTakeHeldOffer(ws, agent, &held));
    EXPECT_NE(held.value("offer", "").find("a=fingerprint:"), std::string::npos) << held.dump();
}

TEST(SignalStandIn, FaultModes)
{
    // The expect text also selects the branch below by comparison, so a new wording needs a branch
    // of its own; anything unmatched is treated as the oversized frame.
    struct Case {
        const char* mode;
        // What a getOffer (asked twice) meets.
        const char* expect;
    };
    // No agent runs in these cases. With nobody to publish, a held getOffer ends in the same
    // refusal as an ordinary one.
    const Case cases[] = {
        {"ok", "no offer twice"},
        {"hold-offer:100", "no offer twice"},
        {"event-first", "an event before each reply"},
        {"close-after:1", "closed on the second request"},
        {"huge-frame", "a frame over 1 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // A new server and connection per mode, so a count such as that of close-after starts from
        // zero.
        vxtest::PeerProcess signal;
        ASSERT_TRUE(signal.start("p2p/signal.mjs", {"--mode", c.mode}));
        BareWs ws;
        ASSERT_TRUE(ws.open(signal.port()));
        nlohmann::json get = {{"action", "getOffer"}, {"id", "NOBODY"}};
        std::string expect = c.expect;
        if (expect == "no offer twice" || expect == "an event before each reply") {
            for (int i = 0; i < 2; ++i) {
                std::vector<nlohmann::json> skipped;
                nlohmann::json r = ws.request(get, &skipped);
                EXPECT_EQ(r.value("status", ""), "error");
                EXPECT_EQ(r.value("message", ""), "No offer found");
                if (expect == "an event before each reply") {
                    // Fatal, because the next line indexes the first element. The list is new in
                    // each round, so this means one event per reply.
                    ASSERT_EQ(skipped.size(), 1u);
                    EXPECT_TRUE(skipped[0].contains("event"));
                } else {
                    EXPECT_TRUE(skipped.empty());
                }
            }
        } else if (expect == "closed on the second request") {
            EXPECT_EQ(ws.request(get).value("message", ""), "No offer found");
            // Sent and read separately because request() turns every failed read into null, which
            // would hide whether the server closed or sent too much.
            ASSERT_TRUE(ws.sendText(get.dump()));
            std::string text;
            EXPECT_EQ(ws.next(&text), BareWs::Read::Closed);
        } else {
            ASSERT_TRUE(ws.sendText(get.dump()));
            std::string text;
            EXPECT_EQ(ws.next(&text), BareWs::Read::TooLarge);
        }
    }

    // A silent server takes the connection and never answers the handshake. The
    // bound only ends the test: nothing would ever come.
    vxtest::PeerProcess silent;
    ASSERT_TRUE(silent.start("p2p/signal.mjs", {"--mode", "silent"}));
    BareWs ws;
    // The connect succeeds; it is the wait for the handshake reply that runs out after 300 ms.
    EXPECT_FALSE(ws.open(silent.port(), 300));

    // The agent is not there: requests are refused, not left waiting.
    vxtest::PeerProcess plain;
    ASSERT_TRUE(plain.start("p2p/signal.mjs", {"--codes", "AGENT1=1"}));
    BareWs alone;
    ASSERT_TRUE(alone.open(plain.port()));
    EXPECT_EQ(alone.request({{"action", "requestOffer"}, {"id", "AGENT1"}}).value("message", ""), "Device not online");
    // The code is checked before the agent's presence: code 2 is refused as invalid although
    // nobody is online, while the right code 1 gets as far as the missing device.
    EXPECT_EQ(alone.request({{"action", "answer"}, {"data", R"({"v_code":"2"})"}, {"id", "AGENT1"}}).value("message", ""),
              "Invalid verify code");
    EXPECT_EQ(alone.request({{"action", "answer"}, {"data", R"({"v_code":"1"})"}, {"id", "AGENT1"}}).value("message", ""),
              "Device not online");
}

} // namespace
