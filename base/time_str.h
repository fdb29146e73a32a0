// Local-time text: "YYYY-MM-DD hh:mm:ss" and "YYYY-MM-DDThh:mm:ss", with day
// and month offsets, and the way back to a time value.
#pragma once

#include <ctime>

// Each writer NUL-terminates buf (cutting when small) and returns 1 when the
// whole text fit, else 0.
int get_time_str(char* buf, int size);                             // now
int get_time_str_day_off(time_t time, char* buf, int size, int days);
// Moves by months (year carried), the day cut to the length of the target month.
int get_time_str_mon_off(time_t time, char* buf, int size, int months);
int get_tstring_by_time(time_t time, char* buf, int size);          // with 'T'

// Parse the two formats (leading spaces and tabs skipped) as local time with
// the daylight-saving flag cleared; 0 when the text does not match.
time_t get_time_by_string(const char* text);
time_t get_time_by_tstring(const char* text);
