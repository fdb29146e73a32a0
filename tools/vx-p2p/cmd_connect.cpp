// vx-p2p connect: signalling, offer, answer, ICE, the control channel and its
// heartbeat, then the link's figures every 2 s until the time is up; a lost
// control channel is printed, and so are its reopening and the state after it.
#include "tools/vx-p2p/cmd_connect.h"

#include "p2p/rtc/rtc_runtime.h"
#include "p2p/session/p2p_rtc_peer.h"
#include "p2p/signal/ws_client.h"
#include "tools/vx-p2p/remote_session.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <istream>
#include <mutex>
#include <ostream>

namespace {

// Runs one supervised agent session and reports its progress as text until the time is up, the
// signalling fails or the code is refused. The session's observer pushes events into a locked
// queue; the command's thread takes them out in batches, and it alone prints and changes the
// milestone flags. A negative status keeps the loop going, and a value of 0, 1 or 3 ends it.
// Teardown then follows in a fixed order, and its outcome can still turn a success into a failure.
constexpr int kDefaultSeconds = 10;
constexpr int kMaxSeconds = 86400;
constexpr int kFiguresEveryMs = 2000;

struct Options {
    RemoteOptions remote; // --signal, --id, --code-stdin, --loopback, --stun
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
        // The camera commands' connect options but --wait: this command runs for --seconds.
        const int taken = a == "--wait" ? 0 : takeRemoteOption(args, i, &o->remote, err);
        // Negative means a bad value and positive means the option was used up. Zero goes on to
        // --seconds, which is how --wait, forced to zero above, ends up as an unknown option.
        if (taken < 0)
            return false;
        if (taken > 0)
            continue;
        if (a == "--seconds") {
            if (!takeBoundedInt(args, i, 1, kMaxSeconds, &o->seconds, err))
                return false;
        } else {
            err << "vx-p2p: unknown option " << a << "\n";
            return false;
        }
    }
    // Checked after the loop, so the options may come in any order; an empty text means there is
    // no problem.
    if (const std::string problem = checkRemoteOptions(o->remote); !problem.empty()) {
        err << "vx-p2p: " << problem << "\n";
        return false;
    }
    return true;
}

// The session's events, handed from its threads to the command's.
struct EventQueue {
    // Guards events, which the session's threads fill and the command's thread empties.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<P2PSessionEvent> events;
    void push(const P2PSessionEvent& e)
    {
        {
            // The inner scope releases the lock before the notification, so the woken thread does
            // not run straight into a mutex that is still held.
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
    const RemoteOptions& remote = o.remote;
    const std::string code = readRemoteCode(remote, in);

    // Declared before the peer because the observer keeps a reference to it; the peer is let go
    // further down while the queue still exists.
    EventQueue queue;
    P2PSessionConfig config = remoteSessionConfig(remote);
    config.observer = [&queue](const P2PSessionEvent& e) { queue.push(e); };

    using Clock = std::chrono::steady_clock;
    // Taken before the peer is created, so the printed times cover the whole connection attempt.
    const Clock::time_point begin = Clock::now();
    auto sinceBegin = [&] {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count());
    };
    const Clock::time_point end = begin + std::chrono::seconds(o.seconds);

    auto peer = std::make_shared<P2PRtcPeer>(remote.id, code, config);
    peer->startSupervised();

    bool signalled = false;
    bool offered = false;
    bool answered = false;
    // -1 means not reached yet. The time is taken when the command handles the event, and is kept
    // until its line may be printed.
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
        // If ICE connects at 120 ms but the answer event is handled at 150 ms, 120 is held back
        // and printed after the answer line, still as 120.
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
        // The predicate covers both spurious wakeups and events pushed before the wait began. On a
        // timeout the batch is empty and the code goes straight to the time checks.
        queue.wake.wait_until(lock, wakeAt, [&] { return !queue.events.empty(); });
        std::deque<P2PSessionEvent> events;
        // Takes the whole batch at once, so the session's threads can push again while these
        // events are being printed.
        events.swap(queue.events);
        lock.unlock();

        for (const P2PSessionEvent& e : events) {
            switch (e.kind) {
            case P2PSessionEvent::SignalConnected:
                // Later connections to the signalling server print nothing.
                if (!signalled)
                    out << "signal: connected " << e.text << "\n";
                signalled = true;
                break;
            case P2PSessionEvent::SignalFailed:
                // A signalling failure is fatal only before the first connection; after that the
                // session carries on and the event is ignored.
                if (!signalled && status < 0) {
                    failure = "no signalling server at " + remote.signal + " (" + e.text + ")";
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
                // Ends the run at once. The check after the switch drops the rest of the batch, so
                // nothing is printed after the refusal.
                status = 3;
                break;
            case P2PSessionEvent::IceConnected:
                if (iceMs < 0)
                    iceMs = sinceBegin();
                break;
            case P2PSessionEvent::ChannelOpen:
                // Keeps the first opening only; a reopening is timed from the loss instead, in the
                // branch below.
                if (channelMs < 0)
                    channelMs = sinceBegin();
                if (channelDown) {
                    out << "channel: onvifch open after "
                        << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - downAt).count()
                        << " ms\n";
                    channelDown = false;
                    reopened = true;
                    // Starts a fresh interval, so figures do not follow directly on the reopening.
                    nextFigures = Clock::now() + std::chrono::milliseconds(kFiguresEveryMs);
                }
                break;
            case P2PSessionEvent::ChannelClosed:
            case P2PSessionEvent::ChannelSilent:
                // A loss is reported only after the first opening was printed, and once per
                // outage: a silent channel that is then closed gives a single line.
                if (channelPrinted && !channelDown) {
                    if (e.kind == P2PSessionEvent::ChannelClosed)
                        out << "channel: onvifch lost (closed)\n";
                    else
                        out << "channel: onvifch lost (nothing came for " << e.value << " ms)\n";
                    channelDown = true;
                    // A second loss before the next PONG cancels the pending state line, which
                    // then waits for the next reopening.
                    reopened = false;
                    downAt = Clock::now();
                }
                break;
            case P2PSessionEvent::Pong:
                printReady();
                // The session counts as connected at the first PONG after the channel line was
                // printed, not when the channel opens.
                if (!connected && channelPrinted) {
                    out << "heartbeat: PONG after " << sinceBegin() << " ms\n";
                    out << "state: " << p2pSessionStateToText(peer->overallSessionState()) << "\n";
                    connected = true;
                    nextFigures = Clock::now() + std::chrono::milliseconds(kFiguresEveryMs);
                } else if (reopened) {
                    // After a reopening the state is printed at the next PONG, when the heartbeat
                    // has shown that the channel works again.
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
            // Steps from the planned time, not from now, so delays do not add up: figures due at
            // 2000 ms and printed at 2013 ms are next due at 4000 ms.
            nextFigures += std::chrono::milliseconds(kFiguresEveryMs);
        }
        if (now >= end) {
            // The connected flag is not cleared by a channel loss, so one successful connection is
            // enough for status 0 here.
            if (connected) {
                status = 0;
            } else {
                status = 1;
                // Names the earliest milestone that was missed: signalling, then the offer, then
                // the connection as a whole.
                failure = !signalled ? "no signalling server at " + remote.signal
                          : !offered ? "no offer from " + remote.id
                                     : "not connected within " + std::to_string(o.seconds) + " s";
            }
        }
    }

    peer->supervisor()->clearTasks();
    peer->stopP2PSession();
    // Read after the stop, to see its effect, and before the reset, while the peer can still be
    // asked.
    const bool clean = peer->getPeerConnection() == nullptr && !peer->controlChannelOpen();
    peer.reset();
    // Comes after this function has given up its peer, so the runtime is not shut down under a
    // session still held here.
    RtcRuntime::shutdown();
    // Status 3 adds no line, since the refusal was already printed in the loop.
    if (status == 1)
        out << "error: " << failure << "\n";
    else if (status == 0)
        out << "stopped: " << (clean ? "clean" : "with the link still held") << "\n";
    out.flush();
    // A connected run whose link or control channel is still held after the stop returns 1 instead
    // of 0.
    return status == 0 && !clean ? 1 : status;
}
