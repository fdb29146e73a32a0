// A sleep another thread can end early: the player's video thread paces its frames
// and waits out a pause with it, and closing or resuming ends the wait at once
// instead of the thread polling in short slices.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class PlayerWake {
public:
    // Sleeps up to wait_us microseconds or until done() holds, checked at the start
    // and after each wake(). Returns done()'s last answer.
    bool sleepFor(int64_t wait_us, const std::function<bool()>& done);
    // Call after changing what a sleeper's done() reads: it looks again.
    void wake();

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
};
