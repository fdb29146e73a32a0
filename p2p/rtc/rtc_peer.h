// A WebRTC peer connection that answers a remote offer, seen through plain C++ types.
// Descriptions are whole (no trickle): the local description carries the candidates
// gathered so far. Every callback runs on the peer's event thread (its own, or the one
// the configuration names), never on a library thread.
#pragma once

#include "p2p/rtc/rtc_channel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct RtcIceServer {
    std::string uri; // "stun:host:port" or "turn:host:port"
    std::string user;
    std::string password;
};

struct RtcPeerConfig {
    std::vector<RtcIceServer> ice_servers;
    // Gather candidates on 127.0.0.1 only (tests and hand runs on one machine).
    bool loopback_only = false;
    // Gather no IPv6 candidates.
    bool prefer_ipv4 = false;
    // Where callbacks run: queues fn on a thread of the caller's and returns at once
    // (never runs it inline; false when it will not run). Empty: a thread of the peer's own.
    std::function<bool(std::function<void()>)> post;
};

enum class RtcPeerState { New, Connecting, Connected, Disconnected, Failed, Closed };
enum class RtcIceState { New, Checking, Connected, Completed, Disconnected, Failed, Closed };
enum class RtcGatheringState { New, Gathering, Complete };

const char* rtcPeerStateText(RtcPeerState s);
const char* rtcIceStateText(RtcIceState s);

// The last statistics the library delivered.
struct RtcStats {
    bool valid = false;
    double rtt_ms = -1; // current round-trip time of the selected pair, -1 unknown
    uint64_t bytes_sent = 0;
    uint64_t bytes_received = 0;
    int deliveries = 0; // how many reports came so far
};

struct RtcPeerCallbacks {
    std::function<void(RtcPeerState)> on_state;
    std::function<void(RtcIceState)> on_ice_state;
    std::function<void(RtcGatheringState)> on_gathering;
    // The answer is set as the local description (ok) or the offer was refused.
    std::function<void(bool ok, const std::string& error)> on_answer;
    // A data channel the remote peer opened.
    std::function<void(std::shared_ptr<RtcChannel>)> on_data_channel;
};

// Received messages on their way to the event thread. They are bounded by bytes
// (kRtcMaxInboundBytes per peer); one past the bound is dropped, with one WARN line
// per overflow. State changes are never dropped.
inline constexpr uint64_t kRtcMaxInboundBytes = 32u * 1024 * 1024;
struct RtcInboundStats {
    uint64_t queued_bytes = 0; // posted, not yet run
    uint64_t peak_bytes = 0;
    uint64_t dropped_messages = 0;
    uint64_t dropped_bytes = 0;
};

class RtcPeer {
public:
    // Makes a peer on the process-wide runtime (made on first use). Null with
    // *error set when the library refused the configuration.
    static std::shared_ptr<RtcPeer> create(const RtcPeerConfig& config, RtcPeerCallbacks callbacks,
                                           std::string* error);

    virtual ~RtcPeer() = default;

    // Takes the remote offer and answers it: on_answer tells the outcome. False with
    // *error when the text is no usable offer (nothing changes then).
    virtual bool setRemoteOffer(const std::string& sdp, std::string* error) = 0;
    // The local description (the answer) with the candidates gathered so far; empty
    // before the answer is set.
    virtual std::string localDescription() const = 0;
    // Candidate lines in localDescription().
    virtual int localCandidateCount() const = 0;
    virtual RtcGatheringState gatheringState() const = 0;
    virtual RtcPeerState state() const = 0;
    // Asks the library for statistics without waiting; lastStats() keeps the latest.
    virtual void requestStats() = 0;
    virtual RtcStats lastStats() const = 0;
    virtual RtcInboundStats inboundStats() const = 0;
    // Closes the connection and its channels; no callback runs after it returns
    // except those already running. Idempotent.
    virtual void close() = 0;
};
