// SOAP over the control channel: a session's SOAP client, the bridge the ONVIF
// transport calls for every request of a "p2p://" device, and the part of a reply
// it hands back.
#pragma once

#include "p2p/control/p2p_control_session.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <future>
#include <map>
#include <mutex>
#include <string>

class P2PAgentDeviceList;

// A SOAP reply as the agent reported it: its HTTP status (0 when it gave none) and
// body.
struct P2PSoapResponse {
    int status = 0;
    std::string body;
};

// SOAP requests one session keeps waiting for their replies; a further one is
// refused at once as 503 (a WARN line) instead of waiting behind them.
constexpr size_t kP2PMaxPendingSoapRequests = 32;

// The bridge in the form of the transport's hook (onvif_p2p_bridge.h): finds the
// live session of camera id, posts request to path over its control channel and
// waits at most timeout_ms. Writes the reply body (without the HTTP head) and a
// NUL into reply and returns its length; 0 without a session, a reply or a usable
// status. A reply that does not fit size returns a length of size or more with
// nothing written, which the hook refuses. *status gets the agent's status.
int p2p_soap_http_handler(const char* id, const char* path, const char* action, const char* request, int timeout_ms,
    char* reply, int size, int* status);

// Registers p2p_soap_http_handler with the transport's hook, the registry with the
// device store's and the stream route with the players'; once at start-up (the
// application and the tools).
void p2p_install_remote_access();

// What the bridge hands the transport of an agent's reply body: the text from the
// first "<?xml"; else, for a body the agent sent with an HTTP head of its own,
// what follows that head when anything does; else the whole body.
std::string p2pSoapReplyBody(const std::string& reply);

// What a SOAP client did, for the tools and tests: "soap" requests the control
// channel took, "soapResp" messages that matched no waiting request, and warm-up
// rounds (the first camera's capabilities and profiles) that ended.
struct P2PSoapCounters {
    std::atomic<int> requestsSent{0};
    std::atomic<int> repliesDropped{0};
    std::atomic<int> warmUpsFinished{0};
};

// One session's SOAP client: requests numbered and waiting for their "soapResp".
// Threads: post blocks its caller; replies come on the session's event thread; the
// request lock is never held across a send or a wait.
class P2PSoapClient {
public:
    P2PSoapClient(P2PControlSession session, P2PAgentDeviceList& devices);
    P2PSoapClient(const P2PSoapClient&) = delete;
    P2PSoapClient& operator=(const P2PSoapClient&) = delete;

    // Posts one SOAP request to a camera of the agent over the control channel and
    // waits for its reply at most timeoutMs (4000 when 0 or less). With a uuid,
    // urlOrPath is the request path on that camera; without, a device service
    // address of the agent's list. reply gets the reply body as the agent sent it
    // and *status its status; true only for status 200. A stop completes a waiting
    // request with 503 and an empty body.
    bool post(const std::string& urlOrPath, const std::string& action, const std::string& body, int timeoutMs,
              std::string& reply, const std::string& uuid = std::string(), int* status = nullptr);
    // A "soapResp" message: completes its waiting request, or is counted as dropped.
    void onReply(const std::string& text);
    // Completes every waiting request with status and an empty body.
    void completePending(int status);
    // Requests waiting for their reply.
    size_t pending() const;
    // The warm-up of a new control channel (a session worker): the first camera's
    // capabilities and profiles, once a list names one.
    void warmUp();

    const P2PSoapCounters& counters() const { return counters_; }

private:
    void warmUpRound();

    const P2PControlSession session_;
    P2PAgentDeviceList& devices_;
    P2PSoapCounters counters_;
    mutable std::mutex mutex_;
    std::map<uint64_t, std::promise<P2PSoapResponse>> pending_;
    uint64_t ridCounter_ = 0;
};
