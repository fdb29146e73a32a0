// The answer state of a session: which connection the answer belongs to, whether
// its send is under way or the server accepted it, when the local answer appeared
// and when it was accepted, and the text of the last accepted offer.
//
// Lock: its own lock (the answer lock), never held across a send or a wait; the
// session's refused-code flag is read under it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class P2PClock;
class RtcPeer;

class P2PAnswerState {
public:
    struct Snapshot {
        bool sent = false;
        bool sending = false;
        // Clock ms; 0 none.
        int64_t localDescriptionAtMs = 0;
        int64_t answerSentAtMs = 0;
    };

    // Forgets the connection and its answer (a session start).
    void clear();
    // Starts afresh for pc unless the state already belongs to it.
    void adopt(const std::shared_ptr<RtcPeer>& pc);
    // Takes pc's send: true when the caller sends the answer now. Otherwise
    // *answered is what the trigger answers: false for a refused code, else whether
    // the answer was accepted (a send under way counts as not yet).
    bool claim(const std::shared_ptr<RtcPeer>& pc, const std::atomic<bool>& codeRefused, bool* answered);
    // Ends the caller's send of pc's answer; nothing once the state went to another
    // connection. sent: the server accepted it (now on clock).
    void finish(const std::shared_ptr<RtcPeer>& pc, bool sent, P2PClock& clock);
    // pc's local answer appeared (the first time counts).
    void noteLocalDescription(const std::shared_ptr<RtcPeer>& pc, P2PClock& clock);
    Snapshot snapshot() const;

    // sdp is the offer last accepted.
    bool isAcceptedOffer(const std::string& sdp) const;
    void rememberAcceptedOffer(const std::string& sdp);

private:
    void adoptLocked(const std::shared_ptr<RtcPeer>& pc);

    mutable std::mutex mutex_;
    std::string acceptedOfferSdp_;
    std::weak_ptr<RtcPeer> connection_;
    bool sending_ = false;
    bool sent_ = false;
    int64_t localDescriptionAtMs_ = 0;
    int64_t answerSentAtMs_ = 0;
};
