// What a remote agent session costs beside the bare WebRTC peer, on loopback against
// the node stand-ins (tests/peers/p2p): one agent (agent.mjs) announced to one
// signalling server (signal.mjs).
//
// 1. Start → "onvifch" open. The client's session (P2PRtcPeer, started as the window
//    starts an agent) goes the signalling road: connect, requestOffer, getOffer
//    polling, the answer once it holds a candidate. Beside it the bare facade
//    (RtcPeer) answers the same agent's offer handed over directly (the agent's TCP
//    hand-over), so the difference is what the session's road adds. Medians of the
//    rounds, the two alternating in order; the phases are printed as far as each
//    side reports them. Goal: ratio <= 1.3.
// 2. Throughput on "onvifch": --mb MB binary each way (up: until the agent counted
//    them all; down: the agent's "BULK-SEND"), the client's session beside a bare
//    node-datachannel answerer (answerer.mjs) against the same agent, both with
//    64 KiB messages and at most 1 MiB buffered. For the transfer the benchmark takes
//    over the channel's callbacks (they still run on the session's event thread).
//    Goal: throughput ratio >= 0.8. The bare facade moves the same bytes too
//    (offer handed over), which tells the library's share from the session's.
//
// Not a test: figures are printed with their goal and never fail the run.
//
//   p2p_session_bench [--rounds N] [--bulk-rounds N] [--mb MB]
#include "bench/bench_child.h"
#include "bench/bench_process.h"

#include "p2p/rtc/rtc_peer.h"
#include "p2p/rtc/rtc_runtime.h"
#include "p2p/session/p2p_ice_config.h"
#include "p2p/session/p2p_rtc_peer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kAgentId = "AGENT1";
constexpr const char* kCode = "123456";
constexpr double kGoalSetupRatio = 1.3;
constexpr double kGoalThroughputRatio = 0.8;
// Bound of one round's wait on the peers (a loaded machine is slow); not a measure.
constexpr int kRoundWaitMs = 60000;
constexpr size_t kChunk = 64 * 1024;
constexpr uint64_t kBuffered = 1024 * 1024;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A node stand-in of tests/peers/p2p run with its standard output on a pipe.
class NodeProcess : public BenchChild {
public:
    bool start(const std::string& script, const std::vector<std::string>& args)
    {
        return startScript(std::string(VX_PEERS_DIR) + "/p2p", script, args);
    }
};

// Waits for a predicate under a mutex, bounded.
struct Waiter {
    std::mutex mutex;
    std::condition_variable wake;
    template <typename Pred>
    bool waitFor(Pred pred, int wait_ms = kRoundWaitMs)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return wake.wait_for(lock, std::chrono::milliseconds(wait_ms), pred);
    }
    template <typename Fn>
    void update(Fn fn)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            fn();
        }
        wake.notify_all();
    }
};

// Milliseconds from the start to each phase, -1 when the side does not report it.
struct Phases {
    double offer = -1;     // the offer is in hand (applied by the session)
    double gathering = -1; // the answer holds a candidate and leaves
    double ice = -1;       // ICE connected
    double dtls = -1;      // the peer connection connected (DTLS done)
    double open = -1;      // "onvifch" open
    bool ok() const { return open >= 0; }
};

// Milliseconds each way of a bulk transfer, -1 when it did not finish.
struct Transfer {
    double upMs = -1;
    double downMs = -1;
};

// Moves bytes up and down on an open channel, taking over its callbacks.
Transfer moveBulk(const std::shared_ptr<RtcChannel>& ch, uint64_t bytes);

P2PSessionConfig sessionConfig(const std::string& url)
{
    P2PIceSettings ice;
    ice.loopbackOnly = true;
    P2PSessionConfig config;
    config.signalServer = url;
    config.ice = p2pIceConfiguration(ice);
    return config;
}

// What a round's callbacks write: shared with them, since a callback already running
// when the peer is closed may finish after the round returned.
struct SetupState {
    Waiter w;
    Phases p;
    Clock::time_point t0 = Clock::now();
    bool answerReady = false;
    std::weak_ptr<RtcPeer> pc;
    std::shared_ptr<RtcChannel> channel; // "onvifch" once it came
};

// The client's session, started as the window starts an agent, until "onvifch" is open.
Phases clientSetup(const std::string& url)
{
    auto st = std::make_shared<SetupState>();
    P2PSessionConfig config = sessionConfig(url);
    config.observer = [st](const P2PSessionEvent& e) {
        const double ms = msSince(st->t0);
        Phases& p = st->p;
        st->w.update([&] {
            if (e.kind == P2PSessionEvent::OfferApplied && p.offer < 0)
                p.offer = ms;
            else if (e.kind == P2PSessionEvent::AnswerSent && p.gathering < 0)
                p.gathering = ms;
            else if (e.kind == P2PSessionEvent::IceConnected && p.ice < 0)
                p.ice = ms;
            else if (e.kind == P2PSessionEvent::ChannelOpen && p.open < 0)
                p.open = ms;
        });
    };
    auto peer = std::make_shared<P2PRtcPeer>(kAgentId, kCode, config);
    st->t0 = Clock::now();
    peer->startSupervised();
    st->w.waitFor([&] { return st->p.open >= 0; });
    peer->supervisor()->clearTasks();
    peer->stopP2PSession();
    peer.reset();
    std::lock_guard<std::mutex> lock(st->w.mutex);
    return st->p;
}

// The agent's direct hand-over: one JSON object a line each way.
class HandOver {
public:
    ~HandOver()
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
    bool send(const nlohmann::json& j)
    {
        const std::string l = j.dump() + "\n";
        return ::send(fd_, l.data(), l.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(l.size());
    }
    // The next object whose key is present, passing over the agent's events.
    nlohmann::json next(const char* key)
    {
        for (;;) {
            const size_t at = pending_.find('\n');
            if (at != std::string::npos) {
                nlohmann::json j = nlohmann::json::parse(pending_.substr(0, at), nullptr, false);
                pending_.erase(0, at + 1);
                if (j.is_object() && j.contains(key))
                    return j;
                continue;
            }
            pollfd pfd{fd_, POLLIN, 0};
            if (poll(&pfd, 1, kRoundWaitMs) <= 0)
                return nullptr;
            char buffer[65536];
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return nullptr;
            pending_.append(buffer, static_cast<size_t>(n));
        }
    }

private:
    int fd_ = -1;
    std::string pending_;
};

// The bare facade answering the agent's offer handed over directly, until "onvifch" is
// open; then, with bulk set, bulkBytes each way on it.
Phases bareSetup(int agentPort, uint64_t bulkBytes = 0, Transfer* bulk = nullptr)
{
    auto st = std::make_shared<SetupState>();
    HandOver link;
    if (!link.connectTo(agentPort))
        return {};
    nlohmann::json offer = link.next("sdp");
    if (offer.is_null() || !offer["sdp"].is_string())
        return {};
    st->p.offer = msSince(st->t0);

    RtcPeerConfig config;
    config.loopback_only = true;
    auto checkAnswer = [st] {
        auto pc = st->pc.lock();
        if (pc && pc->localCandidateCount() > 0)
            st->w.update([&] { st->answerReady = true; });
    };
    // Each phase keeps the time it first came.
    auto mark = [st](double Phases::*member) {
        const double ms = msSince(st->t0);
        st->w.update([&] {
            if (st->p.*member < 0)
                st->p.*member = ms;
        });
    };
    RtcPeerCallbacks callbacks;
    callbacks.on_gathering = [checkAnswer](RtcGatheringState) { checkAnswer(); };
    callbacks.on_answer = [checkAnswer](bool, const std::string&) { checkAnswer(); };
    callbacks.on_ice_state = [mark](RtcIceState s) {
        if (s == RtcIceState::Connected || s == RtcIceState::Completed)
            mark(&Phases::ice);
    };
    callbacks.on_state = [mark](RtcPeerState s) {
        if (s == RtcPeerState::Connected)
            mark(&Phases::dtls);
    };
    callbacks.on_data_channel = [st, mark](std::shared_ptr<RtcChannel> ch) {
        if (ch->label() != "onvifch")
            return;
        ch->setCallbacks({[mark] { mark(&Phases::open); }, {}, {}});
        st->w.update([&] { st->channel = ch; });
        if (ch->isOpen())
            mark(&Phases::open);
    };
    std::string error;
    std::shared_ptr<RtcPeer> pc = RtcPeer::create(config, callbacks, &error);
    if (!pc)
        return {};
    st->pc = pc;
    if (!pc->setRemoteOffer(offer["sdp"].get<std::string>(), &error)) {
        pc->close();
        return {};
    }
    checkAnswer();
    bool ok = false;
    if (st->w.waitFor([&] { return st->answerReady; })) {
        st->p.gathering = msSince(st->t0);
        link.send({{"type", "answer"}, {"sdp", pc->localDescription()}, {"v_code", kCode}});
        nlohmann::json status = link.next("status");
        ok = !status.is_null() && status.value("status", "") == "ok" &&
             st->w.waitFor([&] { return st->p.open >= 0; });
    }
    std::shared_ptr<RtcChannel> channel;
    {
        std::lock_guard<std::mutex> lock(st->w.mutex);
        channel = std::move(st->channel);
    }
    if (ok && bulk && channel)
        *bulk = moveBulk(channel, bulkBytes);
    if (channel)
        channel->setCallbacks({});
    channel.reset();
    pc->close();
    std::lock_guard<std::mutex> lock(st->w.mutex);
    st->channel.reset();
    Phases p = st->p;
    if (!ok)
        p.open = -1;
    return p;
}

// What the transfer's callbacks write, shared with them.
struct BulkState {
    Waiter w;
    uint64_t counted = 0; // what the agent said it took
    uint64_t got = 0;
};

Transfer moveBulk(const std::shared_ptr<RtcChannel>& ch, uint64_t bytes)
{
    Transfer t;
    auto st = std::make_shared<BulkState>();
    Waiter& w = st->w;
    uint64_t& counted = st->counted;
    uint64_t& got = st->got;
    RtcChannel::Callbacks callbacks;
    callbacks.on_message = [st](const std::string& data, bool binary) {
        if (binary) {
            st->w.update([&] { st->got += data.size(); });
        } else if (data.rfind("BULK ", 0) == 0) {
            const uint64_t n = std::strtoull(data.c_str() + 5, nullptr, 10);
            st->w.update([&] { st->counted = n; });
        }
    };
    ch->setCallbacks(callbacks);

    const size_t chunk = std::min(kChunk, ch->maxMessageSize());
    const std::vector<uint8_t> block(chunk, 0x33);
    Clock::time_point t0 = Clock::now();
    uint64_t left = bytes;
    while (left > 0 && ch->isOpen()) {
        if (ch->bufferedAmount() >= kBuffered) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, chunk));
        const RtcSendResult r = ch->sendBinary(block.data(), n);
        if (r == RtcSendResult::Sent)
            left -= n;
        else if (r == RtcSendResult::QueueFull)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        else
            return t;
    }
    // Ordered: the agent answers once every earlier message was counted.
    for (int asks = 0; asks < 1000 && ch->isOpen(); ++asks) {
        {
            std::lock_guard<std::mutex> lock(w.mutex);
            if (counted >= bytes)
                break;
        }
        ch->sendText("BULK?");
        w.waitFor([&] { return counted >= bytes; }, 200);
    }
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        if (counted < bytes)
            return t;
    }
    t.upMs = msSince(t0);

    t0 = Clock::now();
    ch->sendText("BULK-SEND " + std::to_string(bytes));
    if (w.waitFor([&] { return got >= bytes; }))
        t.downMs = msSince(t0);
    ch->setCallbacks({});
    return t;
}

// The client's session connected through signalling, then the transfer on its "onvifch".
Transfer clientBulk(const std::string& url, uint64_t bytes)
{
    Transfer t;
    auto peer = std::make_shared<P2PRtcPeer>(kAgentId, kCode, sessionConfig(url));
    peer->startSupervised();
    for (int waited = 0; waited < kRoundWaitMs && peer->overallSessionState() != P2PSessionConnected; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::shared_ptr<RtcChannel> ch = peer->getOnvifChannel();
    if (peer->overallSessionState() == P2PSessionConnected && ch)
        t = moveBulk(ch, bytes);
    ch.reset();
    peer->supervisor()->clearTasks();
    peer->stopP2PSession();
    peer.reset();
    return t;
}

// The bare node-datachannel answerer against the agent's hand-over.
Transfer nodeBulk(int agentPort, uint64_t bytes)
{
    Transfer t;
    NodeProcess answerer;
    if (!answerer.start("answerer.mjs", {"--port", std::to_string(agentPort), "--code", kCode, "--bytes",
                                        std::to_string(bytes), "--loopback"}))
        return t;
    const std::string l = answerer.line(kRoundWaitMs);
    if (answerer.wait() != 0)
        return t;
    nlohmann::json j = nlohmann::json::parse(l, nullptr, false);
    if (!j.is_object())
        return t;
    t.upMs = j.value("up_ms", -1.0);
    t.downMs = j.value("down_ms", -1.0);
    return t;
}

double medianOf(const std::vector<Phases>& rounds, double Phases::*member)
{
    std::vector<double> v;
    for (const Phases& p : rounds)
        if (p.ok() && p.*member >= 0)
            v.push_back(p.*member);
    return bench_median(v);
}

std::string figure(double ms)
{
    if (ms < 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", ms);
    return text;
}

void printPhases(const char* name, const std::vector<Phases>& rounds)
{
    int ok = 0;
    for (const Phases& p : rounds)
        ok += p.ok();
    std::printf("  %-34s offer %7s  gathering %7s  ICE %7s  DTLS %7s  onvifch open %7s ms  (%d/%zu rounds)\n",
                name, figure(medianOf(rounds, &Phases::offer)).c_str(),
                figure(medianOf(rounds, &Phases::gathering)).c_str(), figure(medianOf(rounds, &Phases::ice)).c_str(),
                figure(medianOf(rounds, &Phases::dtls)).c_str(), figure(medianOf(rounds, &Phases::open)).c_str(), ok,
                rounds.size());
}

double mbps(uint64_t bytes, double ms)
{
    return ms > 0 ? bytes * 8.0 / 1e6 / (ms / 1000.0) : -1;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 10;
    int bulkRounds = 5;
    int mb = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        const int v = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--rounds") == 0 && v > 0)
            rounds = v;
        else if (std::strcmp(argv[i], "--bulk-rounds") == 0 && v > 0)
            bulkRounds = v;
        else if (std::strcmp(argv[i], "--mb") == 0 && v > 0 && v <= 1000)
            mb = v;
    }
    std::signal(SIGPIPE, SIG_IGN);

    NodeProcess signal;
    if (!signal.start("signal.mjs", {})) {
        std::fprintf(stderr, "p2p_session_bench: node could not start\n");
        return 1;
    }
    const int signalPort = std::atoi(signal.line().c_str());
    if (signalPort <= 0) {
        std::fprintf(stderr, "p2p_session_bench: the signalling stand-in printed no port (npm ci --prefix "
                             "tests/peers/p2p?)\n");
        return 1;
    }
    const std::string url = "ws://127.0.0.1:" + std::to_string(signalPort) + "/";
    NodeProcess agent;
    agent.start("agent.mjs", {"--signal", url, "--id", kAgentId, "--code", kCode, "--loopback"});
    const int agentPort = std::atoi(agent.line().c_str());
    if (agentPort <= 0) {
        std::fprintf(stderr, "p2p_session_bench: the agent stand-in printed no port\n");
        return 1;
    }
    // The agent announces itself to the signalling server after printing its port;
    // a first session that finds it not yet online is not a round.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    std::printf("start -> \"onvifch\" open on loopback, the node agent behind the node signalling server; "
                "medians of %d, alternating\n",
                rounds);
    std::printf("  phases, ms from the start: the offer in hand; gathering: the answer holds its first candidate and "
                "leaves (the client's: the server took it); ICE connected; DTLS: the peer connection connected (the "
                "session does not report it); \"onvifch\" open\n");
    std::vector<Phases> client;
    std::vector<Phases> bare;
    for (int r = 0; r < rounds; ++r) {
        if (r % 2 == 0) {
            client.push_back(clientSetup(url));
            bare.push_back(bareSetup(agentPort));
        } else {
            bare.push_back(bareSetup(agentPort));
            client.push_back(clientSetup(url));
        }
    }
    printPhases("client session (signalling road)", client);
    printPhases("bare facade (offer handed over)", bare);
    const double mine = medianOf(client, &Phases::open);
    const double ref = medianOf(bare, &Phases::open);
    if (mine > 0 && ref > 0)
        std::printf("setup: client %.1f ms, bare facade %.1f ms: ratio %.2f (goal <= %.1f) | %s\n", mine, ref,
                    mine / ref, kGoalSetupRatio, bench_load_text().c_str());
    else
        std::printf("setup: not measured (client %s ms, bare facade %s ms) | %s\n", figure(mine).c_str(),
                    figure(ref).c_str(), bench_load_text().c_str());
    bench_print_ratio("p2p session setup, client over bare facade", mine > 0 && ref > 0 ? mine / ref : -1,
        kGoalSetupRatio);
    std::fflush(stdout);

    const uint64_t bytes = static_cast<uint64_t>(mb) * 1000 * 1000;
    std::printf("%d MB each way on \"onvifch\" (64 KiB messages, 1 MiB buffered), the client's session beside a "
                "node-datachannel answerer, same agent; medians of %d, alternating\n",
                mb, bulkRounds);
    std::vector<double> clientUp, clientDown, nodeUp, nodeDown, bareUp, bareDown;
    // The bare facade on the same transfer: what the library itself does, beside
    // which the session's share shows.
    auto bareBulk = [&] {
        Transfer t;
        bareSetup(agentPort, bytes, &t);
        return t;
    };
    auto keep = [](const Transfer& t, std::vector<double>& up, std::vector<double>& down) {
        if (t.upMs > 0)
            up.push_back(t.upMs);
        if (t.downMs > 0)
            down.push_back(t.downMs);
    };
    for (int r = 0; r < bulkRounds; ++r) {
        if (r % 2 == 0) {
            keep(clientBulk(url, bytes), clientUp, clientDown);
            keep(nodeBulk(agentPort, bytes), nodeUp, nodeDown);
            keep(bareBulk(), bareUp, bareDown);
        } else {
            keep(bareBulk(), bareUp, bareDown);
            keep(nodeBulk(agentPort, bytes), nodeUp, nodeDown);
            keep(clientBulk(url, bytes), clientUp, clientDown);
        }
    }
    struct Way {
        const char* name;
        std::vector<double>* mine;
        std::vector<double>* ref;
        std::vector<double>* bare;
    } ways[] = {{"up (client -> agent)", &clientUp, &nodeUp, &bareUp},
                {"down (agent -> client)", &clientDown, &nodeDown, &bareDown}};
    for (const Way& way : ways) {
        const double m = mbps(bytes, bench_median(*way.mine));
        const double n = mbps(bytes, bench_median(*way.ref));
        if (m > 0 && n > 0)
            std::printf("%-24s client %.1f Mbit/s (%zu/%d), node-datachannel %.1f Mbit/s (%zu/%d): ratio %.2f (goal "
                        ">= %.1f) | %s\n",
                        way.name, m, way.mine->size(), bulkRounds, n, way.ref->size(), bulkRounds, m / n,
                        kGoalThroughputRatio, bench_load_text().c_str());
        else
            std::printf("%-24s not measured (client %zu/%d rounds, node-datachannel %zu/%d) | %s\n", way.name,
                        way.mine->size(), bulkRounds, way.ref->size(), bulkRounds, bench_load_text().c_str());
        bench_print_ratio(std::string("p2p throughput ") + way.name + ", client over node-datachannel",
            m > 0 && n > 0 ? m / n : -1, kGoalThroughputRatio, BenchGoal::AtLeast);
        const double b = mbps(bytes, bench_median(*way.bare));
        if (m > 0 && b > 0)
            std::printf("%-24s   the bare facade alone %.1f Mbit/s (%zu/%d): the session carries %.2f of it\n", "",
                        b, way.bare->size(), bulkRounds, m / b);
    }
    agent.stop();
    signal.stop();
    RtcRuntime::shutdown();
    return 0;
}
