// Tests of the probe cycle schedule.
#include "onvif/discovery/onvif_probe_schedule.h"

#include <gtest/gtest.h>

namespace {

TEST(OnvifProbeSchedule, PassesDecideCyclesAndKeepThePeriodicRhythm)
{
    const struct {
        int first_pass;
        int requested;
        int64_t now_ms;
        int64_t last_ms;
        int interval_s;
        int due;
        int64_t last_after;
    } cases[] = {
        {1, 0, 5000, 5000, 30, 1, 5000},     // the first pass always probes
        {0, 0, 5100, 5000, 30, 0, 5000},     // nothing between cycles
        {0, 1, 5100, 5000, 30, 1, 5000},     // a requested cycle leaves the rhythm alone
        {0, 0, 34999, 5000, 30, 0, 5000},    // just before the interval
        {0, 0, 35000, 5000, 30, 1, 35000},   // the interval has passed
        {0, 1, 35000, 5000, 30, 1, 35000},   // periodic and requested at once: one cycle
        {0, 0, 7000, 5000, 2, 1, 7000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.now_ms << " " << c.requested);
        int64_t last = c.last_ms;
        EXPECT_EQ(onvif_probe_cycle_due(c.first_pass, c.requested, c.now_ms, &last, c.interval_s), c.due);
        EXPECT_EQ(last, c.last_after);
    }
}

TEST(OnvifProbeSchedule, RequestedCycleDoesNotPostponeTheNextPeriodicOne)
{
    int64_t last = 0;
    ASSERT_EQ(onvif_probe_cycle_due(1, 0, 0, &last, 10), 1);
    // A refresh right after the first cycle sends another one ...
    EXPECT_EQ(onvif_probe_cycle_due(0, 1, 200, &last, 10), 1);
    // ... and the periodic cycle still comes ten seconds after the first.
    EXPECT_EQ(onvif_probe_cycle_due(0, 0, 9999, &last, 10), 0);
    EXPECT_EQ(onvif_probe_cycle_due(0, 0, 10000, &last, 10), 1);
    EXPECT_EQ(last, 10000);
}

} // namespace

// Between cycles the thread waits for replies until the next periodic cycle is
// due, not in short ticks.
TEST(OnvifProbeSchedule, WaitLastsUntilTheNextCycleIsDue)
{
    struct Row {
        int64_t now_ms, last_ms;
        int interval_s;
        int wait_ms;
    };
    const Row rows[] = {
        {10000, 10000, 30, 30000}, // a cycle just went: a whole interval
        {25000, 10000, 30, 15000},
        {39999, 10000, 30, 1},
        {40000, 10000, 30, 0},     // due now
        {90000, 10000, 30, 0},     // overdue
        {5000, 10000, 30, 30000},  // a clock behind the last cycle waits one interval at most
        {10500, 10000, 0, 500},    // no interval counts as one second
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.wait_ms, onvif_probe_wait_ms(r.now_ms, r.last_ms, r.interval_s))
            << r.now_ms << " " << r.last_ms << " " << r.interval_s;
}
