// The JSON messages of the control channel: their type.
#include "p2p/control/p2p_control_message.h"

#include "base/sys_log.h"

#include <nlohmann/json.hpp>

std::string p2pControlMessageType(const std::string& text)
{
    if (text.empty() || text[0] != '{')
        return std::string();
    nlohmann::json message;
    try {
        message = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        log_ios_print(LL_ERROR, "[P2P-CLIENT][JSON] Parse error: %.200s\r\n", e.what());
        return std::string();
    }
    if (!message.is_object())
        return std::string();
    const auto type = message.find("type");
    if (type == message.end()) {
        log_ios_print(LL_ERROR, "[P2P-CLIENT] Missing 'type' in JSON.\r\n");
        return std::string();
    }
    return type->is_string() ? type->get<std::string>() : std::string();
}
