// Clock change requests and the clock reading's tick.
#include "onvif/device_state/onvif_clock_set.h"

#include "onvif/model/onvif_util.h"

#include <cstring>
#include <string>

// Builds the request that sets a camera's clock, decodes the time zone text of a reply, and
// advances a clock reading by one second. The builder writes angle brackets as entities and
// onvif_clock_plain_tz reverses exactly those two. The tick relies on the month length, which in
// turn relies on the leap year rule. No state is kept between calls.
int onvif_clock_build_request(tds_SetSystemDateAndTime_REQ* req, int ntp, const char* tz, int daylight, time_t utc)
{
    if (req == nullptr)
        return 0;
    memset(req, 0, sizeof(*req));
    if (tz != nullptr) {
        std::string encoded;
        for (const char* c = tz; *c != '\0'; c++) {
            if (*c == '<')
                encoded += "&lt;";
            else if (*c == '>')
                encoded += "&gt;";
            else
                encoded += *c;
        }
        // The limit applies after encoding, where each bracket grows from 1 byte to 4: "<+03>-3"
        // is 7 bytes but counts as 13.
        if (encoded.size() > size_t(ONVIF_CLOCK_MAX_TZ_BYTES))
            return 0;
        req->TimeZoneFlag = 1;
        // No terminator is copied; the zeroing at the top supplies the bytes after the text.
        memcpy(req->TZ, encoded.data(), encoded.size());
    }
    req->DaylightSavings = daylight ? 1 : 0;
    if (ntp) {
        req->DateTimeType = SetDateTimeType_NTP;
        return 1;
    }
    req->DateTimeType = SetDateTimeType_Manual;
    req->UTCDateTimeFlag = 1;
    if (!onvif_time_t_to_datetime(utc, &req->UTCDateTime)) {
        // Clears the time zone and flags already filled in, so a failed build leaves no half-made
        // request.
        memset(req, 0, sizeof(*req));
        return 0;
    }
    return 1;
}

void onvif_clock_plain_tz(const char* tz, char* out, int size)
{
    if (out == nullptr || size <= 0)
        return;
    std::string plain;
    for (const char* c = tz != nullptr ? tz : ""; *c != '\0'; c++) {
        if (strncmp(c, "&lt;", 4) == 0) {
            plain += '<';
            // Skips three characters; the loop's own increment passes the fourth.
            c += 3;
        } else if (strncmp(c, "&gt;", 4) == 0) {
            plain += '>';
            c += 3;
        } else {
            plain += *c;
        }
    }
    const size_t n = plain.size() < size_t(size - 1) ? plain.size() : size_t(size - 1);
    memcpy(out, plain.data(), n);
    out[n] = '\0';
}

int onvif_clock_is_leap_year(int year)
{
    // 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int onvif_clock_days_in_month(int year, int month)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && onvif_clock_is_leap_year(year) ? 29 : kDays[month - 1];
}

onvif_DateTime onvif_clock_tick(onvif_DateTime t)
{
    // The test sees the old value: 58 becomes 59 and returns, while 59 becomes 60 and falls
    // through to be reset and carried into the minute.
    if (t.Time.Second++ < 59)
        return t;
    t.Time.Second = 0;
    if (t.Time.Minute++ < 59)
        return t;
    t.Time.Minute = 0;
    if (t.Time.Hour++ < 23)
        return t;
    t.Time.Hour = 0;
    const int day = t.Date.Day++;
    // Looked up before the month changes. After 28 February comes day 29 in 2024, but 1 March in
    // 2023.
    const int last = onvif_clock_days_in_month(t.Date.Year, t.Date.Month);
    if (last != 0 && day < last)
        return t;
    t.Date.Day = 1;
    if (t.Date.Month++ < 12)
        return t;
    t.Date.Month = 1;
    t.Date.Year++;
    return t;
}
