// System and manual session clocks.
#include "p2p/session/p2p_clock.h"

#include <algorithm>
#include <chrono>

namespace {

// Both clocks wait in short slices on the caller's lock and test done() between them, so a
// condition nobody signals is still noticed. The system clock measures against steady time, the
// manual one against a counter that advance moves. sleepFor relies on the slices for its early
// exit, since nothing signals its variable.
constexpr std::chrono::milliseconds kSystemSlice{20};

class SystemClock : public P2PClock {
public:
    int64_t nowMs() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, int64_t ms,
                 const std::function<bool()>& done) override
    {
        // In slices, so a stop is seen even by a wait nobody wakes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
        while (!done()) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline)
                return false;
            // The last slice is cut to the time left: a 50 ms wait runs as 20, 20 and 10 unless
            // woken sooner.
            wake.wait_for(lock, std::min<std::chrono::steady_clock::duration>(deadline - now, kSystemSlice));
        }
        return true;
    }
};

// Real time between two looks at a manual clock.
constexpr int kManualSliceMs = 2;

} // namespace

void P2PClock::sleepFor(int64_t ms, const std::function<bool()>& done)
{
    // This mutex is private to the call, so done() must do its own locking for what it reads.
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock<std::mutex> lock(mutex);
    waitFor(lock, never, ms, done);
}

std::shared_ptr<P2PClock> P2PClock::system()
{
    static std::shared_ptr<P2PClock> clock = std::make_shared<SystemClock>();
    return clock;
}

int64_t P2PManualClock::nowMs() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return now_ms_;
}

bool P2PManualClock::waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, int64_t ms,
                             const std::function<bool()>& done)
{
    const int64_t deadline = nowMs() + ms;
    while (nowMs() < deadline) {
        if (done())
            return true;
        wake.wait_for(lock, std::chrono::milliseconds(kManualSliceMs));
    }
    // Catches a done() that turned true during the last slice, even when the deadline passed too.
    return done();
}

// Wakes nobody: a waiter sees the new time after its current slice.
void P2PManualClock::advance(int64_t ms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    now_ms_ += ms;
}
