// The signalling client of one remote agent session: one WebSocket to the
// signalling server, one JSON request at a time, the reply being the first object
// that carries "status". Requests: "listen", "requestOffer", "getOffer", "answer".
#pragma once

#include "p2p/signal/ws_client.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class P2PSignalClient {
public:
    struct Options {
        // How long a request waits for its reply.
        int replyWaitMs = 350;
        // Connect and handshake together.
        int connectTimeoutMs = 5000;
        // The wait after a "No offer found" reply; empty: sleeps in 50 ms slices and
        // leaves early once the client is stopping.
        std::function<void(int ms)> backoffSleep;
        // Handshake keys of the WebSocket; empty: RAND_bytes.
        std::function<bool(uint8_t*, size_t)> keySource;
    };

    // listenId: the remote device id announced with "listen" after each connect.
    explicit P2PSignalClient(std::string listenId);
    P2PSignalClient(std::string listenId, Options options);
    // Stops and closes the WebSocket.
    ~P2PSignalClient();
    P2PSignalClient(const P2PSignalClient&) = delete;
    P2PSignalClient& operator=(const P2PSignalClient&) = delete;

    // The server's URL ("ws://..." or "wss://..."); taken by the next reconnect.
    void setServerUrl(const std::string& url);
    std::string serverUrl() const;

    // Opens a new WebSocket (when not connected) and announces the listen id. True
    // when connected. A second caller while one connects returns false at once.
    bool reconnect();
    // Closes the WebSocket; the client stays closed until reconnect.
    void closeWebSocket();
    // Reads and drops what the server pushed meanwhile; waits for it only while an
    // earlier request's reply is still owed (see drain).
    void pump();

    // True only for a reply whose "status" is the string "ok".
    bool requestOffer(const std::string& id);
    // The agent's offer text, or empty (no reply, "No offer found" after its
    // growing wait, an error status, a member of the wrong type).
    std::string getOffer(const std::string& id);
    // getOffer for a look right after requestOffer's answer: "No offer found" (the
    // agent was asked a moment ago) returns empty at once, with no wait or warning
    // and the growing wait left as it is.
    std::string getOfferNow(const std::string& id);
    // The server's reply to "answer" as it came (empty when none). The answer text
    // carries the verification code and is never logged. forOfferRequest: what
    // offerRequestsSent() was when the answered offer was taken; once a later
    // "requestOffer" went out the answer is not sent (empty): the agent has made a
    // newer offer, and the answer would be taken for that one's.
    std::string sendAnswer(const std::string& id, const std::string& sdp, const std::string& verifyCode,
                           std::optional<uint64_t> forOfferRequest = std::nullopt);
    // How many "requestOffer" requests went out on this client.
    uint64_t offerRequestsSent() const { return offerRequestsSent_.load(); }

    // Set while the owning session is stopped: requests do not wait, a running
    // connect or request ends at once, the back-off ends within a slice.
    void setStopping(bool stopping);
    bool stopping() const { return stopping_.load(); }

    bool isConnected() const { return connected_.load(); }
    bool isConnecting() const { return connecting_.load(); }
    bool isOpen() const { return webSocketOpen_.load(); }

    // Test seams: the wait the next "No offer found" reply brings; how many
    // "camera not ready" warnings were written; how many requests waited for a reply.
    int noOfferBackoffMs() const { return noOfferBackoffMs_.load(); }
    int noOfferWarnings() const { return noOfferWarnings_.load(); }
    int repliesAwaited() const { return repliesAwaited_.load(); }
    // The most messages one drain dropped before a request.
    int longestDrain() const { return longestDrain_.load(); }
    // Drains (before a request, or a pump) that waited for a late reply.
    int drainsWaited() const { return drainsWaited_.load(); }
    // Why the last reconnect failed (None after a success).
    vxp2p::WsFailure lastFailure() const { return lastFailure_.load(); }

private:
    std::shared_ptr<vxp2p::WsClient> currentSocket() const;
    // Drops the socket's flags when the server closed it; true while it is usable.
    bool socketUsable(const std::shared_ptr<vxp2p::WsClient>& ws);
    // Drops what arrived before a request. It waits (10 ms) for more only while a
    // reply is owed, that is an earlier request ended without its reply; otherwise
    // nothing can still be on its way but pushed events, which no request takes.
    void drain();
    // forOfferRequest: sent only while offerRequestsSent() still has that value.
    std::string request(const std::string& action, const std::string& id, const std::string& data,
                        std::optional<uint64_t> forOfferRequest = std::nullopt);
    void backoffSleep(int ms);
    std::string fetchOffer(const std::string& id, bool waitWhenNone);

    const std::string listenId_;
    Options options_;

    std::atomic<bool> stopping_{true};
    std::atomic<bool> connecting_{false};
    std::atomic<bool> connected_{false};
    std::atomic<bool> closed_{true};
    std::atomic<bool> webSocketOpen_{false};
    std::atomic<bool> warnedPlainText_{false};

    // ioMutex_ serialises every use of the socket; socketMutex_ only guards the
    // pointer, so stop() can reach a socket that a request or connect holds.
    std::mutex ioMutex_;
    mutable std::mutex socketMutex_;
    std::shared_ptr<vxp2p::WsClient> socket_;
    std::string url_;
    // Under ioMutex_: a request sent on the current socket ended without its reply.
    bool replyOwed_ = false;

    std::atomic<bool> warnNoOffer_{true};
    std::atomic<int> noOfferBackoffMs_{1000};
    static constexpr int kNoOfferBackoffMaxMs = 5000;
    std::atomic<int> noOfferWarnings_{0};
    // Written under ioMutex_, with the request.
    std::atomic<uint64_t> offerRequestsSent_{0};
    std::atomic<int> repliesAwaited_{0};
    std::atomic<int> longestDrain_{0};
    std::atomic<int> drainsWaited_{0};
    std::atomic<vxp2p::WsFailure> lastFailure_{vxp2p::WsFailure::None};
};
