// Date and time functions, the clipboard, priority, the application title, the window handle and
// the compatibility functions that answer with fixed values.
#include "host/host.h"
#include "host/system.h"

#include <sys/resource.h>

#include <chrono>
#include <cmath>

#include "game/game.h"
#include "host/dates.h"
#include "script/functions.h"
#include "script/lib/args.h"

namespace brindle {

namespace {

// One millisecond as a fraction of a day (a day has 86,400,000 ms). CompareMoments uses it as its
// tolerance, because date-time values here count days, with the time of day as the fraction.
constexpr double kMs = 1.0 / 86400000.0;

// The current-time functions and date_is_today all read the moment through here, so they follow
// whatever System_Now reads for this game.
double Now(CallContext& ctx) {
    return System_Now(ctx.game);
}

// --- clipboard, priority, title, window ----------------------------------------------------

void F_clipboard_has_text(CallContext& ctx, int, const RValue*, RValue& r) {
    SystemState& s = Host_Of(ctx.game).system;
    // The runner's hook answers when it is set. Without it, any non-empty in-process string counts
    // as text. The result is 1 or 0.
    r.setReal((s.clipboardHasText ? s.clipboardHasText() : !s.clipboard.empty()) ? 1 : 0);
}

void F_clipboard_get_text(CallContext& ctx, int, const RValue*, RValue& r) {
    r.setString("");
    SystemState& s = Host_Of(ctx.game).system;
    // The hook is used first, else the in-process copy; with no hook and nothing stored, the
    // result is the empty string.
    r.setString(s.clipboardGetText ? s.clipboardGetText() : s.clipboard);
}

void F_clipboard_set_text(CallContext& ctx, int, const RValue* a, RValue&) {
    SystemState& s = Host_Of(ctx.game).system;
    // With a hook set, the text goes only to the runner and the in-process string keeps its old
    // value.
    if (s.clipboardSetText) {
        s.clipboardSetText(Arg_Str(a[0]));
    } else {
        s.clipboard = Arg_Str(a[0]);
    }
}

// The game window has one handle for its whole life; games only pass it on.
void F_window_handle(CallContext&, int, const RValue*, RValue& r) {
    r.setReal(1);
}

// Priorities map onto nice values; raising above normal needs rights the game may not have, and
// a refusal is ignored.
void F_set_program_priority(CallContext&, int, const RValue* a, RValue&) {
    int nice = 0;
    // Levels -3 (lowest) to 3 (highest) become nice values from 19 down to -20, for example 2
    // becomes nice -10. A level of 0 and any other number give nice 0, the normal priority. The 0
    // passed as the second argument of setpriority means the calling process.
    switch (Arg_Int(a[0])) {
        case -3: nice = 19; break;
        case -2: nice = 10; break;
        case -1: nice = 5; break;
        case 1: nice = -5; break;
        case 2: nice = -10; break;
        case 3: nice = -20; break;
        default: break;
    }
    (void)::setpriority(PRIO_PROCESS, 0, nice);
}

void F_set_application_title(CallContext& ctx, int, const RValue* a, RValue&) {
    // A non-string argument changes nothing and calls no hook.
    if (!a[0].isString()) return;
    SystemState& s = Host_Of(ctx.game).system;
    s.applicationTitle = a[0].str();
    // The hook receives the stored copy, so the runner and applicationTitle hold the same text.
    if (s.onApplicationTitle) s.onApplicationTitle(s.applicationTitle);
}

// --- dates ---------------------------------------------------------------------------------

void F_date_current_datetime(CallContext& ctx, int, const RValue*, RValue& r) {
    r.setReal(Now(ctx));
}
void F_date_current_date(CallContext& ctx, int, const RValue*, RValue& r) {
    r.setReal(Date_DateOf(Now(ctx)));
}
void F_date_current_time(CallContext& ctx, int, const RValue*, RValue& r) {
    r.setReal(Date_TimeOfDay(Now(ctx)));
}

void F_date_create_datetime(CallContext&, int, const RValue* a, RValue& r) {
    // Both the date (year, month, day) and the time (hour, minute, second) must be valid before
    // anything is encoded. Otherwise r is never set and keeps whatever it held on entry.
    if (Date_ValidDate(Arg_Int(a[0]), Arg_Int(a[1]), Arg_Int(a[2])) && Date_ValidTime(Arg_Int(a[3]), Arg_Int(a[4]), Arg_Int(a[5]))) {
        r.setReal(Date_Compose(Date_EncodeDate(Arg_Int32(a[0]), Arg_Int32(a[1]), Arg_Int32(a[2])), Date_EncodeTime(Arg_Int32(a[3]), Arg_Int32(a[4]), Arg_Int32(a[5]))));
    }
}
void F_date_create_date(CallContext&, int, const RValue* a, RValue& r) {
    // Same rule for a date alone: an invalid date leaves r untouched.
    if (Date_ValidDate(Arg_Int(a[0]), Arg_Int(a[1]), Arg_Int(a[2]))) r.setReal(Date_EncodeDate(Arg_Int32(a[0]), Arg_Int32(a[1]), Arg_Int32(a[2])));
}
void F_date_create_time(CallContext&, int, const RValue* a, RValue& r) {
    if (Date_ValidTime(Arg_Int(a[0]), Arg_Int(a[1]), Arg_Int(a[2]))) r.setReal(Date_EncodeTime(Arg_Int32(a[0]), Arg_Int32(a[1]), Arg_Int32(a[2])));
}
void F_date_valid_datetime(CallContext&, int, const RValue* a, RValue& r) {
    // The result is 1 only when both halves are valid; the time is not checked once the date
    // fails.
    bool ok = Date_ValidDate(Arg_Int(a[0]), Arg_Int(a[1]), Arg_Int(a[2])) && Date_ValidTime(Arg_Int(a[3]), Arg_Int(a[4]), Arg_Int(a[5]));
    r.setReal(ok ? 1 : 0);
}
void F_date_valid_date(CallContext&, int, const RValue* a, RValue& r) {
    r.setReal(Date_ValidDate(Arg_Int(a[0]), Arg_Int(a[1]), Arg_Int(a[2])) ? 1 : 0);
}
void F_date_valid_time(CallContext&, int, const RValue* a, RValue& r) {
    r.setReal(Date_ValidTime(Arg_Int(a[0]), Arg_Int(a[1]), Arg_Int(a[2])) ? 1 : 0);
}

void F_date_inc_year(CallContext&, int, const RValue* a, RValue& r) {
    // Years become months. The count is clamped to ±100000 and widened to 64 bits before the
    // multiply, so 3 years adds 36 months and the product cannot overflow an int.
    r.setReal(Date_IncMonths(Arg_Real(a[0]), int64_t{Arg_Clamp(a[1], -100000, 100000)} * 12));
}
void F_date_inc_month(CallContext&, int, const RValue* a, RValue& r) {
    // The month count goes to Date_IncMonths without clamping.
    r.setReal(Date_IncMonths(Arg_Real(a[0]), Arg_Int(a[1])));
}
// A positive PerDay is the number of units in one day. A negative PerDay marks a whole-day step of
// -PerDay days.
template <int PerDay>
void F_date_inc(CallContext&, int, const RValue* a, RValue& r) {
    const double n = Arg_Rounded(a[1]);
    // For example, date_inc_week with n = 2 adds 14 to the day count.
    if (PerDay < 0) return r.setReal(Arg_Real(a[0]) + n * -PerDay);  // whole days: 1 or 7
    // Scales the date to the unit, adds n and scales back. For an hour step with d = 45000.5 and n
    // = 3, this gives (1080012 + 3) / 24 = 45000.625, which is 3 pm of the same day.
    r.setReal((Arg_Real(a[0]) * PerDay + n) / PerDay);
}

// The order must match the array in F_date_get, because an enumerator's position picks the field.
enum class Part { Year, Month, Day, Hour, Minute, Second };
template <Part P>
void F_date_get(CallContext&, int, const RValue* a, RValue& r) {
    DateParts p = Date_Decode(Arg_Real(a[0]));
    // All fields are decoded once and then indexed by P; for example, Part::Hour (position 3)
    // picks p.hour.
    const int32_t v[] = {p.year, p.month, p.day, p.hour, p.minute, p.second};
    r.setReal(v[static_cast<int>(P)]);
}
void F_date_get_week(CallContext&, int, const RValue* a, RValue& r) {
    r.setReal(Date_IsoWeek(Arg_Real(a[0])));
}
void F_date_get_weekday(CallContext&, int, const RValue* a, RValue& r) {
    r.setReal(Date_Weekday(Arg_Real(a[0])));
}
void F_date_get_day_of_year(CallContext&, int, const RValue* a, RValue& r) {
    r.setReal(Date_DayOfYear(Arg_Real(a[0])));
}
// Units of the year elapsed before d, the running unit included as 0.
template <int Unit>
void F_date_get_of_year(CallContext&, int, const RValue* a, RValue& r) {
    DateParts p = Date_Decode(Arg_Real(a[0]));
    // Each whole day before this one counts 24 hours. Example: 1 February 10:30:15 is day 32,
    // giving 31 × 24 + 10 = 754 hours, 45,270 minutes or 2,716,215 seconds.
    double hours = (Date_DayOfYear(Arg_Real(a[0])) - 1) * 24.0 + p.hour;
    // Unit 0 gives hours, 1 gives minutes and any other value gives seconds.
    double v = Unit == 0 ? hours : Unit == 1 ? hours * 60 + p.minute : (hours * 60 + p.minute) * 60 + p.second;
    r.setReal(v);
}

template <int Kind>
void F_date_span(CallContext&, int, const RValue* a, RValue& r) {
    // The day difference is multiplied by units per day. A year counts 365.25 days and a month
    // 30.4375, a twelfth of that. Kind indexes this table in the order of the registrations below.
    // Because of fabs, argument order does not matter; two moments 1.5 days apart give an hour
    // span of 36.
    static constexpr double kScale[] = {1 / 365.25, 1 / 30.4375, 1 / 7.0, 1, 24, 1440, 86400};
    r.setReal(std::fabs(Arg_Real(a[0]) - Arg_Real(a[1])) * kScale[Kind]);
}

// Within one millisecond two moments are the same.
double CompareMoments(double a, double b) {
    // For example, moments 0.5 ms apart (about 5.8e-9 of a day) compare as 0.
    if (std::fabs(a - b) < kMs) return 0;
    // The result is -1 when a is the earlier moment.
    return a < b ? -1 : 1;
}
void F_date_compare_datetime(CallContext&, int, const RValue* a, RValue& r) {
    r.setReal(CompareMoments(Arg_Real(a[0]), Arg_Real(a[1])));
}
void F_date_compare_date(CallContext&, int, const RValue* a, RValue& r) {
    // Date parts compare exactly, without the millisecond tolerance.
    double d1 = Date_DateOf(Arg_Real(a[0])), d2 = Date_DateOf(Arg_Real(a[1]));
    r.setReal(d1 == d2 ? 0 : (d1 < d2 ? -1 : 1));
}
void F_date_compare_time(CallContext&, int, const RValue* a, RValue& r) {
    // Only the time of day counts, so the same clock time on different dates compares as 0.
    r.setReal(CompareMoments(Date_TimeOfDay(Arg_Real(a[0])), Date_TimeOfDay(Arg_Real(a[1]))));
}
void F_date_date_of(CallContext&, int, const RValue* a, RValue& r) {
    r.setReal(Date_DateOf(Arg_Real(a[0])));
}
void F_date_time_of(CallContext&, int, const RValue* a, RValue& r) {
    double d = Arg_Real(a[0]);
    // The fraction left after dropping whole days; for example, 45000.25 gives 0.25.
    r.setReal(d - std::trunc(d));
}
void F_date_datetime_string(CallContext&, int, const RValue* a, RValue& r) {
    r.setString(Date_DateTimeString(Arg_Real(a[0])));
}
void F_date_date_string(CallContext&, int, const RValue* a, RValue& r) {
    r.setString(Date_DateString(Arg_Real(a[0])));
}
void F_date_time_string(CallContext&, int, const RValue* a, RValue& r) {
    r.setString(Date_TimeString(Arg_Real(a[0])));
}
void F_date_days_in_month(CallContext&, int, const RValue* a, RValue& r) {
    // Only the decoded year and month are used; the day and the time of d make no difference.
    DateParts p = Date_Decode(Arg_Real(a[0]));
    r.setReal(Date_DaysInMonth(p.year, p.month));
}
void F_date_days_in_year(CallContext&, int, const RValue* a, RValue& r) {
    // Gives 366 when Date_IsLeapYear holds for the decoded year, otherwise 365.
    r.setReal(Date_IsLeapYear(Date_Decode(Arg_Real(a[0])).year) ? 366 : 365);
}
void F_date_leap_year(CallContext&, int, const RValue* a, RValue& r) {
    r.setReal(Date_IsLeapYear(Date_Decode(Arg_Real(a[0])).year) ? 1 : 0);
}
void F_date_is_today(CallContext& ctx, int, const RValue* a, RValue& r) {
    // Only year, month and day are compared, so any time on today's date gives 1.
    DateParts d = Date_Decode(Arg_Real(a[0])), now = Date_Decode(Now(ctx));
    r.setReal(d.year == now.year && d.month == now.month && d.day == now.day ? 1 : 0);
}

// --- compatibility -------------------------------------------------------------------------

void F_zero(CallContext&, int, const RValue*, RValue&) {}
void F_Vexa_GetDomain(CallContext&, int, const RValue*, RValue& r) {
    // A fixed string, whatever the game runs from.
    r.setString("unknown");
}
void F_Vexa_EnableAlphaBlend(CallContext& ctx, int, const RValue* a, RValue&) {
    // Only a real argument reaches the hook, and only when the runner set one; otherwise the call
    // does nothing.
    if (a[0].isReal() && Host_Of(ctx.game).system.setAlphaBlend)
        Host_Of(ctx.game).system.setAlphaBlend(Arg_Above(a[0]));
}

// Each entry gives a script name, its handler and its argument count. The template arguments
// choose the unit: units per day for F_date_inc (negative for whole days), the field for
// F_date_get, the unit for F_date_get_of_year and the kScale index for F_date_span. The F_zero
// entries never set r.
constexpr FunctionDef kSystemFunctions[] = {
    {"clipboard_has_text", F_clipboard_has_text, 0},
    {"clipboard_get_text", F_clipboard_get_text, 0},
    {"clipboard_set_text", F_clipboard_set_text, 1},
    {"window_handle", F_window_handle, 0},
    {"set_program_priority", F_set_program_priority, 1},
    {"set_application_title", F_set_application_title, 1},
    {"date_current_datetime", F_date_current_datetime, 0},
    {"date_current_date", F_date_current_date, 0},
    {"date_current_time", F_date_current_time, 0},
    {"date_create_datetime", F_date_create_datetime, 6},
    {"date_create_date", F_date_create_date, 3},
    {"date_create_time", F_date_create_time, 3},
    {"date_valid_datetime", F_date_valid_datetime, 6},
    {"date_valid_date", F_date_valid_date, 3},
    {"date_valid_time", F_date_valid_time, 3},
    {"date_inc_year", F_date_inc_year, 2},
    {"date_inc_month", F_date_inc_month, 2},
    {"date_inc_week", F_date_inc<-7>, 2},
    {"date_inc_day", F_date_inc<-1>, 2},
    {"date_inc_hour", F_date_inc<24>, 2},
    {"date_inc_minute", F_date_inc<1440>, 2},
    {"date_inc_second", F_date_inc<86400>, 2},
    {"date_get_year", F_date_get<Part::Year>, 1},
    {"date_get_month", F_date_get<Part::Month>, 1},
    {"date_get_week", F_date_get_week, 1},
    {"date_get_day", F_date_get<Part::Day>, 1},
    {"date_get_hour", F_date_get<Part::Hour>, 1},
    {"date_get_minute", F_date_get<Part::Minute>, 1},
    {"date_get_second", F_date_get<Part::Second>, 1},
    {"date_get_weekday", F_date_get_weekday, 1},
    {"date_get_day_of_year", F_date_get_day_of_year, 1},
    {"date_get_hour_of_year", F_date_get_of_year<0>, 1},
    {"date_get_minute_of_year", F_date_get_of_year<1>, 1},
    {"date_get_second_of_year", F_date_get_of_year<2>, 1},
    {"date_year_span", F_date_span<0>, 2},
    {"date_month_span", F_date_span<1>, 2},
    {"date_week_span", F_date_span<2>, 2},
    {"date_day_span", F_date_span<3>, 2},
    {"date_hour_span", F_date_span<4>, 2},
    {"date_minute_span", F_date_span<5>, 2},
    {"date_second_span", F_date_span<6>, 2},
    {"date_compare_datetime", F_date_compare_datetime, 2},
    {"date_compare_date", F_date_compare_date, 2},
    {"date_compare_time", F_date_compare_time, 2},
    {"date_date_of", F_date_date_of, 1},
    {"date_time_of", F_date_time_of, 1},
    {"date_datetime_string", F_date_datetime_string, 1},
    {"date_date_string", F_date_date_string, 1},
    {"date_time_string", F_date_time_string, 1},
    {"date_days_in_month", F_date_days_in_month, 1},
    {"date_days_in_year", F_date_days_in_year, 1},
    {"date_leap_year", F_date_leap_year, 1},
    {"date_is_today", F_date_is_today, 1},
    {"Vexa_GetPlatform", F_zero, 0},  // os_type: 0 on this platform
    {"Vexa_GetDevice", F_zero, 0},    // os_device: 0
    {"Vexa_OpenURL", F_zero, 1},
    {"Vexa_OpenURL_ext", F_zero, 2},
    {"Vexa_OpenURL_full", F_zero, 3},
    {"Vexa_GetDomain", F_Vexa_GetDomain, 0},
    {"Vexa_GetTimer", F_zero, 0},
    {"Vexa_AddVirtualKey", F_zero, 5},
    {"Vexa_DeleteVirtualKey", F_zero, 1},
    {"Vexa_ShowVirtualKey", F_zero, 1},
    {"Vexa_HideVirtualKey", F_zero, 1},
    {"Vexa_EnableAlphaBlend", F_Vexa_EnableAlphaBlend, 1},
};

}  // namespace

void Functions_RegisterSystem(FunctionRegistry& registry) {
    // Adds the whole table at once. This is the only function of this file outside the anonymous
    // namespace.
    registry.AddTable(kSystemFunctions);
}

}  // namespace brindle
