// Session state and loss reasons.
#include "p2p/session/p2p_session_state.h"

#include "app/p2p_session_reasons.h"

// Maps the session's flags to one state by the first test that matches, so reordering the tests
// changes results, and supplies the text for a loss reason and the reset of the channel marks.
P2PSessionState p2pSessionStateOf(const P2PSessionFlags& flags)
{
    if (flags.verifyCodeRejected)
        return P2PSessionVerifyCodeError;
    if (!flags.running || !flags.hasPeerConnection)
        return P2PSessionIdle;
    if (!flags.offerApplied)
        return P2PSessionNoOffer;
    if (flags.iceState == 4)
        return P2PSessionFailed;
    if (flags.controlChannelOpen)
        return P2PSessionConnected;
    // ICE state 5 passes both ICE tests, so without an open channel it shows as connecting.
    if (flags.iceState == 2 || flags.iceState == 3)
        return P2PSessionWaitingChannel;
    return P2PSessionConnecting;
}

const char* p2pSessionReasonText(int reason)
{
    switch (reason) {
    case P2PSessionReasonChannelClosedByAgent:
        return kP2PReasonControlClosed;
    case P2PSessionReasonChannelSilent:
        return kP2PReasonControlSilent;
    case P2PSessionReasonDeviceListTooLarge:
        return kP2PReasonDeviceListTooLarge;
    default:
        return "";
    }
}

void P2PChannelMarks::clear()
{
    closed.store(false);
    openedAtMs.store(0);
    lastMessageAtMs.store(0);
    deviceListSinceOpen.store(false);
    // Lets the supervisor count the next loss; lossReason stays until its endChannelLossRun().
    lossCounted.store(false);
}
