// The JSON messages of the control channel "onvifch": reading a message's type and
// a SOAP reply, apart from the session that acts on them.
#pragma once

#include <cstdint>
#include <string>

// The "type" of a JSON control message; empty for text that is not a JSON object,
// that does not parse (logged), or that has no string "type" (logged when absent).
std::string p2pControlMessageType(const std::string& text);

// One "soapResp": the request id it answers (0 when absent or unusable), the agent's
// status held to -1..999, and the body.
struct P2PSoapReply {
    uint64_t rid = 0;
    int status = 0;
    std::string body;
};

// Reads a "soapResp" message; false (logged) when it does not parse or a member has
// the wrong JSON type. Never throws.
bool p2pReadSoapReply(const std::string& text, P2PSoapReply* out);
