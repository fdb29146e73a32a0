// The stream table of one agent session: the players' pending bindings by address,
// the agent's stream channels and their bridges by label, and the requests
// ("openStream", "closeStream") sent on the session's control channel.
//
// Threads: any thread may call; the channels' callbacks come on the session's event
// thread. Lock order: the table's lock, then the session's connection lock inside it
// (its hooks read the control channel and the current connection under it). Calls
// into channels (send, close, callbacks) and bridge stops are made outside the lock.
#pragma once

#include "app/p2p_registry_hook.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class P2PRtspClientBridge;
class RtcPeer;

// What the table did, for the tools and tests.
struct P2PStreamCounters {
    // Channels the agent opened that matched no pending stream (closed).
    std::atomic<int> refusedChannels{0};
    // Stream requests sent on the control channel, and the agent's notices.
    std::atomic<int> openStreamsSent{0};
    std::atomic<int> closeStreamsSent{0};
    std::atomic<int> noticesOpened{0};
    std::atomic<int> noticesClosed{0};
    // Channels of ended requests: closed by the table when they came with no request
    // waiting, or left to the agent, which was sent "closeStream" for them (also one
    // bound to the next request and then replaced by that request's own, and a bound
    // one whose stream was stopped after "closeStream").
    std::atomic<int> staleChannelsClosed{0};
    std::atomic<int> staleChannelsLeftToAgent{0};
};

// The table is the session's P2PStreamLink: the tiles play through it.
class P2PStreamTable : public P2PStreamLink, public std::enable_shared_from_this<P2PStreamTable> {
public:
    // What the table reads of its session; each is called under the table's lock but
    // controlChannelOf, which is called outside it.
    struct SessionView {
        std::function<bool()> running;
        // The session's control channel, or none.
        std::function<std::shared_ptr<RtcChannel>()> controlChannel;
        // pc is the session's current connection.
        std::function<bool(const std::shared_ptr<RtcPeer>&)> isCurrentConnection;
        // The session's control channel while token names it; none otherwise.
        std::function<std::shared_ptr<RtcChannel>(uint64_t token)> controlChannelOf;
    };

    explicit P2PStreamTable(SessionView session);
    P2PStreamTable(const P2PStreamTable&) = delete;
    P2PStreamTable& operator=(const P2PStreamTable&) = delete;

    // A stream is named by its address ("rtsp://p2p://<uuid>/<path>"); its channel is
    // "rtspch" + MD5 of it. Attach binds the delivery handle to the address and sends
    // "openStream" on control (the session's control channel when empty, none when
    // controlGone: the caller's channel is gone): 0 submitted, 1 not ready, 2 already
    // running (or pending), 3 failed.
    int attach(const std::string& address, const std::shared_ptr<P2PPlayerDelivery>& delivery,
               const std::shared_ptr<RtcChannel>& control, bool controlGone = false);
    // The player's handle on the control channel of controlToken (0: the session's;
    // one no longer the session's names none: not ready).
    int attachPlayerToRtspToken(const std::string& address, CRtspPlayer* player, uint64_t controlToken) override;
    // True while the address is pending for this handle, or its bridge runs for it.
    bool hasRtspPlayback(const std::string& address, const std::shared_ptr<P2PPlayerDelivery>& delivery) const override;
    // Ends this handle's stream: "closeStream" on control (when it is still the open
    // control channel of the session), then the bridge stops. A handle that owns
    // nothing changes nothing.
    void release(const std::string& address, const std::shared_ptr<P2PPlayerDelivery>& delivery,
                 const std::shared_ptr<RtcChannel>& control);
    // release on the control channel controlToken names.
    void releaseRtspPlayback(const std::string& address, const std::shared_ptr<P2PPlayerDelivery>& delivery,
                             uint64_t controlToken) override;
    // "closeStream" on the session's open control channel.
    void requestCloseRtspStream(const std::string& address) override;
    // "closeStream" on channel; false when it was not sent.
    bool sendClose(const std::string& address, const std::shared_ptr<RtcChannel>& channel);
    // Forgets the stream and stops its bridge; tells the agent nothing. A channel the
    // agent was sent "closeStream" for is left to the agent to close.
    void stopRtspStream(const std::string& address) override;
    // 0 no bridge, else the bridge's state (3 once stopped).
    int state(const std::string& address) const;
    // The bridge of the address (shared: it may stop meanwhile, never dangle), or none.
    std::shared_ptr<P2PRtspClientBridge> bridgeFor(const std::string& address) const;

    // A "rtspch…" channel the agent opened on connection pc: bound to its pending
    // request, or closed.
    void accept(const std::shared_ptr<RtcPeer>& pc, const std::shared_ptr<RtcChannel>& channel);
    // The agent's "streamOpened"/"streamClosed" (counted and logged).
    void noteOpened();
    void noteClosed();
    // Session stop: every stream channel and bridge ends, pending bindings go.
    void stopAll();
    // Session start: pending bindings and the due stale channels go.
    void clearPending();
    // The messages the stream channels took in, for the supervisor.
    uint64_t messagesSeen() const;

    const P2PStreamCounters& counters() const { return counters_; }

private:
    void onChannelClosed(const std::string& label, const std::shared_ptr<RtcChannel>& channel);
    // Under the lock: counts one due stale channel of label off; false when none was due.
    // *agentCloses tells whether the agent was sent "closeStream" for its request.
    bool takeStaleChannel(const std::string& label, bool* agentCloses = nullptr);
    void clearPendingLocked();

    const SessionView session_;
    P2PStreamCounters counters_;

    // Each address has at most one entry across the three maps.
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<P2PPlayerDelivery>> pendingBindings_; // by address
    std::map<std::string, std::shared_ptr<RtcChannel>> channels_;               // by label
    std::map<std::string, std::shared_ptr<P2PRtspClientBridge>> bridges_;       // by label
    // A label names every request for its address alike, so the agent's channel for a
    // request dropped before its channel came may still arrive: how many are due per
    // label, and the labels bound while one was due (the bound channel may be stale).
    // Each due channel notes whether its request was ended with "closeStream": the
    // agent closes that channel itself, and a close from our end as well resets the
    // stream from both ends at once, which keeps its id taken in the library for a
    // while, when the agent may already have opened the next channel on that id.
    std::map<std::string, std::deque<bool>> staleChannelsDue_;
    // Bound while one was due: whether the agent closes the bound channel if it is the stale one.
    std::map<std::string, bool> unsureBindings_;
    // Labels sent "closeStream" since their last "openStream".
    std::set<std::string> closeStreamSent_;
};
