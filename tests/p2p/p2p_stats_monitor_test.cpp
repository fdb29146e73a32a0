// The statistics monitor's rate rule: kbit/s over the measured interval, capped,
// then smoothed.
#include "p2p/session/p2p_stats_monitor.h"

#include <gtest/gtest.h>

namespace {

TEST(P2PStatsMonitor, RatesAreCappedThenSmoothed)
{
    struct Case {
        const char* name;
        uint64_t bytes;
        double elapsed_s;
        double average;
        bool has_average;
        double expected;
    };
    // 1,000,000 bytes in 0.5 s make 16000 kbit/s; 20,000,000 would make 320000 and count as
    // 200000. After an average of 16000 that burst gives 13600 + 30000 = 43600, whereas smoothing
    // the uncapped rate would give 61600.
    const Case cases[] = {
        {"the first rate is published as it is", 1000000, 0.5, 0, false, 16000},
        {"an equal second interval keeps it", 1000000, 0.5, 16000, true, 16000},
        {"a burst counts as the cap before smoothing", 20000000, 0.5, 0, false, 200000},
        {"the cap is smoothed in", 20000000, 0.5, 16000, true, 0.85 * 16000 + 0.15 * 200000},
        {"silence pulls the average down", 0, 0.5, 16000, true, 0.85 * 16000},
        {"the measured interval counts, not the nominal one", 1000000, 1.0, 0, false, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A mutable copy, since the cases are const and the call takes the flag's address: false
        // on entry skips smoothing, and it must be true afterwards.
        bool has = c.has_average;
        EXPECT_DOUBLE_EQ(p2pSmoothedKbps(c.bytes, c.elapsed_s, c.average, &has), c.expected);
        EXPECT_TRUE(has);
    }
}

} // namespace
