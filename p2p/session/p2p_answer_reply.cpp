// The answer's setup rewrite and the server's verdict.
#include "p2p/session/p2p_answer_reply.h"

#include <nlohmann/json.hpp>

// Sorts the server's reply into a verdict by its JSON fields and settles the DTLS role in the
// outgoing SDP by a single text replacement.
P2PAnswerVerdict p2pAnswerVerdictOf(const std::string& reply, std::string* message)
{
    message->clear();
    // With exceptions off, empty or broken text parses to a discarded value, which is not an
    // object and so fails the next check.
    const nlohmann::json r = nlohmann::json::parse(reply, nullptr, false);
    if (!r.is_object())
        return P2PAnswerVerdict::NoValidReply;
    const auto text = r.find("message");
    // Filled before the status is looked at, so even a NoValidReply can carry a message.
    if (text != r.end() && text->is_string())
        *message = text->get<std::string>();
    const auto status = r.find("status");
    if (status == r.end() || !status->is_string())
        return P2PAnswerVerdict::NoValidReply;
    if (*status == "ok")
        return P2PAnswerVerdict::Accepted;
    if (*status == "error" && *message == "Invalid verify code")
        return P2PAnswerVerdict::CodeRefused;
    return P2PAnswerVerdict::Refused;
}

std::string p2pAnswerSdpForServer(std::string sdp)
{
    static const std::string kPassive = "a=setup:actpass";
    const size_t setup = sdp.find(kPassive);
    if (setup != std::string::npos)
        sdp.replace(setup, kPassive.size(), "a=setup:active");
    return sdp;
}
