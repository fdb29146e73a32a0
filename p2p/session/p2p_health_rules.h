// The supervisor's health rules: from one look at a session's flags, whether it
// is broken (and why) and whether its answer is overdue. Pure, so each rule and
// each deadline is tested on its own.
#pragma once

#include <cstdint>

// The supervisor's intervals, in milliseconds of the session's clock.
struct P2PSupervisorTimings {
    int checkIntervalMs = 1000;   // between health checks
    int backoffStartMs = 1000;    // the first restart's back-off
    int backoffMaxMs = 15000;     // the back-off doubles up to this
    int answerDeadlineMs = 5000;  // an answer ready but unsent this long is sent
    int answerToIceMs = 20000;    // an answer sent this long ago without ICE up: new offer
    // An open control channel from which nothing came this long is lost (the
    // heartbeat's PING every 2 s draws a PONG).
    int channelSilenceMs = 12000;
    // A control channel open this long ends a run of losses: the back-off and the
    // reason start afresh.
    int channelSettledMs = 30000;
};

// One look at the session.
struct P2PHealthInput {
    int64_t nowMs = 0;
    // 0 New, 1 Checking, 2 Connected, 3 Completed, 4 Failed, 5 Disconnected, 6 Closed.
    int iceState = 0;
    bool running = false;
    bool hasPeerConnection = false;
    bool offerApplied = false;
    bool signallingActive = false;
    bool hadConnection = false;
    // The channel was open (flag), the slot holds an open channel, the channel
    // that had opened has closed since.
    bool controlChannelFlag = false;
    bool controlChannelOpen = false;
    bool controlChannelClosed = false;
    // When the last message came on the open control channel (its opening counts); 0 none.
    int64_t lastControlMessageAtMs = 0;
    // The answer state of the current connection.
    bool answerSent = false;
    bool answerSending = false;
    int64_t localDescriptionAtMs = 0; // 0: no local answer yet
    int64_t answerSentAtMs = 0;       // 0: not sent
};

// Why a restart is wanted; several may hold at once.
enum P2PHealthCause : unsigned {
    P2PHealthIceDown = 1u << 0,        // ICE Failed or Closed
    P2PHealthChannelLost = 1u << 1,    // the control channel that had opened closed
    P2PHealthChannelSilent = 1u << 2,  // open, but nothing came for the silence interval
    P2PHealthNoConnection = 1u << 3,   // running, no peer connection, no signalling under way
    P2PHealthNoOffer = 1u << 4,        // no offer applied and no signalling under way
    P2PHealthAnswerStale = 1u << 5,    // the answer brought no connection in time
};

struct P2PHealthVerdict {
    unsigned causes = 0;     // P2PHealthCause bits; a restart is wanted when not 0
    bool sendAnswer = false; // the ready answer is overdue: send it now
};

P2PHealthVerdict p2pHealthVerdict(const P2PHealthInput& in, const P2PSupervisorTimings& timings);
