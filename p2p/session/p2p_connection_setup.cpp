// Connection set-up: fetch a usable fresh offer through signalling, make the peer
// connection with its hooks and apply the offer; the facade answers it by itself.
#include "p2p/session/p2p_rtc_peer.h"

#include "app/p2p_session_reasons.h"
#include "base/sys_log.h"
#include "p2p/rtc/rtc_event_queue.h"

#include <nlohmann/json.hpp>

namespace {

constexpr int64_t kOfferDeadlineMs = 6000;
constexpr int kOfferRounds = 50;
constexpr int kRoundSleepMs = 100;
// Early looks, in ms after the first one (right after the server answered the
// request): an agent publishes a few ms after it was asked, so the second catches
// most offers. A "No offer found" there neither waits nor warns.
constexpr int kEarlyLookAtMs[] = {0, 5};
// After early looks that found no offer, the first round looks this much after the
// first: as late as after a pump and a drain of 10 ms each, the time an agent has
// always had to publish before a "No offer found" starts the growing wait.
constexpr int kFirstRoundAfterLookMs = 20;

// The description's "sdp" (empty when absent) into *sdp; true for a usable offer:
// type "offer" and the attributes a DTLS answer needs. Members of the wrong type
// make it unusable.
bool isUsableRemoteOffer(const nlohmann::json& description, std::string* sdp)
{
    sdp->clear();
    if (!description.is_object())
        return false;
    const auto sdpMember = description.find("sdp");
    if (sdpMember != description.end() && sdpMember->is_string())
        *sdp = sdpMember->get<std::string>();
    const auto type = description.find("type");
    if (type == description.end() || !type->is_string() || *type != "offer")
        return false;
    for (const char* needed : {"a=setup:actpass", "a=ice-ufrag:", "a=ice-pwd:", "a=fingerprint:"}) {
        if (sdp->find(needed) == std::string::npos)
            return false;
    }
    return true;
}

} // namespace

bool p2pUsableOfferText(const std::string& text, std::string* sdp)
{
    sdp->clear();
    if (text.empty() || text[0] != '{')
        return false;
    nlohmann::json description = nlohmann::json::parse(text, nullptr, false);
    return !description.is_discarded() && isUsableRemoteOffer(description, sdp);
}

namespace {

int countCandidates(const std::string& sdp)
{
    int count = 0;
    for (size_t at = sdp.find("a=candidate:"); at != std::string::npos; at = sdp.find("a=candidate:", at + 1))
        ++count;
    return count;
}

} // namespace

void P2PRtcPeer::setupClientSignalling()
{
    flags_.signallingActive.store(true);
    struct Clear {
        std::atomic<bool>& flag;
        ~Clear() { flag.store(false); }
    } clearOnExit{flags_.signallingActive};

    // The socket is opened here, on the worker, where a stop cuts the connect.
    if (!signal_.isConnected() && !signal_.isConnecting()) {
        if (!signal_.reconnect()) {
            setStateReason(kP2PReasonSignalUnreachable);
            emit(P2PSessionEvent::SignalFailed, vxp2p::wsFailureName(signal_.lastFailure()));
            return;
        }
        emit(P2PSessionEvent::SignalConnected, signal_.serverUrl());
    }
    log_ios_print(LL_INFO, "[Client] Fetching offer from signal server...\r\n");
    flags_.offerApplied.store(false);
    seams_.clearOfferLooks();
    std::string offerText;
    // The server refuses the request for an id it does not know (or whose device is
    // not online): the operator is told, the offer is still waited for.
    const bool requested = signal_.requestOffer(deviceId_);
    setStateReason(requested ? nullptr : kP2PReasonDeviceUnknown);

    const int64_t deadline = clock_->nowMs() + kOfferDeadlineMs;
    bool repeatedOfferIgnored = false;
    bool staleDescriptionSeen = false;
    std::string sdp;
    bool usable = false;
    // The early looks: an offer the server already holds is taken at once. Only a
    // fresh usable one counts; the rounds judge anything else.
    int waitedMs = 0;
    for (int lookAtMs : kEarlyLookAtMs) {
        if (lookAtMs > waitedMs)
            clock_->sleepFor(lookAtMs - waitedMs, [this] { return !flags_.running.load(); });
        waitedMs = lookAtMs;
        if (!flags_.running.load())
            break;
        seams_.noteOfferLook(clock_->nowMs());
        offerText = signal_.getOfferNow(deviceId_);
        usable = p2pUsableOfferText(offerText, &sdp) && !answer_.isAcceptedOffer(sdp);
        if (usable)
            break;
        offerText.clear();
    }
    if (!usable && flags_.running.load())
        clock_->sleepFor(kFirstRoundAfterLookMs - waitedMs, [this] { return !flags_.running.load(); });
    for (int round = 0;
         !usable && flags_.running.load() && !flags_.offerApplied.load() && clock_->nowMs() < deadline; ++round) {
        signal_.pump();
        seams_.noteOfferLook(clock_->nowMs());
        offerText = signal_.getOffer(deviceId_);
        if (!offerText.empty() && offerText[0] == '{') {
            nlohmann::json description = nlohmann::json::parse(offerText, nullptr, false);
            if (description.is_discarded()) {
                offerText.clear();
            } else {
                usable = isUsableRemoteOffer(description, &sdp);
                if (usable && !answer_.isAcceptedOffer(sdp))
                    break;
                usable = false;
                if (!sdp.empty()) {
                    if (answer_.isAcceptedOffer(sdp)) {
                        repeatedOfferIgnored = true;
                    } else if (!staleDescriptionSeen) {
                        log_ios_print(LL_WARN,
                                      "[Client] Ignoring stale non-offer signaling description; requesting a fresh offer.\r\n");
                        staleDescriptionSeen = true;
                    }
                    offerText.clear();
                }
                if (round % 10 == 9 && staleDescriptionSeen)
                    signal_.requestOffer(deviceId_);
            }
        }
        if (round + 1 >= kOfferRounds)
            break;
        clock_->sleepFor(kRoundSleepMs, [this] { return !flags_.running.load(); });
    }
    if (!usable) {
        if (requested && flags_.running.load())
            setStateReason(kP2PReasonNoOffer);
        if (offerText.empty() || offerText[0] != '{') {
            if (staleDescriptionSeen)
                log_ios_print(LL_ERROR, "[Client] No valid remote offer received; a stale signaling description was ignored.\r\n");
            else if (repeatedOfferIgnored)
                log_ios_print(LL_ERROR, "[Client] No fresh offer received; stale offer was ignored.\r\n");
            else
                log_ios_print(LL_ERROR, "[Client] No valid offer received.\r\n");
        } else {
            log_ios_print(LL_ERROR, "[Client] Signaling description is not a valid remote offer.\r\n");
        }
        return;
    }
    if (sdp.empty()) {
        log_ios_print(LL_ERROR, "[Client] Offer SDP empty\r\n");
        return;
    }
    if (!flags_.running.load())
        return;

    // Its answer may leave only until another offer is requested.
    const uint64_t offerRequest = signal_.offerRequestsSent();

    // Every facade callback is posted to this session's event thread.
    RtcPeerConfig rtcConfig = config_.ice;
    std::weak_ptr<RtcEventQueue> queue = events_;
    rtcConfig.post = [queue](std::function<void()> fn) {
        std::shared_ptr<RtcEventQueue> q = queue.lock();
        return q && q->post(std::move(fn));
    };
    auto pcSlot = std::make_shared<std::weak_ptr<RtcPeer>>();
    std::string error;
    std::shared_ptr<RtcPeer> pc = RtcPeer::create(rtcConfig, handlers_->makeHooks(pcSlot), &error);
    if (!pc) {
        log_ios_print(LL_ERROR, "[Client] Exception creating PeerConnection: %s\r\n", error.c_str());
        return;
    }
    *pcSlot = pc;
    std::shared_ptr<RtcPeer> previous;
    {
        std::lock_guard<std::mutex> lock(conn_.mutex);
        previous = std::move(conn_.peer);
        conn_.peer = pc;
        conn_.offerRequest = offerRequest;
    }
    if (previous)
        previous->close();
    answer_.adopt(pc);
    if (!pc->setRemoteOffer(sdp, &error)) {
        log_ios_print(LL_ERROR, "[Client] setRemoteDescription error: %s\r\n", error.c_str());
        return;
    }
    log_ios_print(LL_INFO, "[Client] Parsed offer type=offer, sdp-len=%zu, connection %p\r\n", sdp.size(),
                  static_cast<const void*>(pc.get()));
    flags_.offerApplied.store(true);
    answer_.rememberAcceptedOffer(sdp);
    emit(P2PSessionEvent::OfferApplied, std::string(), static_cast<int64_t>(offerText.size()), countCandidates(sdp));
    // The facade may have answered and gathered before the offer counted as applied:
    // an answer that already holds a candidate leaves now.
    const int ice = flags_.iceState.load();
    trySendLocalAnswer(pc, ice == 2 || ice == 3 ? "remote offer accepted on direct ICE" : "remote offer accepted");
    log_ios_print(LL_INFO, "[Client] Waiting for a viable ICE path and local ANSWER...\r\n");
}
