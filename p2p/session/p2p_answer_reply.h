// The answer as it leaves for the signalling server, and the server's verdict on it.
#pragma once

#include <string>

enum class P2PAnswerVerdict {
    Accepted,     // "status" "ok"
    CodeRefused,  // "status" "error" with "message" "Invalid verify code"
    Refused,      // any other "status": the answer may be sent again
    NoValidReply, // empty, not JSON, or no "status" text: the answer may be sent again
};

// The server's reply text read as a verdict; *message gets its "message" text (empty
// when none).
P2PAnswerVerdict p2pAnswerVerdictOf(const std::string& reply, std::string* message);

// The SDP as it is sent: the first "a=setup:actpass" becomes "a=setup:active" (the
// client takes the DTLS client role); an SDP without it is sent as it is.
std::string p2pAnswerSdpForServer(std::string sdp);
