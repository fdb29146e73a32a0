#include "media/player/player_wake.h"

#include <chrono>

bool PlayerWake::sleepFor(int64_t wait_us, const std::function<bool()>& done)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (wait_us <= 0)
        return done();
    return m_cond.wait_for(lock, std::chrono::microseconds(wait_us), done);
}

void PlayerWake::wake()
{
    // Taking the lock orders this wake after a sleeper's check of done(): it is
    // either before the check (which then sees the change) or during the wait.
    { std::lock_guard<std::mutex> lock(m_mutex); }
    m_cond.notify_all();
}
