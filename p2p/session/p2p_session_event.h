// The events a remote agent session reports to its observer.
#pragma once

#include <cstdint>
#include <string>

// What a session went through, for a shell tool or a test to follow. Delivered on
// the session's threads; the observer must not block.
struct P2PSessionEvent {
    enum Kind {
        SignalConnected, // text: the server's URL
        SignalFailed,    // text: why
        OfferApplied,    // value: offer bytes, value2: its candidate lines
        AnswerSent,      // text: the reason that sent it
        AnswerRefused,   // text: the server's message
        IceConnected,
        ChannelOpen,
        ChannelClosed, // the open control channel closed under the session
        ChannelSilent, // value: ms since anything came on the open control channel
        Pong,
        ConnectionDown, // text: the state
        NoServer,
    };
    Kind kind;
    std::string text;
    int64_t value = 0;
    int64_t value2 = 0;
};
