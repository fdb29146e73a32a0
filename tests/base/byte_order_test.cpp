// Big-endian reads and writes and the RTP and NTP clock helpers.
#include "base/byte_order.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/time.h>

namespace {

// Each write returns its width in bytes. The writes go from wide to narrow over the same start, so
// each one has to replace what the one before left there.
TEST(ByteOrder, WritesMostSignificantByteFirstAtAnyAlignment)
{
    // Odd offsets: no alignment is needed.
    for (int offset : {0, 1, 3}) {
        SCOPED_TRACE(offset);
        uint8_t buffer[16] = {};
        uint8_t* p = buffer + offset;
        EXPECT_EQ(8, net_write_uint64(p, 0x0102030405060708ULL));
        const uint8_t expected64[] = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(0, memcmp(p, expected64, 8));
        EXPECT_EQ(4, net_write_uint32(p, 0xA1B2C3D4u));
        const uint8_t expected32[] = {0xA1, 0xB2, 0xC3, 0xD4};
        EXPECT_EQ(0, memcmp(p, expected32, 4));
        EXPECT_EQ(2, net_write_uint16(p, 0x1234));
        EXPECT_EQ(0x12, p[0]);
        EXPECT_EQ(0x34, p[1]);
        EXPECT_EQ(1, net_write_uint8(p, 0xFE));
        EXPECT_EQ(0xFE, p[0]);
        // Left over from the 16-bit write, which shows that the 8-bit write touched a single byte.
        EXPECT_EQ(0x34, p[1]);
    }
}

TEST(ByteOrder, ReadsMostSignificantByteFirstAtAnyAlignment)
{
    // Each byte differs from its neighbours, so a read that is off by one or in the wrong order
    // gives another value.
    const uint8_t bytes[] = {0x00, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11};
    EXPECT_EQ(0x12, net_read_uint8(bytes + 1));
    EXPECT_EQ(0x1234, net_read_uint16(bytes + 1));
    EXPECT_EQ(0x3456u, net_read_uint16(bytes + 2));
    EXPECT_EQ(0x12345678u, net_read_uint32(bytes + 1));
    EXPECT_EQ(0x123456789ABCDEF0ULL, net_read_uint64(bytes + 1));
    EXPECT_EQ(0xF011u, net_read_uint16(bytes + 8));
}

TEST(ByteOrder, WriteThenReadGivesTheValueBack)
{
    // Values with the top bit of a byte set would come back wrong if bytes were widened as signed.
    // The narrower widths use the low bits: 0xFF00FF00FF00FF00 becomes 0xFF00 in 16 bits.
    const uint64_t values[] = {0, 1, 0x80, 0xFF00FF00FF00FF00ULL, 0xFFFFFFFFFFFFFFFFULL, 0x8000000000000001ULL};
    for (uint64_t v : values) {
        uint8_t buffer[9];
        net_write_uint64(buffer + 1, v);
        EXPECT_EQ(v, net_read_uint64(buffer + 1));
        net_write_uint32(buffer + 1, static_cast<uint32_t>(v));
        EXPECT_EQ(static_cast<uint32_t>(v), net_read_uint32(buffer + 1));
        net_write_uint16(buffer + 1, static_cast<uint16_t>(v));
        EXPECT_EQ(static_cast<uint16_t>(v), net_read_uint16(buffer + 1));
    }
}

// The expected value is rate * seconds plus rate * microseconds / 1000000 rounded to nearest,
// modulo 2^32. The product in the fraction needs 64 bits as well: 44100 * 999999 is about 4.4e10.
TEST(RtpTimestamp, RateTimesSecondsPlusRoundedFraction)
{
    struct Case {
        uint32_t rate;
        uint64_t seconds;
        uint32_t microseconds;
        uint32_t expected;
    };
    const Case cases[] = {
        {90000, 10, 500000, 90000u * 10 + 45000},
        {90000, 0, 0, 0},
        {8000, 0, 62, 0},      // 0.496 rounds down
        {8000, 0, 63, 1},      // 0.504 rounds up
        {8000, 0, 187500, 1500},
        {44100, 1, 999999, 44100 + 44100}, // 44099.96 rounds up to a whole second
        // 90000 * 50000 = 4 500 000 000 wraps past 2^32.
        {90000, 50000, 0, static_cast<uint32_t>(4500000000ULL - 4294967296ULL)},
        // 1.7e9 s of wall clock at 90 kHz: only the low 32 bits are kept.
        {90000, 1700000000, 250000,
         static_cast<uint32_t>((90000ULL * 1700000000ULL + 22500ULL) & 0xFFFFFFFFULL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz at " << c.seconds << " s " << c.microseconds << " us");
        EXPECT_EQ(c.expected, get_rtp_timestamp_at(c.rate, c.seconds, c.microseconds));
    }
}

// The reading is bracketed by two clock readings converted with the same formula. At 90 kHz the
// counter wraps about every 13 hours, so plain comparisons could fail: with low at 0xFFFFFFF0 and
// now at 0x10, now - low is still 0x20.
TEST(RtpTimestamp, FollowsTheWallClock)
{
    const uint32_t rate = 90000;
    struct timeval before, after;
    gettimeofday(&before, nullptr);
    uint32_t now = get_rtp_timestamp(rate);
    gettimeofday(&after, nullptr);
    uint32_t low = get_rtp_timestamp_at(rate, before.tv_sec, before.tv_usec);
    uint32_t high = get_rtp_timestamp_at(rate, after.tv_sec, after.tv_usec);
    // Wrapping differences: low <= now <= high on the 32-bit circle.
    EXPECT_LE(static_cast<uint32_t>(now - low), static_cast<uint32_t>(high - low));
}

// 2208988800 is the number of seconds from 1900 to 1970. Digits below a millisecond are cut, not
// rounded: 123999 becomes 123000 and 1999 becomes 1000.
TEST(NtpTime, MicrosecondsSince1900InWholeMilliseconds)
{
    EXPECT_EQ(2208988800ULL * 1000000ULL, get_ntp_time_at(0, 0));
    EXPECT_EQ(2208988800ULL * 1000000ULL + 123000ULL, get_ntp_time_at(0, 123999));
    EXPECT_EQ((1700000000ULL + 2208988800ULL) * 1000000ULL + 1000ULL, get_ntp_time_at(1700000000ULL, 1999));

    // Both bounds go through the same cut to milliseconds, so they stay valid when all three
    // readings fall in one millisecond. The value has 64 bits, so plain comparisons are enough
    // here.
    struct timeval before, after;
    gettimeofday(&before, nullptr);
    uint64_t now = get_ntp_time();
    gettimeofday(&after, nullptr);
    EXPECT_EQ(0u, now % 1000);
    EXPECT_LE(get_ntp_time_at(before.tv_sec, before.tv_usec), now);
    EXPECT_GE(get_ntp_time_at(after.tv_sec, after.tv_usec), now);
}

} // namespace
