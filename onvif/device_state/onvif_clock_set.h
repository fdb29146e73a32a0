// The SetSystemDateAndTime request a clock change sends, built once for the
// date and time dialog and the command-line tool, and the one-second advance of
// a camera clock reading.
#pragma once

#include "onvif/services/device/tds_req.h"

#include <ctime>

// The longest TZ text a request carries, in bytes once its angle brackets are
// written as entities.
constexpr int ONVIF_CLOCK_MAX_TZ_BYTES = 127;

// Fills req (zeroed first): tz (null: no TimeZone) with "<" and ">" written as
// "&lt;" and "&gt;", daylight saving, and for ntp the NTP type without a time,
// otherwise Manual with utc as the UTC date and time. 0 (req zeroed) when the
// encoded TZ is longer than ONVIF_CLOCK_MAX_TZ_BYTES: a cut zone names another.
int onvif_clock_build_request(tds_SetSystemDateAndTime_REQ* req, int ntp, const char* tz, int daylight, time_t utc);

// The TZ text of a reply with "&lt;" and "&gt;" turned back into "<" and ">",
// into out (size bytes, cut, NUL-terminated).
void onvif_clock_plain_tz(const char* tz, char* out, int size);

// The reading one second later: each carry decided on the value before its
// increment; a month outside 1..12 treats every day as its last.
onvif_DateTime onvif_clock_tick(onvif_DateTime time);
int onvif_clock_is_leap_year(int year);
// 28 to 31; 0 for a month outside 1..12.
int onvif_clock_days_in_month(int year, int month);
