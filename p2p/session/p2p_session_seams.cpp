// What a session records for the tools and tests.
#include "p2p/session/p2p_session_seams.h"

// Two lists of clock times, one for PINGs and one for offer looks, are appended to and handed out
// as copies under one mutex, so a reader on another thread can walk its copy while the session
// keeps adding.
void P2PSessionSeams::notePing(int64_t atMs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    pingTimesMs_.push_back(atMs);
}

int64_t P2PSessionSeams::lastPingMs() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pingTimesMs_.empty() ? -1 : pingTimesMs_.back();
}

std::vector<int64_t> P2PSessionSeams::pingTimesMs() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pingTimesMs_;
}

// The PING times stay, so lastPingMs() is unaffected.
void P2PSessionSeams::clearOfferLooks()
{
    std::lock_guard<std::mutex> lock(mutex_);
    offerLookTimesMs_.clear();
}

void P2PSessionSeams::noteOfferLook(int64_t atMs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    offerLookTimesMs_.push_back(atMs);
}

std::vector<int64_t> P2PSessionSeams::offerLookTimesMs() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return offerLookTimesMs_;
}
