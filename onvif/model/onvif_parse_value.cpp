// Parsers of single XML text values (W3C XML Schema datatypes: dateTime, duration).
#include "onvif/model/onvif_parse_value.h"

#include "onvif/model/onvif_util.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Next space-separated token: leading spaces skipped, at most 31 characters kept;
// returns the position after the token, or null at the end of the text.
const char* next_token(const char* p, char (&token)[32], bool* too_long)
{
    // Only the space character separates tokens; a tab or newline stays part of one.
    while (*p == ' ')
        p++;
    if (*p == '\0')
        return nullptr;
    size_t n = 0;
    *too_long = false;
    while (*p != '\0' && *p != ' ') {
        // The last byte is kept free for the terminator. Characters beyond 31 are dropped but
        // still stepped over, so the next call starts at the next token and not in the tail of
        // this one.
        if (n < sizeof(token) - 1)
            token[n++] = *p;
        else
            *too_long = true;
        p++;
    }
    token[n] = '\0';
    return p;
}

// Reads an optionally signed decimal number; false when none is there.
bool read_number(const char*& p, long long* value)
{
    char* end = nullptr;
    long long v = strtoll(p, &end, 10);
    // strtoll leaves end at p when it finds no digits; p is then not moved, and it advances only
    // on success.
    if (end == p)
        return false;
    // Holding each number to the int range lets parse_XSDDuration multiply without overflow: even
    // the largest year count ends near 7.3e16 seconds, well below the long long limit of about
    // 9.2e18.
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    *value = v;
    p = end;
    return true;
}

long long clamp_add(long long a, long long b)
{
    long long s = a + b;
    if (s > LLONG_MAX / 2)
        return LLONG_MAX / 2;
    return s;
}

} // namespace

int parse_Bool(const char* text) { return (text != nullptr && strcasecmp(text, "true") == 0) ? 1 : 0; }

int parse_Time(const char* text)
{
    // The length check keeps text + 2 inside the string; for "PT" alone it points at the
    // terminator and atoi gives 0.
    if (text == nullptr || strlen(text) < 2)
        return 0;
    return atoi(text + 2);
}

int parse_XSDDatetime(const char* text, time_t* t)
{
    if (text == nullptr || t == nullptr)
        return 0;
    const char* fmt;
    // Separators choose the format. The compact forms need field widths because nothing divides
    // the digits: "20240131T101500" must split into 2024, 1, 31, 10, 15 and 0.
    if (strchr(text, '-') != nullptr)
        fmt = "%d-%d-%dT%d:%d:%d%31s";
    else if (strchr(text, ':') != nullptr)
        fmt = "%4d%2d%2dT%d:%d:%d%31s";
    else
        fmt = "%4d%2d%2dT%2d%2d%2d%31s";
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char rest[32] = "";
    // Six conversions are enough, since rest is optional and stays empty when nothing follows the
    // seconds. The width 31 in the formats matches its 32 bytes.
    if (sscanf(text, fmt, &year, &month, &day, &hour, &minute, &second, rest) < 6)
        return 0;

    struct tm tm = {};
    // Year 1 is read as 1970; struct tm counts years from 1900 and months from 0.
    tm.tm_year = (year == 1 ? 1970 : year) - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;

    const char* p = rest;
    if (*p == '.') {
        p++;
        while (isdigit((unsigned char)*p))
            p++;
    }
    if (*p == '\0') {
        // A negative tm_isdst makes mktime work out itself whether daylight saving time applies on
        // that local date.
        tm.tm_isdst = -1;
        time_t local = mktime(&tm);
        if (local == (time_t)-1)
            return 0;
        *t = local;
        return 1;
    }
    if (*p == '+' || *p == '-') {
        int off_hour = 0, off_min = 0;
        // A colon at index 3 tells "+05:30" from "+0530".
        if (strlen(p) >= 4 && p[3] == ':') {
            sscanf(p, "%d:%d", &off_hour, &off_min);
            // sscanf puts the sign on the hour only, so the minutes must be given it too. "-00:30"
            // needs the extra test because its hour reads as plain 0.
            if (off_hour < 0 || (off_hour == 0 && *p == '-'))
                off_min = -off_min;
        } else {
            // Division and remainder both keep the sign: "-0530" gives -530, hence -5 hours and
            // -30 minutes.
            int number = atoi(p);
            off_hour = number / 100;
            off_min = number % 100;
        }
        // timegm normalises the borrowed minutes, hours and days.
        tm.tm_min -= off_min;
        // Local time minus offset is UTC: 00:10 at +05:30 becomes hour -5 and minute -20, which
        // normalises to 18:40 of the day before.
        tm.tm_hour -= off_hour;
    }
    time_t utc = onvif_timegm(&tm);
    if (utc == (time_t)-1)
        return 0;
    *t = utc;
    return 1;
}

int parse_XSDDuration(const char* text, int32_t* seconds)
{
    if (seconds == nullptr)
        return 0;
    *seconds = 0;
    if (text == nullptr)
        return 0;
    const char* p = text;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        p++;
    }
    if (*p != 'P')
        return 0;
    p++;

    long long years = 0, months = 0, days = 0, hours = 0, minutes = 0, secs = 0;
    // The date and time parts are read by separate loops because 'M' means months before the 'T'
    // and minutes after it. A number without a designator reaches the terminator in the switch and
    // fails; a repeated designator overwrites the earlier value.
    while (*p != '\0' && *p != 'T') {
        long long v;
        if (!read_number(p, &v))
            return 0;
        switch (*p++) {
        case 'Y': years = v; break;
        case 'M': months = v; break;
        case 'D': days = v; break;
        default: return 0;
        }
    }
    if (*p == 'T') {
        p++;
        while (*p != '\0') {
            long long v;
            if (!read_number(p, &v))
                return 0;
            char designator = *p++;
            if (designator == '.') { // the fraction is dropped
                secs = v;
                break;
            }
            switch (designator) {
            case 'H': hours = v; break;
            case 'M': minutes = v; break;
            case 'S': secs = v; break;
            default: return 0;
            }
        }
    }
    // Folds from the largest unit down: "P1DT2H" gives 1 day, then 24 + 2 = 26 hours, 1560 minutes
    // and 93600 seconds.
    long long total = clamp_add(years * 12, months);
    total = clamp_add(total * 30, days);
    total = clamp_add(total * 24, hours);
    total = clamp_add(total * 60, minutes);
    total = clamp_add(total * 60, secs);
    if (total > INT_MAX)
        total = INT_MAX;
    // The lower limit is -INT_MAX and not INT_MIN, so that negating the total still fits int32_t.
    if (total < -INT_MAX)
        total = -INT_MAX;
    *seconds = int32_t(negative ? -total : total);
    return 1;
}

int parse_FloatRangeList(const char* text, onvif_FloatRange* range)
{
    if (range == nullptr)
        return 1;
    // Both ends are cleared first, so a list with a single number leaves Max at 0.
    range->Min = 0.0f;
    range->Max = 0.0f;
    if (text == nullptr)
        return 1;
    char token[32];
    bool too_long = false;
    const char* p = next_token(text, token, &too_long);
    if (p == nullptr)
        return 1;
    range->Min = float(atof(token));
    if (next_token(p, token, &too_long) != nullptr)
        range->Max = float(atof(token));
    return 1;
}

int parse_EncodingList(const char* text, uint32_t* flags)
{
    // Maps each name to a bit position, not a mask; the loop below does the shift.
    static const struct {
        const char* name;
        int bit;
    } kNames[] = {
        {"JPEG", ONVIF_ENCODING_BIT_JPEG}, {"MPEG4", ONVIF_ENCODING_BIT_MPEG4},
        {"H264", ONVIF_ENCODING_BIT_H264}, {"H265", ONVIF_ENCODING_BIT_H265},
        {"G711", ONVIF_ENCODING_BIT_G711}, {"G726", ONVIF_ENCODING_BIT_G726},
        {"AAC", ONVIF_ENCODING_BIT_AAC},
    };
    if (text == nullptr || flags == nullptr)
        return 1;
    char token[32];
    bool too_long = false;
    const char* p = text;
    // Bits already in *flags are kept, so the caller decides the starting value. From 0, "JPEG
    // H264" gives (1 << 7) | (1 << 9) = 640.
    while ((p = next_token(p, token, &too_long)) != nullptr) {
        if (too_long)
            continue;
        for (const auto& n : kNames) {
            if (strcasecmp(n.name, token) == 0)
                *flags |= 1u << n.bit;
        }
    }
    return 1;
}
