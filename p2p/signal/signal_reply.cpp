// The signalling server's replies, read with nlohmann's parser (no exceptions).
#include "p2p/signal/signal_reply.h"

#include <nlohmann/json.hpp>

P2PSignalReply p2pReadSignalReply(const std::string& text)
{
    P2PSignalReply result;
    const nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
    if (!reply.is_object())
        return result;
    const auto status = reply.find("status");
    if (status == reply.end())
        return result;
    // Only the string "ok" is success; a number or a word elsewhere in the reply is not.
    if (status->is_string() && status->get_ref<const std::string&>() == "ok") {
        result.kind = P2PSignalReply::Kind::Ok;
        const auto offer = reply.find("offer");
        if (offer != reply.end() && offer->is_string())
            result.offer = offer->get<std::string>();
        return result;
    }
    const auto message = reply.find("message");
    const bool noOffer = status->is_string() && status->get_ref<const std::string&>() == "error" &&
                         message != reply.end() && message->is_string() &&
                         message->get_ref<const std::string&>() == "No offer found";
    result.kind = noOffer ? P2PSignalReply::Kind::NoOffer : P2PSignalReply::Kind::Failed;
    return result;
}
