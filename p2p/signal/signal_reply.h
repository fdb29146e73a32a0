// The signalling server's replies: a JSON object that carries "status". What a
// request makes of one is read here, apart from the socket.
#pragma once

#include <string>

struct P2PSignalReply {
    enum class Kind {
        NotReply, // not a JSON object with "status": a push, not the awaited reply
        Ok,       // "status" is the string "ok"
        NoOffer,  // "status" "error" with "message" "No offer found"
        Failed,   // any other status
    };
    Kind kind = Kind::NotReply;
    // An Ok reply's "offer" when it is a string; empty otherwise.
    std::string offer;
};

// Reads one message of the signalling server. Never throws.
P2PSignalReply p2pReadSignalReply(const std::string& text);
