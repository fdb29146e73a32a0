// Stream clocks: advancing by RTP timestamps, carry and borrow, wrap-around,
// an unknown rate, and re-anchoring by RTCP sender reports.
#include "media/player/video_player_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The tests pass the current time in, so no result depends on the system clock.
const timeval NOW{1700000000, 250000};

// Builds an RTCP packet of 28 bytes, an 8-byte header and 20 bytes of sender information. The
// caller chooses the first byte and the type, so the same layout also serves for packets that must
// be refused.
std::vector<uint8_t> sender_report(uint8_t first, uint8_t type, uint32_t ntp_sec, uint32_t ntp_frac, uint32_t rtp_ts)
{
    std::vector<uint8_t> p(28, 0);
    p[0] = first;
    p[1] = type;
    // RTCP gives the length in 32-bit words minus one: 28 / 4 - 1 = 6.
    p[3] = 6;
    // Writes a 32-bit value in network byte order, highest byte first.
    auto put = [&](int at, uint32_t v) {
        p[at] = static_cast<uint8_t>(v >> 24);
        p[at + 1] = static_cast<uint8_t>(v >> 16);
        p[at + 2] = static_cast<uint8_t>(v >> 8);
        p[at + 3] = static_cast<uint8_t>(v);
    };
    // Offset 4 is the sender's SSRC, followed by the NTP seconds, the NTP fraction and the RTP
    // timestamp. The packet and byte counts behind them stay zero.
    put(4, 0x11223344);
    put(8, ntp_sec);
    put(12, ntp_frac);
    put(16, rtp_ts);
    return p;
}

} // namespace

TEST(PlayerClock, FirstTimestampAnchorsToNow)
{
    ZRCLOCK clock{};
    EXPECT_FALSE(zrclock_anchored(&clock));
    // A first timestamp has nothing to be measured against, so the clock takes the passed time
    // unchanged.
    zrclock_update(&clock, 1000, 90000, NOW);
    EXPECT_TRUE(zrclock_anchored(&clock));
    EXPECT_EQ(1000u, clock.last_ts);
    EXPECT_EQ(1700000000, clock.sec);
    EXPECT_EQ(250000, clock.usec);
    EXPECT_EQ(1700000000LL * 1000000 + 250000, zrclock_pts_us(&clock));
}

TEST(PlayerClock, AdvancesWithTheTimestamps)
{
    struct Step {
        uint32_t last_ts;
        int64_t sec;
        int32_t usec;
        uint32_t ts;
        int rate;
        int64_t want_sec;
        int32_t want_usec;
    };
    // Differences are signed and taken modulo 2^32: from 0xFFFFFF00 to 0x100 is 512 ticks, one
    // second at rate 512. Fractions are cut toward zero in both directions, so one tick back at
    // 1024 is -976 us and gives 99 s and 999024 us; rounding down would give 999023.
    const Step steps[] = {
        {1000, 100, 250000, 1000 + 90000, 90000, 101, 250000},     // one second on
        {1000, 100, 250000, 1000 + 45000, 90000, 100, 750000},     // half a second
        {1000, 100, 750000, 1000 + 45000, 90000, 101, 250000},     // carry into the seconds
        {100000, 100, 50000, 100000 - 9000, 90000, 99, 950000},        // 0.1 s back: borrow
        {200000, 100, 250000, 200000 - 180000, 90000, 98, 250000},     // two seconds back
        {0xFFFFFF00u, 100, 0, 0x00000100u, 512, 101, 0},           // RTP timestamp wraps
        {1000, 100, 0, 1000 + 1, 1024, 100, 976},                  // 976.5625 us, truncated
        {1000, 100, 0, 1000 + 1024 * 3 + 1, 1024, 103, 976},       // whole seconds and a fraction
        {1000, 100, 0, 1000 - 1, 1024, 99, 999024},                // a fraction back
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "ts " << s.ts << " rate " << s.rate);
        ZRCLOCK clock{s.last_ts, s.sec, s.usec};
        // The clock is already anchored, so NOW must not show in the result; anchoring again would
        // put the seconds at 1700000000.
        zrclock_update(&clock, s.ts, s.rate, NOW);
        EXPECT_EQ(s.ts, clock.last_ts);
        EXPECT_EQ(s.want_sec, clock.sec);
        EXPECT_EQ(s.want_usec, clock.usec);
    }
}

TEST(PlayerClock, TimestampZeroAndUnknownRateChangeNothing)
{
    // An audio clock before audio opened has rate 0: it stays unanchored and
    // nothing is divided by the rate.
    for (int rate : {0, -1}) {
        ZRCLOCK clock{};
        zrclock_update(&clock, 5000, rate, NOW);
        EXPECT_FALSE(zrclock_anchored(&clock));
        // An anchored clock must keep its old timestamp as well, not just its time.
        ZRCLOCK anchored{1000, 100, 5};
        zrclock_update(&anchored, 99999, rate, NOW);
        EXPECT_EQ(1000u, anchored.last_ts);
        EXPECT_EQ(100, anchored.sec);
        EXPECT_EQ(5, anchored.usec);
    }
    ZRCLOCK clock{};
    // Even with a valid rate, timestamp 0 does not anchor a fresh clock.
    zrclock_update(&clock, 0, 90000, NOW);
    EXPECT_FALSE(zrclock_anchored(&clock));
}

TEST(PlayerClock, SenderReportReanchors)
{
    // 2024-01-01 00:00:00 UTC: Unix 1704067200, NTP 3913056000.
    struct Case {
        uint32_t frac;
        int64_t want_sec;
        int32_t want_usec;
    };
    // The fraction counts units of 2^-32 s, so 0x80000000 is half a second. The last row comes to
    // 999999.9998 us, which rounds to 1000000 and must be carried to keep the microseconds below a
    // full second.
    const Case cases[] = {
        {0x80000000u, 1704067200, 500000},
        {0x00000001u, 1704067200, 0},
        {0x40000000u, 1704067200, 250000},
        {0x010CB295u, 1704067200, 4100},         // 4099.9998 us, rounded to nearest
        {0xFFFFFFFFu, 1704067201, 0},            // rounds to a whole second: carried
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frac);
        // Starts from an anchored clock with unrelated values: a report replaces all three fields
        // instead of advancing them.
        ZRCLOCK clock{77, 5, 6};
        std::vector<uint8_t> sr = sender_report(0x80, 200, 3913056000u, c.frac, 123456);
        EXPECT_EQ(1, zrclock_anchor_sender_report(&clock, sr.data(), static_cast<int>(sr.size())));
        EXPECT_EQ(123456u, clock.last_ts);
        EXPECT_EQ(c.want_sec, clock.sec);
        EXPECT_EQ(c.want_usec, clock.usec);
    }
}

TEST(PlayerClock, OtherRtcpPacketsLeaveTheClockAlone)
{
    struct Case {
        const char* what;
        uint8_t first;
        uint8_t type;
        int len;
    };
    // Each row spoils one condition: the type, the length or the version in the top two bits of
    // the first byte. 19 bytes is one too few, as the RTP timestamp fills bytes 16 to 19.
    const Case cases[] = {
        {"receiver report", 0x80, 201, 28}, {"19 bytes", 0x80, 200, 19}, {"version 1", 0x40, 200, 28},
        {"version 3", 0xC0, 200, 28},       {"source description", 0x81, 202, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZRCLOCK clock{77, 5, 6};
        std::vector<uint8_t> sr = sender_report(c.first, c.type, 3913056000u, 0, 1);
        // The buffer always holds 28 bytes; only the length passed in makes a packet short.
        EXPECT_EQ(0, zrclock_anchor_sender_report(&clock, sr.data(), c.len));
        EXPECT_EQ(77u, clock.last_ts);
        EXPECT_EQ(5, clock.sec);
        EXPECT_EQ(6, clock.usec);
    }
    ZRCLOCK clock{};
    // A null packet is refused even when the length claims a full report.
    EXPECT_EQ(0, zrclock_anchor_sender_report(&clock, nullptr, 28));
    // Padding and report-count bits do not matter: 0xBF is still version 2.
    std::vector<uint8_t> sr = sender_report(0xBF, 200, 3913056000u, 0, 9);
    EXPECT_EQ(1, zrclock_anchor_sender_report(&clock, sr.data(), 28));
}
