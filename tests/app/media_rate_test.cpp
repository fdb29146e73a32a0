// Rates of the live media totals: growth over the elapsed time, never a spike from
// a counter that went backwards or a division by no time.
#include "app/media_rate.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(MediaRate, GrowthOverElapsedTime)
{
    struct Case {
        const char* name;
        uint64_t previousBytes, bytes, previousFrames, frames;
        int64_t elapsedMs;
        double rxMbps, fps;
    };
    const Case cases[] = {
        {"one second", 0, 1000000, 0, 25, 1000, 8.0, 25.0},
        {"a late tick is averaged", 500, 2000500, 10, 60, 2000, 8.0, 25.0},
        {"nothing received", 42, 42, 7, 7, 1000, 0.0, 0.0},
        {"no time passed", 0, 1000000, 0, 25, 0, 0.0, 0.0},
        {"a clock that went back", 0, 1000000, 0, 25, -5, 0.0, 0.0},
        {"counters that went back", 1000000, 10, 25, 3, 1000, 0.0, 0.0},
        {"no wrap near the top", UINT64_MAX - 10, 5, UINT64_MAX - 1, 2, 1000, 0.0, 0.0},
        {"a short tick", 0, 125, 0, 1, 1, 1.0, 1000.0},
    };
    for (const Case& c : cases) {
        const MediaRate rate = mediaRate(c.previousBytes, c.bytes, c.previousFrames, c.frames, c.elapsedMs);
        EXPECT_DOUBLE_EQ(rate.rxMbps, c.rxMbps) << c.name;
        EXPECT_DOUBLE_EQ(rate.fps, c.fps) << c.name;
    }
}

} // namespace
