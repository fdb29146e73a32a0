// Local-time text in the kit's two fixed formats.
#include "base/time_str.h"

#include <cstdio>

namespace {

int format_time(const struct tm& t, char separator, char* buf, int size)
{
    if (buf == nullptr || size < 1)
        return 0;
    int len = snprintf(buf, static_cast<size_t>(size), "%04d-%02d-%02d%c%02d:%02d:%02d", t.tm_year + 1900,
                       t.tm_mon + 1, t.tm_mday, separator, t.tm_hour, t.tm_min, t.tm_sec);
    // snprintf returns the full length even when it cuts the text. A four-digit year makes 19
    // characters, so size 20 is enough; a smaller buffer holds a cut, terminated text and the
    // result is 0.
    return (len >= 0 && len < size) ? 1 : 0;
}

int format_local(time_t time, char separator, char* buf, int size)
{
    struct tm t;
    if (localtime_r(&time, &t) == nullptr) {
        if (buf && size > 0)
            buf[0] = '\0';
        return 0;
    }
    return format_time(t, separator, buf, size);
}

bool is_leap_year(int year)
{
    // 2000 is a leap year, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month0)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (month0 == 1 && is_leap_year(year)) ? 29 : days[month0];
}

time_t parse_local(const char* text, char separator)
{
    if (text == nullptr)
        return 0;
    while (*text == ' ' || *text == '\t')
        text++;
    struct tm t = {};
    char sep = 0;
    // Seven items count the separator, which %c reads without skipping blanks, so a 'T' text fails
    // where ' ' is expected.
    if (sscanf(text, "%4d-%2d-%2d%c%2d:%2d:%2d", &t.tm_year, &t.tm_mon, &t.tm_mday, &sep, &t.tm_hour,
               &t.tm_min, &t.tm_sec) != 7 || sep != separator)
        return 0;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    t.tm_isdst = 0;
    time_t result = mktime(&t);
    // 0 means failure, so the epoch itself cannot be told apart from a bad text.
    return result == static_cast<time_t>(-1) ? 0 : result;
}

} // namespace

int get_time_str(char* buf, int size)
{
    return format_local(time(nullptr), ' ', buf, size);
}

int get_time_str_day_off(time_t time, char* buf, int size, int days)
{
    return format_local(time + static_cast<time_t>(days) * 86400, ' ', buf, size);
}

int get_time_str_mon_off(time_t time, char* buf, int size, int months)
{
    struct tm t;
    if (localtime_r(&time, &t) == nullptr) {
        if (buf && size > 0)
            buf[0] = '\0';
        return 0;
    }
    // Counting in whole months carries the year: January 2024 is 24288, and one month back, 24287,
    // splits into 2023 and month 11, December.
    long long total = static_cast<long long>(t.tm_year + 1900) * 12 + t.tm_mon + months;
    long long year = total / 12;
    long long month0 = total % 12;
    // Division rounds toward zero, so a negative total leaves a negative remainder, which would
    // index outside the days table.
    if (month0 < 0) {
        month0 += 12;
        year -= 1;
    }
    t.tm_year = static_cast<int>(year - 1900);
    t.tm_mon = static_cast<int>(month0);
    int last_day = days_in_month(static_cast<int>(year), t.tm_mon);
    // 31 January plus one month becomes 29 February in 2024 and 28 February in 2023, instead of
    // spilling into March.
    if (t.tm_mday > last_day)
        t.tm_mday = last_day;
    return format_time(t, ' ', buf, size);
}

int get_tstring_by_time(time_t time, char* buf, int size)
{
    return format_local(time, 'T', buf, size);
}

time_t get_time_by_string(const char* text)
{
    return parse_local(text, ' ');
}

time_t get_time_by_tstring(const char* text)
{
    return parse_local(text, 'T');
}
