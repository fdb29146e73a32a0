// Answer delivery and the connection hooks: the answer leaves whole once its SDP
// holds a candidate line, once per connection however many triggers race; the
// connection's state changes drive the statistics monitor and the supervisor.
#include "p2p/session/p2p_rtc_peer.h"

#include "base/sys_log.h"
#include "p2p/session/p2p_answer_reply.h"
#include "p2p/session/p2p_stats_monitor.h"

namespace {

// The value of an SDP attribute line ("a=NAME:VALUE"); "?" when absent.
std::string sdpAttribute(const std::string& sdp, const std::string& name)
{
    const size_t at = sdp.find("a=" + name + ":");
    if (at == std::string::npos)
        return "?";
    const size_t from = at + name.size() + 3;
    const size_t end = sdp.find_first_of("\r\n", from);
    return sdp.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// The numbering the session keeps: 0 New, 1 Checking, 2 Connected,
// 3 Completed, 4 Failed, 5 Disconnected, 6 Closed.
int iceStateNumber(RtcIceState state)
{
    switch (state) {
    case RtcIceState::New: return 0;
    case RtcIceState::Checking: return 1;
    case RtcIceState::Connected: return 2;
    case RtcIceState::Completed: return 3;
    case RtcIceState::Failed: return 4;
    case RtcIceState::Disconnected: return 5;
    case RtcIceState::Closed: return 6;
    }
    return 0;
}

} // namespace

bool P2PRtcPeer::trySendLocalAnswer(const std::shared_ptr<RtcPeer>& pc, const char* reason)
{
    if (!pc || !running_.load() || !offerApplied_.load() || !isCurrentConnection(pc))
        return false;
    std::string sdp = pc->localDescription();
    if (sdp.empty() || sdp.find("a=candidate:") == std::string::npos)
        return false; // it waits for its first candidate
    bool answered = false;
    if (!answer_.claim(pc, verifyCodeRejected_, &answered))
        return answered;
    bool sent = false;
    auto finish = [&] { answer_.finish(pc, sent, *clock_); };
    bool current = false;
    uint64_t offerRequest = 0;
    {
        std::lock_guard<std::mutex> lock(connectionMutex_);
        current = peerConnection_ == pc;
        offerRequest = connectionOfferRequest_;
    }
    if (!running_.load() || !offerApplied_.load() || !current) {
        finish();
        return false;
    }
    struct Done {
        P2PRtcPeer* self;
        const std::shared_ptr<RtcPeer>& pc;
        ~Done()
        {
            if (self->seams_.answerStep)
                self->seams_.answerStep(pc, "answer done");
        }
    } done{this, pc};
    if (seams_.answerStep)
        seams_.answerStep(pc, "answer leaving");
    sdp = p2pAnswerSdpForServer(std::move(sdp));
    seams_.counters.answerRequests.fetch_add(1);
    // Which connection an answer belongs to, for a peer that reports another's.
    log_ios_print(LL_DEBUG, "[Client] answer of connection %p: ice-ufrag=%s fingerprint=%s\r\n",
                  static_cast<const void*>(pc.get()), sdpAttribute(sdp, "ice-ufrag").c_str(),
                  sdpAttribute(sdp, "fingerprint").c_str());
    // Not sent once the session asked for another offer meanwhile (a restart): the
    // agent's newer offer would take it for its own.
    const std::string reply = signal_.sendAnswer(deviceId_, sdp, verificationCode(), offerRequest);
    std::string message;
    const P2PAnswerVerdict verdict = p2pAnswerVerdictOf(reply, &message);
    if (verdict == P2PAnswerVerdict::NoValidReply && (!running_.load() || !isCurrentConnection(pc))) {
        finish();
        return false; // a replaced connection: nothing to report
    }
    if (verdict == P2PAnswerVerdict::NoValidReply) {
        finish();
        log_ios_print(LL_ERROR, "[P2P] Signal server returned no valid response to the SDP answer.\r\n");
        return false;
    }
    if (verdict == P2PAnswerVerdict::CodeRefused) {
        // Marked before the sending mark goes: whoever finds the answer free again
        // also finds the code refused.
        verifyCodeRejected_.store(true);
        finish();
        log_ios_print(LL_ERROR, "[P2P] Invalid verification code.\r\n");
        emit(P2PSessionEvent::AnswerRefused, message);
        // The stop joins threads: it runs on the supervisor, never here.
        stopAsync();
        return false;
    }
    if (verdict == P2PAnswerVerdict::Accepted) {
        sent = true;
        finish();
        log_ios_print(LL_INFO, "[Client] ANSWER sent successfully (%s).\r\n", reason ? reason : "ICE");
        emit(P2PSessionEvent::AnswerSent, reason ? reason : "ICE");
        return true;
    }
    finish();
    log_ios_print(LL_ERROR, "[P2P] Signal server did not accept the SDP answer.\r\n");
    return false;
}

RtcPeerCallbacks P2PRtcPeer::makeHooks(const std::shared_ptr<std::weak_ptr<RtcPeer>>& pcSlot)
{
    std::weak_ptr<P2PRtcPeer> weak = weak_from_this();
    // Each hook runs on the event thread; it finds its session and connection, and
    // does nothing for a session that stopped or a connection that was replaced.
    auto guarded = [weak, pcSlot](auto fn) {
        return [weak, pcSlot, fn](auto... args) {
            std::shared_ptr<P2PRtcPeer> self = weak.lock();
            std::shared_ptr<RtcPeer> pc = pcSlot->lock();
            if (!self || !pc || !self->running_.load() || !self->isCurrentConnection(pc))
                return;
            fn(self.get(), pc, args...);
        };
    };
    RtcPeerCallbacks hooks;
    hooks.on_state = guarded([](P2PRtcPeer* self, const std::shared_ptr<RtcPeer>& pc, RtcPeerState state) {
        self->onConnectionState(pc, state);
    });
    hooks.on_ice_state = guarded([](P2PRtcPeer* self, const std::shared_ptr<RtcPeer>& pc, RtcIceState state) {
        self->onIceState(pc, state);
    });
    hooks.on_gathering = guarded([](P2PRtcPeer* self, const std::shared_ptr<RtcPeer>& pc, RtcGatheringState state) {
        self->onGathering(pc, state);
    });
    hooks.on_answer = guarded([](P2PRtcPeer* self, const std::shared_ptr<RtcPeer>& pc, bool ok,
                                 const std::string& error) { self->onLocalAnswer(pc, ok, error); });
    hooks.on_data_channel = guarded([](P2PRtcPeer* self, const std::shared_ptr<RtcPeer>& pc,
                                       std::shared_ptr<RtcChannel> channel) {
        self->bindIncomingChannel(pc, std::move(channel));
    });
    return hooks;
}

void P2PRtcPeer::onLocalAnswer(const std::shared_ptr<RtcPeer>& pc, bool ok, const std::string& error)
{
    if (!ok) {
        log_ios_print(LL_ERROR, "[Client] The offer was not answered: %s\r\n", error.c_str());
        return;
    }
    log_ios_print(LL_INFO, "[Client] LocalDescription set, type=answer\r\n");
    answer_.noteLocalDescription(pc, *clock_);
    // Whole descriptions: with loopback-only or host candidates the answer may
    // already hold its first candidate.
    trySendLocalAnswer(pc, "local ANSWER with candidates");
}

void P2PRtcPeer::onGathering(const std::shared_ptr<RtcPeer>& pc, RtcGatheringState state)
{
    if (state != RtcGatheringState::Complete)
        return;
    log_ios_print(LL_INFO, "[Client] ICE gathering complete; ensuring ANSWER is sent.\r\n");
    trySendLocalAnswer(pc, "ICE gathering complete");
}

void P2PRtcPeer::onConnectionState(const std::shared_ptr<RtcPeer>& pc, RtcPeerState state)
{
    log_ios_print(LL_INFO, "[RTC-CLIENT] State -> %s\r\n", rtcPeerStateText(state));
    // A replaced connection's late fall says nothing of the current one: acting on
    // it would restart the new session at once and undo the back-off.
    if (!isCurrentConnection(pc))
        return;
    if (state == RtcPeerState::Connected) {
        hadConnection_.store(true);
        log_ios_print(LL_INFO, "[P2P] CONNECTED -> starting RTT monitor\r\n");
        p2p_start_stats_monitor(this);
        // After a lost control channel the back-off holds until a channel lasts:
        // an agent that keeps dropping it is not reconnected at the first step forever.
        if (supervisor_ && !supervisor_->inChannelLossRun())
            supervisor_->resetBackoff();
        return;
    }
    if (state == RtcPeerState::Disconnected || state == RtcPeerState::Failed || state == RtcPeerState::Closed) {
        offerApplied_.store(false);
        dcOpened_.store(false);
        log_ios_print(LL_WARN, "[P2P] RTC-State DOWN (%s) -> resetting offer + dcOpened\r\n", rtcPeerStateText(state));
        emit(P2PSessionEvent::ConnectionDown, rtcPeerStateText(state));
        // Only a connection that was up asks for an immediate restart; one that never
        // came up (an offer left behind by an agent that is gone) keeps the back-off.
        if (supervisor_ && hadConnection_.exchange(false)) {
            log_ios_print(LL_WARN, "[P2P] FAST-RESTART triggered\r\n");
            supervisor_->forceImmediateReconnect();
        }
        p2p_stop_stats_monitor(this);
    }
}

void P2PRtcPeer::onIceState(const std::shared_ptr<RtcPeer>& pc, RtcIceState state)
{
    if (!isCurrentConnection(pc))
        return; // a replaced connection's ICE says nothing of the current one
    const int number = iceStateNumber(state);
    iceState_.store(number);
    log_ios_print(LL_INFO, "[ICE-CLIENT] State -> %s\r\n", rtcIceStateText(state));
    if (number == 4 || number == 5 || number == 6) {
        offerApplied_.store(false);
        dcOpened_.store(false);
        log_ios_print(LL_WARN, "[P2P] ICE-State DOWN (%s) -> resetting offer + dcOpened\r\n", rtcIceStateText(state));
    } else if (number == 2 || number == 3) {
        hadConnection_.store(true);
        emit(P2PSessionEvent::IceConnected);
        trySendLocalAnswer(pc, "direct ICE connected");
    }
}
