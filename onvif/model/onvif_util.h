// ONVIF value utilities: service address lists, URI un-escaping, fixed-decimal
// floats, uuids, UTC time texts and date-time conversions.
#pragma once

#include "onvif/model/onvif_types.h"

#include <ctime>

// Picks one address of a white-space-separated XAddrs list: the first but the last that
// parses with an IP literal host outside 169.254.0.0/16, else the last one
// whatever it is. Returns 1 when a usable host was found; the outputs hold the
// last parse tried.
int onvif_parse_xaddr(const char* xaddrs, char* host, int hostsize, char* path, int pathsize,
    int* port, int* https);
// Parses one http:// or https:// URL; 1 when the host is not empty, 0 for any
// control character in it. A bracketed
// IPv6 host is stored without brackets, its "%25" zone as "%".
int onvif_parse_xaddr_(const char* url, char* host, int hostsize, char* path, int pathsize,
    int* port, int* https);
// Fills an onvif_XAddr from an XAddrs list (widths of the record); its result.
int onvif_parse_xaddr_rec(const char* xaddrs, onvif_XAddr* xaddr);

// Copies a URI turning each "&amp;" into "&" (dst may be src). Returns 0, or -1
// (dst untouched) for a null or shorter-than-8 URI or one that does not fit in
// size bytes with its NUL.
int onvif_parse_uri(const char* src, char* dst, int size);

// Writes value rounded half away from zero with exactly n decimals (0 to 9);
// returns buf.
char* onvif_format_float_num(float value, int n, char* buf, int size);

// A new random uuid "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (no group is ffff);
// into buf, or a shared static buffer when buf is null or size is 0.
char* onvif_uuid_create(char* buf, int size);

// Current UTC time (respectively t) plus offset seconds as "%04d-%02d-%02dT%02d:%02d:%02dZ".
char* onvif_get_time_str(char* buf, int size, int offset);
char* onvif_get_time_str_s(char* buf, int size, time_t t, int offset);
// strftime of t in UTC (utc 1) or local time; into buf, or a shared static
// buffer when buf is null or size is 0. Nothing is written when t cannot be
// broken down. Returns the buffer used.
char* onvif_format_datetime_str(time_t t, int utc, const char* fmt, char* buf, int size);

// time_t of a broken-down UTC time (normalising it); -1 on failure.
time_t onvif_timegm(struct tm* tm);
// UTC date and time of t; nonzero on success.
int onvif_time_t_to_datetime(time_t t, onvif_DateTime* out);
// time_t of dt read as local time (daylight saving decided by the system).
time_t onvif_datetime_to_time_t(const onvif_DateTime* dt);

// The host's zone as an XML-escaped POSIX zone text ("&lt;UTC+01:00&gt;-1");
// *dst (when given) is 1 while daylight saving is in effect. Returns the length.
int onvif_get_timezone(char* buf, int size, char* dst);
// 1 when every character is a letter, digit, "." or "-" (also for "").
int onvif_is_valid_hostname(const char* s);
// 1 when the text holds at least one digit.
int onvif_is_valid_timezone(const char* s);
