// The supervisor's health rules.
#include "p2p/session/p2p_health_rules.h"

namespace {

bool iceUp(int ice)
{
    return ice == 2 || ice == 3;
}

} // namespace

P2PHealthVerdict p2pHealthVerdict(const P2PHealthInput& in, const P2PSupervisorTimings& timings)
{
    P2PHealthVerdict v;
    if (in.iceState == 4 || in.iceState == 6)
        v.causes |= P2PHealthIceDown;
    // The close handler clears the channel flag, so a flag still set with no open
    // channel and a recorded close are the same loss.
    if ((in.controlChannelFlag && !in.controlChannelOpen) || in.controlChannelClosed)
        v.causes |= P2PHealthChannelLost;
    else if (in.controlChannelFlag && in.lastControlMessageAtMs != 0
             && in.nowMs - in.lastControlMessageAtMs >= timings.channelSilenceMs)
        v.causes |= P2PHealthChannelSilent;
    if (!in.hasPeerConnection && in.running && !in.signallingActive)
        v.causes |= P2PHealthNoConnection;
    if (!in.offerApplied && !in.signallingActive)
        v.causes |= P2PHealthNoOffer;
    v.sendAnswer = in.hasPeerConnection && !in.answerSent && !in.answerSending && in.localDescriptionAtMs != 0
                   && in.nowMs - in.localDescriptionAtMs >= timings.answerDeadlineMs;
    if (!iceUp(in.iceState) && in.answerSent && in.answerSentAtMs != 0
        && in.nowMs - in.answerSentAtMs >= timings.answerToIceMs)
        v.causes |= P2PHealthAnswerStale;
    return v;
}
