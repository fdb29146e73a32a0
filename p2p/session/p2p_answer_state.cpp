// The answer state of a session.
#include "p2p/session/p2p_answer_state.h"

#include "p2p/session/p2p_clock.h"

// Tracks one connection's answer from idle to sending, then to sent or back to idle. claim and
// finish bracket a send made with the lock released, and the marks are wiped when claim, adopt or
// noteLocalDescription names another connection, so a late finish for the old one changes nothing.
// The accepted offer text stands outside this cycle: clear and a change of connection both leave
// it.
void P2PAnswerState::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    connection_.reset();
    sending_ = false;
    sent_ = false;
    localDescriptionAtMs_ = 0;
    answerSentAtMs_ = 0;
}

// The caller already holds mutex_; it is not recursive, so locking here would deadlock.
void P2PAnswerState::adoptLocked(const std::shared_ptr<RtcPeer>& pc)
{
    if (connection_.lock() == pc)
        return;
    connection_ = pc;
    sending_ = false;
    sent_ = false;
    localDescriptionAtMs_ = 0;
    answerSentAtMs_ = 0;
}

void P2PAnswerState::adopt(const std::shared_ptr<RtcPeer>& pc)
{
    std::lock_guard<std::mutex> lock(mutex_);
    adoptLocked(pc);
}

bool P2PAnswerState::claim(const std::shared_ptr<RtcPeer>& pc, const std::atomic<bool>& codeRefused, bool* answered)
{
    std::lock_guard<std::mutex> lock(mutex_);
    adoptLocked(pc);
    // A refused code is final: a trigger that comes between the refusal and the
    // stop it queued sends nothing more.
    if (codeRefused.load()) {
        *answered = false;
        return false;
    }
    // Of two racing triggers the first gets true; the second gets false, with *answered false
    // during the send and true once it was accepted.
    if (sent_ || sending_) {
        *answered = sent_;
        return false;
    }
    sending_ = true;
    return true;
}

void P2PAnswerState::finish(const std::shared_ptr<RtcPeer>& pc, bool sent, P2PClock& clock)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (connection_.lock() != pc)
        return;
    // After a failed send sent_ stays false, so the next claim may try again.
    if (sent) {
        sent_ = true;
        answerSentAtMs_ = clock.nowMs();
    }
    sending_ = false;
}

void P2PAnswerState::noteLocalDescription(const std::shared_ptr<RtcPeer>& pc, P2PClock& clock)
{
    std::lock_guard<std::mutex> lock(mutex_);
    adoptLocked(pc);
    // Zero means not yet noted, so a repeated call keeps the first time.
    if (localDescriptionAtMs_ == 0)
        localDescriptionAtMs_ = clock.nowMs();
}

P2PAnswerState::Snapshot P2PAnswerState::snapshot() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return Snapshot{sent_, sending_, localDescriptionAtMs_, answerSentAtMs_};
}

bool P2PAnswerState::isAcceptedOffer(const std::string& sdp) const
{
    if (sdp.empty())
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    return !acceptedOfferSdp_.empty() && acceptedOfferSdp_ == sdp;
}

void P2PAnswerState::rememberAcceptedOffer(const std::string& sdp)
{
    std::lock_guard<std::mutex> lock(mutex_);
    acceptedOfferSdp_ = sdp;
}
