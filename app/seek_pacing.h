// When a progress slider's moves become seeks. A replay seek is a PLAY on the
// camera's session, so a drag must not send one per step: while the slider is
// held a move seeks only once kHeldIntervalMs have passed since the drag's first
// move or its last seek, and the release seeks to the final position unless the
// drag's last seek already went there (a quick drag: one seek, on release). A key
// or wheel step seeks at once. Each decision is kept (the last kKeptDecisions)
// for tests to read; the clock is settable for them too.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

class SeekPacing {
public:
    static constexpr int64_t kHeldIntervalMs = 250;
    static constexpr size_t kKeptDecisions = 256;

    // Milliseconds of a monotonic clock.
    using Clock = std::function<int64_t()>;

    enum class Move {
        Jump,     // not held: a key, the wheel
        Held,     // moved while the mouse holds the slider (handle or groove)
        Released, // the handle let go
    };
    struct Decision {
        Move move;
        int position;
        int64_t atMs;
        bool seek;
    };

    // A null clock is the steady clock.
    explicit SeekPacing(Clock clock = nullptr);
    void setClock(Clock clock);

    // Whether the move to position seeks now.
    bool decide(Move move, int position);

    const std::deque<Decision>& decisions() const { return decisions_; }
    // Seeks decided since construction.
    int seeks() const { return seeks_; }

private:
    bool decideHeld(int position, int64_t now);

    Clock clock_;
    std::deque<Decision> decisions_;
    int seeks_ = 0;
    // The drag under way: whether it moved, its last seek, and when it began or
    // last sought.
    bool dragging_ = false;
    bool dragSought_ = false;
    int dragSeekPosition_ = 0;
    int64_t dragMarkMs_ = 0;
};
