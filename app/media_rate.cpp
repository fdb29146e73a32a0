// Rates of the live media totals.
#include "app/media_rate.h"

namespace {

// Turns the growth of two counters over a time span into rates; growth yields 0 for a step
// backwards, where the unsigned subtraction would wrap to a huge number.
uint64_t growth(uint64_t previous, uint64_t now)
{
    return now > previous ? now - previous : 0;
}

} // namespace

MediaRate mediaRate(uint64_t previousBytes, uint64_t bytes, uint64_t previousFrames, uint64_t frames,
    int64_t elapsedMs)
{
    MediaRate rate;
    if (elapsedMs <= 0)
        return rate;
    const double ms = double(elapsedMs);
    // 250000 bytes in 1000 ms are 2000000 bits, so 2.0 megabits per second.
    rate.rxMbps = double(growth(previousBytes, bytes)) * 8.0 / (ms * 1000.0);
    rate.fps = double(growth(previousFrames, frames)) * 1000.0 / ms;
    return rate;
}
