// Session state and loss reasons.
#include "p2p/session/p2p_session_state.h"

#include <QtGlobal>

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
    if (flags.iceState == 2 || flags.iceState == 3)
        return P2PSessionWaitingChannel;
    return P2PSessionConnecting;
}

const char* p2pSessionReasonText(int reason)
{
    switch (reason) {
    case P2PSessionReasonChannelClosedByAgent:
        return QT_TRANSLATE_NOOP("P2PSessionReason", "The agent keeps closing the control link");
    case P2PSessionReasonChannelSilent:
        return QT_TRANSLATE_NOOP("P2PSessionReason", "The agent stops answering on the control link");
    case P2PSessionReasonDeviceListTooLarge:
        return QT_TRANSLATE_NOOP("P2PSessionReason", "The agent's camera list is too large to be received");
    default:
        return "";
    }
}
