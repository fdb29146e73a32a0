// SOAP over the control channel: "soap" out, "soapResp" in by request id, the
// bridge of the ONVIF transport and the warm-up requests of a new channel.
#include "p2p/control/p2p_soap.h"

#include "base/sys_log.h"
#include "onvif/core/onvif_p2p_bridge.h"
#include "p2p/control/p2p_control_message.h"
#include "p2p/control/p2p_devlist.h"
#include "p2p/registry/p2p_registry.h"
#include "p2p/rtc/rtc_channel.h"
#include "p2p/stream/p2p_player_route.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace {

using json = nlohmann::json;

constexpr int kDefaultRpcTimeoutMs = 4000;
constexpr int kWarmUpWaitMs = 5000;
constexpr int kWarmUpTimeoutMs = 5000;
constexpr const char* kDeviceServicePath = "/onvif/device_service";

const char kGetCapabilitiesEnvelope[] =
    "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\">\n"
    "                          <s:Body>\n"
    "                              <tds:GetCapabilities xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"/>\n"
    "                          </s:Body>\n"
    "                      </s:Envelope>";
const char kGetProfilesEnvelope[] =
    "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\">\n"
    "                          <s:Body>\n"
    "                              <trt:GetProfiles xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\"/>\n"
    "                          </s:Body>\n"
    "                      </s:Envelope>";

// A path the caller may ask for on a camera: absolute, not "//", no backslash,
// CR, LF or "#".
bool usablePath(const std::string& path)
{
    return !path.empty() && path[0] == '/' && path.rfind("//", 0) != 0
        && path.find_first_of("\\\r\n#") == std::string::npos;
}

// "p2p://" + host part of a stored address; empty when it has none.
std::string hostPart(const std::string& address)
{
    if (address.rfind("p2p://", 0) != 0)
        return std::string();
    const size_t slash = address.find('/', 6);
    return address.substr(6, slash == std::string::npos ? std::string::npos : slash - 6);
}

} // namespace

std::string p2pSoapReplyBody(const std::string& reply)
{
    const size_t xml = reply.find("<?xml");
    if (xml != std::string::npos)
        return reply.substr(xml);
    if (reply.rfind("HTTP/1.", 0) == 0) {
        const size_t end = reply.find("\r\n\r\n");
        if (end != std::string::npos && end + 4 < reply.size())
            return reply.substr(end + 4);
    }
    return reply;
}

P2PSoapClient::P2PSoapClient(P2PControlSession session, P2PAgentDeviceList& devices)
    : session_(std::move(session)),
      devices_(devices)
{
}

bool P2PSoapClient::post(const std::string& urlOrPath, const std::string& action, const std::string& body,
    int timeoutMs, std::string& reply, const std::string& uuid, int* status)
{
    if (status != nullptr)
        *status = 0;
    const std::shared_ptr<RtcChannel> channel = session_.controlChannel();
    if (!channel || !channel->isOpen()) {
        log_ios_print(LL_WARN, "[P2P-CLIENT] rpcSoapPost: DataChannel not open\r\n");
        return false;
    }
    std::string normalised;
    if (!uuid.empty()) {
        if (!usablePath(urlOrPath))
            return false;
    } else {
        normalised = p2pNormalisedXaddr(urlOrPath);
    }

    const std::vector<p2p_device_info> devices = devices_.devices();
    std::string target;
    std::string deviceUuid;
    bool matched = false;
    for (const p2p_device_info& d : devices) {
        const std::string recordUuid(d.uuid, strnlen(d.uuid, sizeof(d.uuid)));
        const std::string xaddr(d.xaddr, strnlen(d.xaddr, sizeof(d.xaddr)));
        if (!uuid.empty()) {
            if (recordUuid != uuid)
                continue;
            const std::string host = hostPart(xaddr);
            if (host.empty())
                return false;
            target = urlOrPath == kDeviceServicePath ? xaddr : "p2p://" + host + urlOrPath;
        } else {
            if (xaddr != normalised)
                continue;
            target = urlOrPath;
        }
        deviceUuid = recordUuid;
        matched = true;
        break;
    }
    if (!matched || deviceUuid.empty()) {
        log_ios_print(LL_ERROR, "[P2P-CLIENT] No device matched the requested endpoint.\r\n");
        return false;
    }

    std::promise<P2PSoapResponse> promise;
    std::future<P2PSoapResponse> future = promise.get_future();
    uint64_t rid;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pending_.size() >= kP2PMaxPendingSoapRequests) {
            log_ios_print(LL_WARN, "[P2P-CLIENT] %zu SOAP requests already wait for the agent; this one is refused\r\n",
                pending_.size());
            if (status != nullptr)
                *status = 503;
            reply.clear();
            return false;
        }
        rid = ++ridCounter_;
        if (session_.running())
            pending_.emplace(rid, std::move(promise));
        else
            promise.set_value(P2PSoapResponse{503, std::string()});
    }
    auto forget = [this, rid] {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.erase(rid);
    };
    try {
        const json message = {{"type", "soap"}, {"rid", rid}, {"url", target}, {"uuid", deviceUuid},
            {"soapAction", action}, {"body", body}};
        const bool sent = rtcSent(channel->sendText(message.dump()));
        if (sent)
            counters_.requestsSent.fetch_add(1);
        if (!sent) {
            forget();
            // A stop that closed the channel under the send has already
            // answered the request: report that answer, not a bare failure.
            if (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
                return false;
        }
    } catch (const json::exception&) {
        forget(); // a text that is not UTF-8
        return false;
    }

    const int waitMs = timeoutMs > 0 ? timeoutMs : kDefaultRpcTimeoutMs;
    if (future.wait_for(std::chrono::milliseconds(waitMs)) != std::future_status::ready) {
        log_ios_print(LL_WARN, "[P2P-CLIENT] SOAP request timed out (rid=%llu).\r\n", static_cast<unsigned long long>(rid));
        forget();
        return false;
    }
    const P2PSoapResponse response = future.get();
    if (status != nullptr)
        *status = response.status;
    reply = response.body;
    return response.status == 200;
}

void P2PSoapClient::onReply(const std::string& text)
{
    P2PSoapReply reply;
    if (!p2pReadSoapReply(text, &reply)) {
        counters_.repliesDropped.fetch_add(1);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = pending_.find(reply.rid);
    if (it == pending_.end()) {
        counters_.repliesDropped.fetch_add(1); // late, or never asked for
        return;
    }
    it->second.set_value(P2PSoapResponse{reply.status, std::move(reply.body)});
    pending_.erase(it);
}

void P2PSoapClient::completePending(int status)
{
    std::map<uint64_t, std::promise<P2PSoapResponse>> pending;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending.swap(pending_);
    }
    for (auto& entry : pending)
        entry.second.set_value(P2PSoapResponse{status, std::string()});
}

size_t P2PSoapClient::pending() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size();
}

void P2PSoapClient::warmUp()
{
    warmUpRound();
    counters_.warmUpsFinished.fetch_add(1);
}

void P2PSoapClient::warmUpRound()
{
    p2p_device_info first;
    if (!devices_.waitForFirst(kWarmUpWaitMs, &first))
        return;
    std::string url(first.xaddr, strnlen(first.xaddr, sizeof(first.xaddr)));
    if (url.rfind("p2p://", 0) == 0)
        url = "http://" + url.substr(6);
    std::string reply;
    post(url, "http://www.onvif.org/ver10/device/wsdl/GetCapabilities", kGetCapabilitiesEnvelope,
        kWarmUpTimeoutMs, reply);
    if (session_.running())
        post(url, "http://www.onvif.org/ver10/media/wsdl/GetProfiles", kGetProfilesEnvelope, kWarmUpTimeoutMs,
            reply);
}

int p2p_soap_http_handler(const char* id, const char* path, const char* action, const char* request, int timeout_ms,
    char* reply, int size, int* status)
{
    if (status != nullptr)
        *status = 0;
    if (id == nullptr || id[0] == '\0' || reply == nullptr || size <= 1 || request == nullptr || path == nullptr)
        return 0;
    const std::shared_ptr<P2PRegisteredPeer> peer = p2p_registry_peer_for_uuid(id);
    if (!peer)
        return 0;
    std::string text;
    int replyStatus = 0;
    const bool ok = peer->soap().post(path, action != nullptr ? action : "", request, timeout_ms, text, id, &replyStatus);
    if (status != nullptr)
        *status = replyStatus;
    if (!ok && (replyStatus < 400 || replyStatus > 599))
        return 0;
    const std::string body = p2pSoapReplyBody(text);
    if (body.size() >= static_cast<size_t>(size)) {
        log_ios_print(LL_WARN, "[P2P] Reply of %zu bytes from %.64s does not fit %d bytes; refused\r\n", body.size(),
            id, size);
        return size;
    }
    memcpy(reply, body.data(), body.size());
    reply[body.size()] = '\0';
    return static_cast<int>(body.size());
}

void p2p_install_remote_access()
{
    p2p_registry_install();
    p2p_register_http_handler(&p2p_soap_http_handler);
    p2p_stream_register_player_bridge();
}
