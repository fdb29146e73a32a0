// Single-value parsers: booleans, date-times, durations, ranges, encoding lists.
#include "onvif/model/onvif_parse_value.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Case does not matter, but the word must be "true" from its first character: "1" and a leading
// space both read as 0, and so does null.
TEST(OnvifParseValue, Bool)
{
    EXPECT_EQ(1, parse_Bool("TRUE"));
    EXPECT_EQ(1, parse_Bool("True"));
    EXPECT_EQ(0, parse_Bool("1"));
    EXPECT_EQ(0, parse_Bool("yes"));
    EXPECT_EQ(0, parse_Bool(""));
    EXPECT_EQ(0, parse_Bool(" true"));
    EXPECT_EQ(0, parse_Bool(nullptr));
}

// The seconds are the return value, so there is no separate failure: "P" and null both give 0.
TEST(OnvifParseValue, TimeShorthand)
{
    EXPECT_EQ(60, parse_Time("PT60S"));
    EXPECT_EQ(0, parse_Time("P"));
    EXPECT_EQ(0, parse_Time(nullptr));
}

TEST(OnvifParseValue, DatetimeForms)
{
    const time_t expected = 1709288430; // 2024-03-01T10:20:30Z
    // All but the last text name the same instant. An offset is taken off the clock time, so
    // 11:20:30+01:00 becomes 10:20:30; fractions of a second are dropped.
    const char* same[] = {
        "2024-03-01T10:20:30Z", "2024-03-01T10:20:30.123Z", "2024-03-01T11:20:30+01:00",
        "20240301T102030Z", "2024-03-01T11:20:30+0100", "2024-03-01T09:20:30-0100",
        "2024-03-01T10:50:30+00:30", "2024-03-01T09:50:30-00:30", "0001-01-01T00:00:00Z",
    };
    for (const char* text : same) {
        SCOPED_TRACE(text);
        time_t t = 0;
        ASSERT_EQ(1, parse_XSDDatetime(text, &t));
        // Year 1 lies before the epoch; it still parses, but the time is held at 0.
        if (std::string(text).rfind("0001", 0) == 0) {
            EXPECT_EQ(0, t);
        } else {
            EXPECT_EQ(expected, t);
        }
    }
    time_t t = 0;
    // The sign covers the minutes as well as the hours. Adding 5 hours but subtracting 30 minutes
    // would give 14:50:30.
    ASSERT_EQ(1, parse_XSDDatetime("2024-03-01T10:20:30-05:30", &t));
    EXPECT_EQ(1709288430 + 5 * 3600 + 30 * 60, t); // 15:50:30 UTC
    ASSERT_EQ(1, parse_XSDDatetime("2024-03-01T00:30:00+01:00", &t));
    EXPECT_EQ(1709249400, t); // 23:30:00 on 29 February
    EXPECT_EQ(0, parse_XSDDatetime("2024-03-01", &t));
    EXPECT_EQ(0, parse_XSDDatetime(nullptr, &t));
    EXPECT_EQ(0, parse_XSDDatetime("garbage", &t));
}

TEST(OnvifParseValue, DatetimeWithoutZoneIsLocalTime)
{
    const char* old = getenv("TZ");
    // Copied because setenv may invalidate the text that getenv returned; afterwards old serves
    // only to tell whether TZ was set.
    std::string saved = old ? old : "";
    // POSIX counts zones westward, hence the minus for a zone ahead of UTC: 12:20:30 there is
    // 10:20:30 UTC.
    setenv("TZ", "UTC-2", 1); // two hours east of UTC, no daylight saving
    tzset();
    time_t t = 0;
    // Not an ASSERT, which would leave the test before TZ is restored.
    EXPECT_EQ(1, parse_XSDDatetime("2024-03-01T12:20:30", &t));
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(1709288430, t);
}

// A year counts as 360 days and a month as 30, fractions are cut, and a total too large for 32
// bits stops at 2147483647. Malformed text returns 0 and also overwrites the preset 77 with 0
// seconds.
TEST(OnvifParseValue, Duration)
{
    struct {
        const char* text;
        int ok;
        int32_t seconds;
    } cases[] = {
        {"PT60S", 1, 60}, {"PT1M30S", 1, 90}, {"P1DT1H", 1, 90000}, {"-PT5S", 1, -5},
        {"PT1.5S", 1, 1}, {"P1Y", 1, 360 * 86400}, {"P1M", 1, 30 * 86400}, {"P", 1, 0},
        {"PT5X", 0, 0}, {"5S", 0, 0}, {"P1H", 0, 0}, {"PTS", 0, 0}, {nullptr, 0, 0},
        {"P99999999999Y", 1, 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        int32_t s = 77;
        EXPECT_EQ(c.ok, parse_XSDDuration(c.text, &s));
        EXPECT_EQ(c.seconds, s);
    }
}

// Null input is accepted and gives 0 for both ends, replacing the values of the call before.
TEST(OnvifParseValue, FloatRangeList)
{
    onvif_FloatRange r = {9, 9};
    EXPECT_EQ(1, parse_FloatRangeList("  1.5 30", &r));
    EXPECT_FLOAT_EQ(1.5f, r.Min);
    EXPECT_FLOAT_EQ(30.0f, r.Max);
    EXPECT_EQ(1, parse_FloatRangeList(nullptr, &r));
    EXPECT_EQ(0.0f, r.Min);
    EXPECT_EQ(0.0f, r.Max);
    EXPECT_EQ(1, parse_FloatRangeList("abc", &r));
    EXPECT_EQ(0.0f, r.Min);
}

TEST(OnvifParseValue, EncodingList)
{
    uint32_t flags = 0;
    EXPECT_EQ(1, parse_EncodingList("h264 AAC foo", &flags));
    EXPECT_EQ((1u << 9) | (1u << 13), flags);
    flags = 0;
    // A 40-character word matches no encoding and is skipped; the words after it must still be
    // found, across a double space too.
    std::string list = std::string(40, 'H') + " jpeg  H265";
    parse_EncodingList(list.c_str(), &flags);
    EXPECT_EQ((1u << 7) | (1u << 10), flags);
    // Bits are added to the word, not assigned: bit 0, set beforehand, is still there afterwards.
    flags = 1;
    parse_EncodingList("G711 G726 MPEG4", &flags);
    EXPECT_EQ(1u | (1u << 8) | (1u << 11) | (1u << 12), flags);
}

} // namespace
