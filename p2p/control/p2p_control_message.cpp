// The JSON messages of the control channel: their type and the SOAP replies.
#include "p2p/control/p2p_control_message.h"

#include "base/sys_log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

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

bool p2pReadSoapReply(const std::string& text, P2PSoapReply* out)
{
    using json = nlohmann::json;
    P2PSoapReply reply;
    try {
        const json message = json::parse(text);
        if (!message.is_object())
            throw json::type_error::create(302, "not an object", nullptr);
        const auto id = message.find("rid");
        if (id != message.end() && !id->is_null()) {
            if (!id->is_number())
                throw json::type_error::create(302, "'rid' is not a number", nullptr);
            if (id->is_number_unsigned())
                reply.rid = id->get<uint64_t>();
            else if (id->is_number_float() && std::isfinite(id->get<double>()) && id->get<double>() >= 1 &&
                     id->get<double>() <= 9007199254740992.0)
                reply.rid = static_cast<uint64_t>(id->get<double>());
        }
        // Any number the agent sends stays a status of int range.
        const auto status = message.find("status");
        if (status != message.end() && !status->is_null()) {
            if (!status->is_number())
                throw json::type_error::create(302, "'status' is not a number", nullptr);
            const double value = status->get<double>();
            reply.status = std::isfinite(value) ? static_cast<int>(std::clamp(value, -1.0, 999.0)) : 0;
        }
        reply.body = message.value("body", std::string());
    } catch (const json::exception& e) {
        log_ios_print(LL_ERROR, "[P2P-CLIENT] soapResp dropped: %.200s\r\n", e.what());
        return false;
    }
    *out = std::move(reply);
    return true;
}
