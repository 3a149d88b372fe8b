#pragma once
// Date-time values: days since midnight at the start of 30 December 1899, local time. The integer
// part is the date and the fraction the time of day; before the epoch the fraction still counts
// forward from midnight (-1.25 is 29 December 1899, 06:00).
#include <cstdint>
#include <string>

namespace brindle {

struct DateParts {
    int32_t year = 1899, month = 12, day = 30;
    int32_t hour = 0, minute = 0, second = 0, msec = 0;
};

bool Date_IsLeapYear(int32_t year);
int32_t Date_DaysInMonth(int32_t year, int32_t month);
bool Date_ValidDate(int64_t year, int64_t month, int64_t day);
bool Date_ValidTime(int64_t hour, int64_t minute, int64_t second);
// The day number of a valid date.
double Date_EncodeDate(int32_t year, int32_t month, int32_t day);
// The fraction of a valid time (24:00:00 is 1).
double Date_EncodeTime(int32_t hour, int32_t minute, int32_t second, int32_t msec = 0);
// A date and a time of day as one value.
double Date_Compose(double date, double time);
// The parts of a value, to the millisecond; values beyond the years 1 .. 9999 are held there.
DateParts Date_Decode(double d);
// The whole days of d (toward zero) and its time of day as a positive fraction.
double Date_DateOf(double d);
double Date_TimeOfDay(double d);
// 1 = Sunday .. 7 = Saturday.
int32_t Date_Weekday(double d);
int32_t Date_DayOfYear(double d);
// ISO 8601 week of the year: weeks start on Monday, week 1 holds the year's first Thursday.
int32_t Date_IsoWeek(double d);
// d moved by whole months; the day is held to the length of the target month.
double Date_IncMonths(double d, int64_t months);
// The value of a moment given as microseconds since 1970 (UTC), in the local time zone.
double Date_FromUnixMicros(int64_t us);
// "yyyy-mm-dd", "hh:mm:ss", and both with a blank between (the time left out at midnight).
std::string Date_DateString(double d);
std::string Date_TimeString(double d);
std::string Date_DateTimeString(double d);

}  // namespace brindle
