// Parsers of single XML text values: booleans, XML Schema date-times and
// durations, the PT shorthand, and space-separated ranges and encoding lists.
#pragma once

#include "onvif/model/onvif_types.h"

#include <cstdint>
#include <ctime>

// 1 when the text equals "true" ignoring case, else 0 (also "1" and null).
int parse_Bool(const char* text);
// The decimal number that starts at the third character ("PT60S" gives 60).
int parse_Time(const char* text);
// xs:dateTime to time_t: 1 and *t on success, 0 for null text or fewer than six
// numbers. Fractions are dropped; no zone means local time; "+hh:mm", "+hhmm" and
// "-..." offsets are applied; "Z" and anything else mean UTC.
int parse_XSDDatetime(const char* text, time_t* t);
// xs:duration to seconds (a year counts 360 days, a month 30): 1 on success, 0 on
// a malformed text; *seconds is set to 0 first. A fraction of a second is dropped.
int parse_XSDDuration(const char* text, int32_t* seconds);
// Two space-separated numbers into Min and Max; a null text gives 0 and 0. Always 1.
int parse_FloatRangeList(const char* text, onvif_FloatRange* range);

// Bits of the encoding list in a recording capabilities flags word.
enum {
    ONVIF_ENCODING_BIT_JPEG = 7,
    ONVIF_ENCODING_BIT_MPEG4 = 8,
    ONVIF_ENCODING_BIT_H264 = 9,
    ONVIF_ENCODING_BIT_H265 = 10,
    ONVIF_ENCODING_BIT_G711 = 11,
    ONVIF_ENCODING_BIT_G726 = 12,
    ONVIF_ENCODING_BIT_AAC = 13,
};
// ORs in the bit of each known encoding name (ignoring case) of a space-separated
// list; other names, and tokens longer than 31 characters, are skipped. Always 1.
int parse_EncodingList(const char* text, uint32_t* flags);
