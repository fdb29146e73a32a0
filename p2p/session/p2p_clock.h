// The clock of a remote agent session: back-offs, heartbeat, offer polling and the
// supervisor's checks all read and wait on it, so tests can run minutes of it in
// moments. The system clock is the steady clock.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class P2PClock {
public:
    virtual ~P2PClock() = default;
    virtual int64_t nowMs() const = 0;
    // Waits on wake (lock held) until ms have passed on this clock or done() is
    // true; true when done() ended it.
    virtual bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, int64_t ms,
                         const std::function<bool()>& done) = 0;
    // Sleeps ms on this clock, leaving early once done() is true.
    void sleepFor(int64_t ms, const std::function<bool()>& done);

    static std::shared_ptr<P2PClock> system();
};

// A clock that moves only when told to (tests). Waiters look at it every few
// milliseconds of real time.
class P2PManualClock : public P2PClock {
public:
    int64_t nowMs() const override;
    bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, int64_t ms,
                 const std::function<bool()>& done) override;
    void advance(int64_t ms);

private:
    mutable std::mutex mutex_;
    int64_t now_ms_ = 1000000;
};
