// What a session records for the tools and tests to read: its counters, the clock
// times of its PINGs and offer looks, and the step seams a test sets before a start
// or a stop.
//
// Lock: its own lock guards the two time lists only; nothing else is taken under it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class RtcPeer;

// What a session did, for the tools and tests: PINGs sent, PONG_OKs sent, answers
// sent to the server, and channels the agent opened with labels of no known kind
// (left alone).
struct P2PSessionCounters {
    std::atomic<int> pingsSent{0};
    std::atomic<int> pongOksSent{0};
    std::atomic<int> answerRequests{0};
    std::atomic<int> unknownChannels{0};
};

class P2PSessionSeams {
public:
    P2PSessionCounters counters;
    // Called by the stop at its named steps, on the stopping thread; set before the stop.
    std::function<void(const char* step)> stopStep;
    // Called around an answer's send, on the sending thread; set before the start.
    std::function<void(const std::shared_ptr<RtcPeer>& pc, const char* step)> answerStep;

    void notePing(int64_t atMs);
    // The clock time of the last PING; -1 none.
    int64_t lastPingMs() const;
    std::vector<int64_t> pingTimesMs() const;
    // The looks of a set-up run: cleared when it starts, one noted per getOffer.
    void clearOfferLooks();
    void noteOfferLook(int64_t atMs);
    std::vector<int64_t> offerLookTimesMs() const;

private:
    mutable std::mutex mutex_;
    std::vector<int64_t> pingTimesMs_;
    std::vector<int64_t> offerLookTimesMs_;
};
