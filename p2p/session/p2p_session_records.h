// Records a remote agent session keeps its state in: the slots under the connection
// lock (with their locked reads), the flags its threads read without a lock, and its
// two texts.
#pragma once

#include "p2p/rtc/rtc_peer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// The current connection and its control channel, all under the one lock.
struct P2PConnectionSlots {
    mutable std::mutex mutex;
    std::shared_ptr<RtcPeer> peer;
    // The signalling client's offerRequestsSent() when peer's offer was taken.
    uint64_t offerRequest = 0;
    std::shared_ptr<RtcChannel> control;
    // control's token; 0 while there is none.
    uint64_t controlToken = 0;

    // Copies read under the lock.
    std::shared_ptr<RtcPeer> currentPeer() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return peer;
    }
    std::shared_ptr<RtcChannel> currentControl() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return control;
    }
    uint64_t currentToken() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return controlToken;
    }
    // pc is the current connection.
    bool isCurrent(const std::shared_ptr<RtcPeer>& pc) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return pc && peer == pc;
    }
    // The control channel while token names it; none otherwise (also for 0).
    std::shared_ptr<RtcChannel> controlOf(uint64_t token) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return token != 0 && token == controlToken ? control : nullptr;
    }
};

// The session's flags, read and written without a lock.
struct P2PSessionLiveFlags {
    std::atomic<bool> running{false};
    std::atomic<bool> terminated{false};
    std::atomic<bool> warnedNoServer{false};
    std::atomic<bool> verifyCodeRejected{false};
    std::atomic<bool> offerApplied{false};
    std::atomic<bool> dcOpened{false};
    std::atomic<bool> signallingActive{false};
    // 0 New, 1 Checking, 2 Connected, 3 Completed, 4 Failed, 5 Disconnected, 6 Closed.
    std::atomic<int> iceState{0};
    std::atomic<bool> hadConnection{false};
};

// The verification code and the last attempt's reason, each under its own lock.
struct P2PSessionTexts {
    mutable std::mutex verifyCodeMutex;
    std::string verifyCode;
    mutable std::mutex reasonMutex;
    std::string stateReason;
};
