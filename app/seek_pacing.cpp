/*
 * Decides for each slider move whether it becomes a seek. decide() reads the clock once, lets a
 * jump through while ending any drag, and passes held moves to decideHeld(), which remembers the
 * drag's last seek so that a release can skip a position already sought. Whatever the answer, the
 * move joins the bounded list of decisions.
 */
#include "app/seek_pacing.h"

#include <chrono>

namespace {

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

SeekPacing::SeekPacing(Clock clock)
{
    setClock(std::move(clock));
}

void SeekPacing::setClock(Clock clock)
{
    clock_ = clock ? std::move(clock) : Clock(steadyMs);
}

bool SeekPacing::decideHeld(int position, int64_t now)
{
    if (!dragging_) {
        dragging_ = true;
        dragSought_ = false;
        dragMarkMs_ = now;
        return false;
    }
    // With the first move at 0 ms, moves at 100 and 249 seek nothing; one at 250 seeks and
    // restarts the interval.
    if (now - dragMarkMs_ < kHeldIntervalMs || (dragSought_ && position == dragSeekPosition_))
        return false;
    dragSought_ = true;
    dragSeekPosition_ = position;
    dragMarkMs_ = now;
    return true;
}

bool SeekPacing::decide(Move move, int position)
{
    const int64_t now = clock_();
    bool seek = false;
    switch (move) {
    case Move::Jump:
        dragging_ = false;
        seek = true;
        break;
    case Move::Held:
        seek = decideHeld(position, now);
        break;
    case Move::Released:
        // A press without a move seeks nothing; a drag ends where it was let go.
        seek = dragging_ && !(dragSought_ && dragSeekPosition_ == position);
        dragging_ = false;
        break;
    }
    if (seek)
        seeks_++;
    decisions_.push_back({move, position, now, seek});
    if (decisions_.size() > kKeptDecisions)
        decisions_.pop_front();
    return seek;
}
