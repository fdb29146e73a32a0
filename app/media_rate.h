// Rates of the live media totals: received megabits and decoded frames per second
// from the growth of ever-growing counters between two samples.
#pragma once

#include <cstdint>

struct MediaRate {
    double rxMbps = 0; // received payload, megabits per second
    double fps = 0;    // decoded video frames per second
};

// The rate between a previous and a current sample elapsedMs apart. A counter that
// went backwards counts as no growth; no elapsed time gives 0 for both.
MediaRate mediaRate(uint64_t previousBytes, uint64_t bytes, uint64_t previousFrames, uint64_t frames,
    int64_t elapsedMs);
