/*
 * Converts between calendar dates and the day-count values that dates.h describes. The arithmetic
 * is integer civil-day math counted from 1 January 1970, shifted by kEpochOffset. Date_Decode is
 * the hub: it holds a value to the years 1 .. 9999 and splits it into whole days and rounded
 * milliseconds. The weekday, day-of-year, ISO-week, month-stepping and string functions all start
 * from the parts it returns. Date_FromUnixMicros goes the other way, through the C library's
 * local-time conversion.
 */
#include "host/dates.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace brindle {

namespace {

constexpr double kMsPerDay = 86400000.0;

// Days from 1 January 1970 of a proleptic Gregorian date (H. Hinnant's civil algorithms).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // January and February count as months of the previous year, so each year runs from March and
    // a leap day falls at its end. Traced for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306,
    // doe 135080, and 4 × 146097 + 135080 − 719468 gives 0.
    y -= m <= 2;
    // Floor division into 400-year eras, which also holds for negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the March-based year: (153 × months since March + 2) / 5 is the number of days before
    // that month.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil, using the same March-based years; January and February are moved back
// to the following calendar year at the end.
void CivilFromDays(int64_t z, int32_t& y, int32_t& m, int32_t& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Year of the era, 0 .. 399, after the era's leap days are taken out of the day count.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int32_t>(yoe + era * 400 + (m <= 2));
}

// 30 December 1899 counted from 1 January 1970.
constexpr int64_t kEpochOffset = 25569;

// The range of values that stand for years 1 .. 9999.
const double kFirstDay = static_cast<double>(DaysFromCivil(1, 1, 1) + kEpochOffset);
const double kLastDay = static_cast<double>(DaysFromCivil(9999, 12, 31) + kEpochOffset);

// NaN decodes as 0, which is 30 December 1899 at midnight. The upper bound stops just short of the
// midnight after 31 December 9999. Its fraction rounds to 86399999 ms, so it never rolls into year
// 10000.
double Held(double d) {
    if (std::isnan(d)) return 0;
    return std::clamp(d, kFirstDay, kLastDay + 0.99999999);
}

}  // namespace

bool Date_IsLeapYear(int32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int32_t Date_DaysInMonth(int32_t year, int32_t month) {
    static const int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && Date_IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The year and month checks run first, so the narrowing casts only ever see in-range values.
bool Date_ValidDate(int64_t year, int64_t month, int64_t day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= Date_DaysInMonth(static_cast<int32_t>(year), static_cast<int32_t>(month));
}

bool Date_ValidTime(int64_t hour, int64_t minute, int64_t second) {
    // 24:00:00 is the one out-of-range time accepted; Date_EncodeTime turns it into 1.
    if (hour == 24 && minute == 0 && second == 0) return true;
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

double Date_EncodeDate(int32_t year, int32_t month, int32_t day) {
    return static_cast<double>(DaysFromCivil(year, month, day) + kEpochOffset);
}

double Date_EncodeTime(int32_t hour, int32_t minute, int32_t second, int32_t msec) {
    return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / kMsPerDay;
}

double Date_Compose(double date, double time) {
    return date >= 0 ? date + time : date - time;
}

double Date_DateOf(double d) {
    return std::trunc(d);
}

// For -1.25 this gives 0.25, the 06:00 that Date_Compose put there.
double Date_TimeOfDay(double d) {
    return std::fabs(d - std::trunc(d));
}

DateParts Date_Decode(double d) {
    d = Held(d);
    auto days = static_cast<int64_t>(std::trunc(d));
    // Rounding to whole milliseconds can reach a full day: a fraction of 0.9999999999 × 86400000
    // rounds to 86400000.
    auto ms = static_cast<int64_t>(std::llround(Date_TimeOfDay(d) * kMsPerDay));
    if (ms >= static_cast<int64_t>(kMsPerDay)) {  // rounded up to the next midnight
        ms -= static_cast<int64_t>(kMsPerDay);
        ++days;
    }
    DateParts p;
    // The day count goes back to the 1970 base that CivilFromDays expects.
    CivilFromDays(days - kEpochOffset, p.year, p.month, p.day);
    p.hour = static_cast<int32_t>(ms / 3600000);
    p.minute = static_cast<int32_t>(ms / 60000 % 60);
    p.second = static_cast<int32_t>(ms / 1000 % 60);
    p.msec = static_cast<int32_t>(ms % 1000);
    return p;
}

int32_t Date_Weekday(double d) {
    DateParts p = Date_Decode(d);
    int64_t days = DaysFromCivil(p.year, p.month, p.day) + kEpochOffset;  // 0 is a Saturday
    // Adding 7 keeps the remainder non-negative for days before 1970. Day 0 gives (0 + 7 + 6) % 7
    // + 1 = 7, Saturday; day 1 gives 1, Sunday.
    return static_cast<int32_t>(((days % 7 + 7 + 6) % 7) + 1);
}

int32_t Date_DayOfYear(double d) {
    DateParts p = Date_Decode(d);
    return static_cast<int32_t>(DaysFromCivil(p.year, p.month, p.day) - DaysFromCivil(p.year, 1, 1) + 1);
}

int32_t Date_IsoWeek(double d) {
    DateParts p = Date_Decode(d);
    int64_t days = DaysFromCivil(p.year, p.month, p.day);  // 1970-01-01 was a Thursday
    // Day 0, 1 January 1970, gives 4, Thursday.
    int64_t iso = ((days % 7 + 7 + 3) % 7) + 1;              // Monday 1 .. Sunday 7
    // This is the Thursday of the same Monday-based week, and its calendar year is the week's
    // year. For Friday 1 January 2021 it is 31 December 2020, day 366 of a leap year, so the week
    // is 365 / 7 + 1 = 53.
    int64_t thursday = days - iso + 4;
    int32_t y, m, dd;
    CivilFromDays(thursday, y, m, dd);
    return static_cast<int32_t>((thursday - DaysFromCivil(y, 1, 1)) / 7 + 1);
}

double Date_IncMonths(double d, int64_t months) {
    DateParts p = Date_Decode(d);
    // Keeps the month total far from overflow; results beyond years 1 .. 9999 are clamped below.
    months = std::clamp<int64_t>(months, -200000, 200000);
    int64_t total = int64_t{p.year} * 12 + (p.month - 1) + months;
    // Floor division, so a negative total still gives a month of 1 .. 12.
    int64_t year = total >= 0 ? total / 12 : (total - 11) / 12;
    auto month = static_cast<int32_t>(total - year * 12 + 1);
    year = std::clamp<int64_t>(year, 1, 9999);
    // For 31 January 2024 plus 1: total 24289, year 2024, month 2, and the day is held to 29.
    int32_t day = std::min(p.day, Date_DaysInMonth(static_cast<int32_t>(year), month));
    return Date_Compose(Date_EncodeDate(static_cast<int32_t>(year), month, day), Date_TimeOfDay(d));
}

double Date_FromUnixMicros(int64_t us) {
    // Floor of seconds: -1 µs gives secs -1 and, below, 999 ms, which is 23:59:59.999 on 31
    // December 1969 UTC.
    int64_t secs = us >= 0 ? us / 1000000 : -((-us + 999999) / 1000000);
    auto t = static_cast<std::time_t>(secs);
    std::tm tm{};
    localtime_r(&t, &tm);
    auto ms = static_cast<int32_t>((us - secs * 1000000) / 1000);
    double date = Date_EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    // A leap second (tm_sec 60) is held to 59.
    return Date_Compose(date, Date_EncodeTime(tm.tm_hour, tm.tm_min, std::min(tm.tm_sec, 59), ms));
}

std::string Date_DateString(double d) {
    DateParts p = Date_Decode(d);
    return fmt::format("{:04}-{:02}-{:02}", p.year, p.month, p.day);
}

std::string Date_TimeString(double d) {
    DateParts p = Date_Decode(d);
    return fmt::format("{:02}:{:02}:{:02}", p.hour, p.minute, p.second);
}

std::string Date_DateTimeString(double d) {
    DateParts p = Date_Decode(d);
    // Because milliseconds are tested too, 00:00:00.500 still gets a time part, printed as
    // 00:00:00.
    if (p.hour == 0 && p.minute == 0 && p.second == 0 && p.msec == 0) return Date_DateString(d);
    return Date_DateString(d) + " " + Date_TimeString(d);
}

}  // namespace brindle
