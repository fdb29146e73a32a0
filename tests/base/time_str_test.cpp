// Local-time text in the kit's two formats, with day and month offsets.
#include "base/time_str.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Runs each test in UTC so that texts and values are fixed.
class TimeStr : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = getenv("TZ");
        had_tz_ = tz != nullptr;
        if (tz)
            old_tz_ = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        if (had_tz_)
            setenv("TZ", old_tz_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    bool had_tz_ = false;
    std::string old_tz_;
};

// 2024-01-31 12:34:56 UTC
constexpr time_t kJan31 = 1706704496;

TEST_F(TimeStr, Formats)
{
    char buf[32];
    ASSERT_EQ(1, get_tstring_by_time(kJan31, buf, sizeof(buf)));
    EXPECT_STREQ("2024-01-31T12:34:56", buf);
    ASSERT_EQ(1, get_time_str_day_off(kJan31, buf, sizeof(buf), 0));
    EXPECT_STREQ("2024-01-31 12:34:56", buf);
    ASSERT_EQ(1, get_time_str_day_off(kJan31, buf, sizeof(buf), 1));
    EXPECT_STREQ("2024-02-01 12:34:56", buf);
    ASSERT_EQ(1, get_time_str_day_off(kJan31, buf, sizeof(buf), -31));
    EXPECT_STREQ("2023-12-31 12:34:56", buf);

    char small[8];
    EXPECT_EQ(0, get_tstring_by_time(kJan31, small, sizeof(small)));
    EXPECT_STREQ("2024-01", small); // cut, terminated

    ASSERT_EQ(1, get_time_str(buf, sizeof(buf)));
    EXPECT_EQ(19u, strlen(buf));
    time_t now = time(nullptr);
    time_t parsed = get_time_by_string(buf);
    EXPECT_LE(parsed, now);
    EXPECT_GE(parsed, now - 5);
}

TEST_F(TimeStr, MonthOffsetCutsTheDay)
{
    struct Case {
        int months;
        const char* text;
    } cases[] = {
        {0, "2024-01-31 12:34:56"},
        {1, "2024-02-29 12:34:56"},   // leap year
        {13, "2025-02-28 12:34:56"},
        {2, "2024-03-31 12:34:56"},
        {3, "2024-04-30 12:34:56"},
        {11, "2024-12-31 12:34:56"},
        {12, "2025-01-31 12:34:56"},
        {-1, "2023-12-31 12:34:56"},
        {-11, "2023-02-28 12:34:56"},
        {-13, "2022-12-31 12:34:56"},
        {-287, "2000-02-29 12:34:56"}, // divisible by 400: leap
        {913, "2100-02-28 12:34:56"},  // divisible by 100 only: not leap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.months);
        char buf[32];
        ASSERT_EQ(1, get_time_str_mon_off(kJan31, buf, sizeof(buf), c.months));
        EXPECT_STREQ(c.text, buf);
    }
}

TEST_F(TimeStr, Parsing)
{
    EXPECT_EQ(kJan31, get_time_by_string("2024-01-31 12:34:56"));
    EXPECT_EQ(kJan31, get_time_by_string(" \t2024-01-31 12:34:56"));
    EXPECT_EQ(kJan31, get_time_by_tstring("2024-01-31T12:34:56"));
    EXPECT_EQ(kJan31, get_time_by_tstring("\t2024-01-31T12:34:56Z"));
    EXPECT_EQ(0, get_time_by_string("2024-01-31T12:34:56"));
    EXPECT_EQ(0, get_time_by_tstring("2024-01-31 12:34:56"));
    EXPECT_EQ(0, get_time_by_string("yesterday"));
    EXPECT_EQ(0, get_time_by_string(""));
    EXPECT_EQ(0, get_time_by_string(nullptr));
}

} // namespace
