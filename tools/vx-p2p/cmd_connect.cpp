// vx-p2p connect: signalling, offer, answer, ICE, the control channel and its
// heartbeat, then the link's figures every 2 s until the time is up; a lost
// control channel is printed, and so are its reopening and the state after it.
#include "tools/vx-p2p/cmd_connect.h"

#include "p2p/rtc/rtc_runtime.h"
#include "p2p/session/p2p_ice_config.h"
#include "p2p/session/p2p_rtc_peer.h"
#include "p2p/signal/ws_client.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <istream>
#include <mutex>
#include <ostream>

namespace {

constexpr int kDefaultSeconds = 10;
constexpr int kMaxSeconds = 86400;
constexpr int kFiguresEveryMs = 2000;

struct Options {
    std::string signal;
    std::string id;
    bool codeStdin = false;
    bool loopback = false;
    std::vector<std::string> stun;
    int seconds = kDefaultSeconds;
};

void usage(std::ostream& err)
{
    err << "usage: vx-p2p connect --signal URL --id ID [--code-stdin] [--loopback] [--stun HOST:PORT]... "
           "[--seconds N]\n";
}

bool parseOptions(const std::vector<std::string>& args, Options* o, std::ostream& err)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) {
                err << "vx-p2p: " << a << " needs a value\n";
                return false;
            }
            *out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--signal") {
            if (!value(&o->signal))
                return false;
        } else if (a == "--id") {
            if (!value(&o->id))
                return false;
        } else if (a == "--code-stdin") {
            o->codeStdin = true;
        } else if (a == "--loopback") {
            o->loopback = true;
        } else if (a == "--stun") {
            if (!value(&v))
                return false;
            if (p2pIceHostPort(v).empty()) {
                err << "vx-p2p: --stun wants HOST:PORT, not \"" << v << "\"\n";
                return false;
            }
            o->stun.push_back(v);
        } else if (a == "--seconds") {
            if (!value(&v))
                return false;
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || n < 1 || n > kMaxSeconds) {
                err << "vx-p2p: --seconds wants 1.." << kMaxSeconds << "\n";
                return false;
            }
            o->seconds = static_cast<int>(n);
        } else {
            err << "vx-p2p: unknown option " << a << "\n";
            return false;
        }
    }
    if (o->signal.empty() || o->id.empty()) {
        err << "vx-p2p: --signal and --id are needed\n";
        return false;
    }
    if (!vxp2p::parseWsUrl(o->signal)) {
        err << "vx-p2p: --signal wants a ws:// or wss:// URL\n";
        return false;
    }
    return true;
}

// The session's events, handed from its threads to the command's.
struct EventQueue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<P2PSessionEvent> events;
    void push(const P2PSessionEvent& e)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back(e);
        }
        wake.notify_one();
    }
};

} // namespace

int p2pConnectCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err)
{
    Options o;
    if (!parseOptions(args, &o, err)) {
        usage(err);
        return 2;
    }
    std::string code;
    if (o.codeStdin) {
        std::getline(in, code);
        if (!code.empty() && code.back() == '\r')
            code.pop_back();
    }

    EventQueue queue;
    P2PIceSettings ice;
    ice.stunServers = o.stun;
    ice.loopbackOnly = o.loopback;
    P2PSessionConfig config;
    config.signalServer = o.signal;
    config.ice = p2pIceConfiguration(ice);
    config.observer = [&queue](const P2PSessionEvent& e) { queue.push(e); };

    using Clock = std::chrono::steady_clock;
    const Clock::time_point begin = Clock::now();
    auto sinceBegin = [&] {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count());
    };
    const Clock::time_point end = begin + std::chrono::seconds(o.seconds);

    auto peer = std::make_shared<P2PRtcPeer>(o.id, code, config);
    peer->startSupervised();

    bool signalled = false;
    bool offered = false;
    bool answered = false;
    long long iceMs = -1;
    bool icePrinted = false;
    long long channelMs = -1;
    bool channelPrinted = false;
    bool connected = false;
    // A lost control channel: printed, then its reopening and the state again.
    bool channelDown = false;
    Clock::time_point downAt;
    bool reopened = false;
    int status = -1;
    std::string failure;
    Clock::time_point nextFigures;

    // Milestones print in their fixed order, each once the ones before it did.
    auto printReady = [&] {
        if (answered && !icePrinted && iceMs >= 0) {
            out << "ice: connected after " << iceMs << " ms\n";
            icePrinted = true;
        }
        if (icePrinted && !channelPrinted && channelMs >= 0) {
            out << "channel: onvifch open after " << channelMs << " ms\n";
            channelPrinted = true;
        }
    };

    while (status < 0) {
        std::unique_lock<std::mutex> lock(queue.mutex);
        const Clock::time_point wakeAt = connected ? std::min(end, nextFigures) : end;
        queue.wake.wait_until(lock, wakeAt, [&] { return !queue.events.empty(); });
        std::deque<P2PSessionEvent> events;
        events.swap(queue.events);
        lock.unlock();

        for (const P2PSessionEvent& e : events) {
            switch (e.kind) {
            case P2PSessionEvent::SignalConnected:
                if (!signalled)
                    out << "signal: connected " << e.text << "\n";
                signalled = true;
                break;
            case P2PSessionEvent::SignalFailed:
                if (!signalled && status < 0) {
                    failure = "no signalling server at " + o.signal + " (" + e.text + ")";
                    status = 1;
                }
                break;
            case P2PSessionEvent::OfferApplied:
                if (!offered)
                    out << "offer: " << e.value << " bytes, " << e.value2 << " candidates\n";
                offered = true;
                break;
            case P2PSessionEvent::AnswerSent:
                if (!answered)
                    out << "answer: sent (" << e.text << ")\n";
                answered = true;
                break;
            case P2PSessionEvent::AnswerRefused:
                out << "answer: refused: " << e.text << "\n";
                out << "state: " << p2pSessionStateToText(P2PSessionVerifyCodeError) << "\n";
                status = 3;
                break;
            case P2PSessionEvent::IceConnected:
                if (iceMs < 0)
                    iceMs = sinceBegin();
                break;
            case P2PSessionEvent::ChannelOpen:
                if (channelMs < 0)
                    channelMs = sinceBegin();
                if (channelDown) {
                    out << "channel: onvifch open after "
                        << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - downAt).count()
                        << " ms\n";
                    channelDown = false;
                    reopened = true;
                    nextFigures = Clock::now() + std::chrono::milliseconds(kFiguresEveryMs);
                }
                break;
            case P2PSessionEvent::ChannelClosed:
            case P2PSessionEvent::ChannelSilent:
                if (channelPrinted && !channelDown) {
                    if (e.kind == P2PSessionEvent::ChannelClosed)
                        out << "channel: onvifch lost (closed)\n";
                    else
                        out << "channel: onvifch lost (nothing came for " << e.value << " ms)\n";
                    channelDown = true;
                    reopened = false;
                    downAt = Clock::now();
                }
                break;
            case P2PSessionEvent::Pong:
                printReady();
                if (!connected && channelPrinted) {
                    out << "heartbeat: PONG after " << sinceBegin() << " ms\n";
                    out << "state: " << p2pSessionStateToText(peer->overallSessionState()) << "\n";
                    connected = true;
                    nextFigures = Clock::now() + std::chrono::milliseconds(kFiguresEveryMs);
                } else if (reopened) {
                    out << "state: " << p2pSessionStateToText(peer->overallSessionState()) << "\n";
                    reopened = false;
                    nextFigures = Clock::now() + std::chrono::milliseconds(kFiguresEveryMs);
                }
                break;
            default:
                break;
            }
            if (status >= 0)
                break;
            printReady();
        }
        out.flush();
        if (status >= 0)
            break;
        const Clock::time_point now = Clock::now();
        if (connected && !channelDown && now >= nextFigures) {
            char line[96];
            std::snprintf(line, sizeof line, "rtt: %.0f ms, rx %.0f kbps\n", peer->stats().rttMs(),
                          peer->stats().rxKbps());
            out << line;
            out.flush();
            nextFigures += std::chrono::milliseconds(kFiguresEveryMs);
        }
        if (now >= end) {
            if (connected) {
                status = 0;
            } else {
                status = 1;
                failure = !signalled ? "no signalling server at " + o.signal
                          : !offered ? "no offer from " + o.id
                                     : "not connected within " + std::to_string(o.seconds) + " s";
            }
        }
    }

    peer->supervisor()->clearTasks();
    peer->stopP2PSession();
    const bool clean = peer->getPeerConnection() == nullptr && !peer->controlChannelOpen();
    peer.reset();
    RtcRuntime::shutdown();
    if (status == 1)
        out << "error: " << failure << "\n";
    else if (status == 0)
        out << "stopped: " << (clean ? "clean" : "with the link still held") << "\n";
    out.flush();
    return status == 0 && !clean ? 1 : status;
}
