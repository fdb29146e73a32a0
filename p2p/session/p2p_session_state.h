// The one state every view shows of a remote agent session, decided from the
// session's flags, and the reason shown beside it when a loss keeps coming back.
#pragma once

#include <atomic>
#include <cstdint>

enum P2PSessionState : int {
    P2PSessionIdle = 0,
    P2PSessionNoOffer = 1,
    P2PSessionConnecting = 2,
    P2PSessionWaitingChannel = 3,
    P2PSessionConnected = 4,
    P2PSessionFailed = 5,
    P2PSessionVerifyCodeError = 6,
};

// The flags the state is read from, as the session holds them.
struct P2PSessionFlags {
    bool verifyCodeRejected = false;
    bool running = false;
    bool hasPeerConnection = false;
    bool offerApplied = false;
    // 0 New, 1 Checking, 2 Connected, 3 Completed, 4 Failed, 5 Disconnected, 6 Closed.
    int iceState = 0;
    bool controlChannelOpen = false;
};

// The first rule that matches: refused code, not running, no connection, no offer,
// ICE failed (even with the channel flag still set), channel open, ICE up, else
// connecting.
P2PSessionState p2pSessionStateOf(const P2PSessionFlags& flags);

// Why the session keeps losing its control channel, once the same cause came twice
// in a row; None while it holds, or before the cause repeats.
enum P2PSessionReason : int {
    P2PSessionReasonNone = 0,
    // The agent closes "onvifch" while the connection stays up.
    P2PSessionReasonChannelClosedByAgent = 1,
    // The channel stays open but nothing comes from the agent any more.
    P2PSessionReasonChannelSilent = 2,
    // The channel was lost (closed or silent) while the agent's device list was on
    // its way: a message over what the WebRTC library takes in never arrives.
    P2PSessionReasonDeviceListTooLarge = 3,
};

// The operator's words for a reason (English source text from
// app/p2p_session_reasons.h, shown translated by app/p2p_session_texts.h); empty for
// None and unknown values.
const char* p2pSessionReasonText(int reason);

// The marks a session keeps of its control channel, for the supervisor: the one that
// had opened closed since (a loss the supervisor heals), when it opened and when its
// last message came (clock ms, 0 none), whether a device list came since it opened,
// whether the supervisor counted its loss, and the reason of a run of losses.
// Atomics, no lock.
struct P2PChannelMarks {
    std::atomic<bool> closed{false};
    std::atomic<int64_t> openedAtMs{0};
    std::atomic<int64_t> lastMessageAtMs{0};
    std::atomic<bool> deviceListSinceOpen{false};
    std::atomic<bool> lossCounted{false};
    std::atomic<P2PSessionReason> lossReason{P2PSessionReasonNone};

    // A fresh start: every mark but the loss reason clears.
    void clear();
};
