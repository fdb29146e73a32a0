// Answer delivery: the answer leaves whole once its SDP holds a candidate line, once
// per connection however many triggers race.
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

} // namespace

bool P2PRtcPeer::trySendLocalAnswer(const std::shared_ptr<RtcPeer>& pc, const char* reason)
{
    if (!pc || !flags_.running.load() || !flags_.offerApplied.load() || !conn_.isCurrent(pc))
        return false;
    std::string sdp = pc->localDescription();
    if (sdp.empty() || sdp.find("a=candidate:") == std::string::npos)
        return false; // it waits for its first candidate
    bool answered = false;
    if (!answer_.claim(pc, flags_.verifyCodeRejected, &answered))
        return answered;
    bool sent = false;
    auto finish = [&] { answer_.finish(pc, sent, *clock_); };
    bool current = false;
    uint64_t offerRequest = 0;
    {
        std::lock_guard<std::mutex> lock(conn_.mutex);
        current = conn_.peer == pc;
        offerRequest = conn_.offerRequest;
    }
    if (!flags_.running.load() || !flags_.offerApplied.load() || !current) {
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
    if (verdict == P2PAnswerVerdict::NoValidReply && (!flags_.running.load() || !conn_.isCurrent(pc))) {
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
        flags_.verifyCodeRejected.store(true);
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
