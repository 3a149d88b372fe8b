/*
 * Checks the script date functions and some host hooks through the library fixture, where Real,
 * Str and Call run a script function by name. Dates are reals counting days from day 0, and the
 * fraction of a day is the time of day, so 36526.25 is six in the morning, 36526 days on. One test
 * swaps the time zone and the game's wall clock to check local time across a summer-time change.
 * The last test checks the clipboard, the window title and the alpha-blend hooks.
 */
#include <cstdlib>
#include <ctime>

#include "../library_fixture.h"
#include "host/dates.h"
#include "host/host.h"
#include "host/system.h"

namespace brindle::test {
namespace {

using Dates = LibraryTest;

TEST_F(Dates, CalendarArithmetic) {
    // Adding a month to the 31st, or taking one from it, lands past the month's end and is pulled
    // back to its last day. Here that is the 28th, because 2010 is no leap year.
    const double feb28_2010 = Date_EncodeDate(2010, 2, 28);
    // An impossible date or time, such as a 30th day or a 60th second, is expected to give 0,
    // which is also what day 0 encodes. Hour 24 with nothing after it is a valid time. For a
    // negative value the whole part is the day and the fraction still counts forward from
    // midnight: -1.5 is noon on day -1, and -1.25 gives hour 6. Spans come out positive whichever
    // argument is earlier. In compare_datetime, a difference of half a millisecond counts as equal
    // but one of two milliseconds does not.
    const RealCase cases[] = {
        {"date_create_date", {R(1899), R(12), R(30)}, 0},
        {"date_create_date", {R(1900), R(1), R(1)}, 2},
        {"date_create_date", {R(2010), R(2), R(30)}, 0},
        {"date_valid_date", {R(2012), R(2), R(29)}, 1},
        {"date_valid_date", {R(1900), R(2), R(29)}, 0},
        {"date_valid_date", {R(2000), R(2), R(29)}, 1},
        {"date_valid_date", {R(10000), R(1), R(1)}, 0},
        {"date_valid_time", {R(24), R(0), R(0)}, 1},
        {"date_valid_time", {R(24), R(0), R(1)}, 0},
        {"date_valid_time", {R(23), R(60), R(0)}, 0},
        {"date_create_time", {R(12), R(0), R(0)}, 0.5},
        {"date_create_datetime", {R(2000), R(1), R(1), R(6), R(0), R(0)}, 36526.25},
        {"date_create_datetime", {R(2000), R(1), R(1), R(6), R(0), R(60)}, 0},
        {"date_inc_month", {R(Date_EncodeDate(2010, 1, 31)), R(1)}, feb28_2010},
        {"date_inc_month", {R(Date_EncodeDate(2010, 3, 31) + 0.25), R(-1)}, feb28_2010 + 0.25},
        {"date_inc_year", {R(Date_EncodeDate(2012, 2, 29)), R(1)}, Date_EncodeDate(2013, 2, 28)},
        {"date_inc_month", {R(Date_EncodeDate(2010, 12, 15)), R(-13)}, Date_EncodeDate(2009, 11, 15)},
        {"date_inc_week", {R(10), R(2)}, 24},
        {"date_inc_day", {R(10.5), R(-3)}, 7.5},
        {"date_inc_hour", {R(1), R(6)}, 1.25},
        {"date_inc_minute", {R(0), R(720)}, 0.5},
        {"date_inc_second", {R(0), R(43200)}, 0.5},
        {"date_get_weekday", {R(0)}, 7},
        {"date_get_weekday", {R(Date_EncodeDate(2026, 12, 13))}, 1},
        {"date_get_year", {R(36526.25)}, 2000},
        {"date_get_hour", {R(36526.25)}, 6},
        {"date_get_minute", {R(0.5 + 1.0 / 1440 * 7)}, 7},
        {"date_get_second", {R(59.0 / 86400)}, 59},
        {"date_get_day", {R(-1.5)}, 29},
        {"date_get_hour", {R(-1.25)}, 6},
        {"date_get_day_of_year", {R(Date_EncodeDate(2012, 3, 1))}, 61},
        {"date_get_hour_of_year", {R(Date_EncodeDate(2012, 1, 2) + 0.5)}, 36},
        {"date_get_minute_of_year", {R(Date_EncodeDate(2012, 1, 1) + 1.0 / 1440 * 3)}, 3},
        {"date_get_second_of_year", {R(Date_EncodeDate(2012, 1, 2))}, 86400},
        {"date_get_week", {R(Date_EncodeDate(2021, 1, 3))}, 53},
        {"date_get_week", {R(Date_EncodeDate(2021, 1, 4))}, 1},
        {"date_get_week", {R(Date_EncodeDate(2018, 12, 31))}, 1},
        {"date_get_week", {R(Date_EncodeDate(2026, 12, 13))}, 50},
        {"date_days_in_month", {R(Date_EncodeDate(2012, 2, 10))}, 29},
        {"date_days_in_year", {R(Date_EncodeDate(1900, 5, 1))}, 365},
        {"date_leap_year", {R(Date_EncodeDate(2000, 5, 1))}, 1},
        {"date_year_span", {R(0), R(365.25 * 2)}, 2},
        {"date_month_span", {R(30.4375), R(0)}, 1},
        {"date_week_span", {R(0), R(-14)}, 2},
        {"date_day_span", {R(3), R(1)}, 2},
        {"date_day_span", {R(1), R(3)}, 2},
        {"date_hour_span", {R(0), R(0.5)}, 12},
        {"date_minute_span", {R(0), R(1)}, 1440},
        {"date_second_span", {R(1), R(0)}, 86400},
        {"date_compare_datetime", {R(1), R(1 + 0.5 / 86400000)}, 0},
        {"date_compare_datetime", {R(1), R(1 + 2.0 / 86400000)}, -1},
        {"date_compare_date", {R(5.9), R(5.1)}, 0},
        {"date_compare_date", {R(6.1), R(5.9)}, 1},
        {"date_compare_time", {R(5.25), R(9.25)}, 0},
        {"date_compare_time", {R(5.5), R(9.25)}, 1},
        {"date_date_of", {R(-1.5)}, -1},
        {"date_time_of", {R(3.25)}, 0.25},
        {"Vexa_GetPlatform", {}, 0},
        {"Vexa_OpenURL", {S("http://x")}, 0},
    };
    for (const auto& c : cases) {
        // The message names the function and its first argument, since a failed EXPECT_NEAR alone
        // shows only the two numbers.
        EXPECT_NEAR(Real(c.name, c.args), c.expect, 1e-9) << c.name << " " << (c.args.size() ? c.args.begin()->val : 0);
    }
    EXPECT_EQ(Str("Vexa_GetDomain", {}), "unknown");
    EXPECT_EQ(Str("date_datetime_string", {R(36526.25)}), "2000-01-01 06:00:00");
    // A whole-number value has no time part, so the string leaves the time out.
    EXPECT_EQ(Str("date_datetime_string", {R(36526)}), "2000-01-01");
    EXPECT_EQ(Str("date_time_string", {R(0.75)}), "18:00:00");
    EXPECT_EQ(Str("date_date_string", {R(-1.5)}), "1899-12-29");
}

TEST_F(Dates, HostileValuesStayInTheCalendar) {
    // Huge, negative, NaN and far-future values must still give a year from 1 to 9999, and the
    // calls with 1e15 months or a week number must return without ending the process.
    for (double d : {1e300, -1e300, std::nan(""), 1e12}) {
        EXPECT_GE(Real("date_get_year", {R(d)}), 1);
        EXPECT_LE(Real("date_get_year", {R(d)}), 9999);
        Real("date_inc_month", {R(d), R(1e15)});
        Real("date_get_week", {R(d)});
    }
}

// Local time across a change to summer time: the moment one second before the change in Berlin
// is 01:59:59, one second after it 03:00:00.
TEST_F(Dates, NowFollowsTheGameClockInLocalTime) {
    // The old TZ, or the fact that there was none, is kept so the end of the test can restore it
    // exactly. tzset makes the C library read the new value.
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    const int64_t change = 1711846800;  // 2024-03-31 01:00:00 UTC
    EXPECT_EQ(Date_DateTimeString(Date_FromUnixMicros((change - 1) * 1000000)), "2024-03-31 01:59:59");
    EXPECT_EQ(Date_DateTimeString(Date_FromUnixMicros(change * 1000000)), "2024-03-31 03:00:00");
    // wall is captured by reference, so changing it later moves the clock that the script
    // functions read.
    int64_t wall = (change - 1) * 1000000;
    game.world.clock.wall_us = [&wall] { return wall; };
    EXPECT_EQ(Str("date_datetime_string", {Call("date_current_datetime", {})}), "2024-03-31 01:59:59");
    wall += 2000000;  // the game's clock moves two seconds on
    // Two seconds after 01:59:59 is 03:00:01 in local time, because the hour in between does not
    // exist there.
    EXPECT_EQ(Str("date_datetime_string", {Call("date_current_datetime", {})}), "2024-03-31 03:00:01");
    EXPECT_EQ(Real("date_current_date", {}), Date_EncodeDate(2024, 3, 31));
    // 3/24 + 1/86400 is three hours plus one second, as a fraction of a day.
    EXPECT_NEAR(Real("date_current_time", {}), 3.0 / 24 + 1.0 / 86400, 1e-9);
    // date_is_today looks only at the day, so a value 0.9 into today still counts.
    EXPECT_EQ(Real("date_is_today", {R(Date_EncodeDate(2024, 3, 31) + 0.9)}), 1);
    EXPECT_EQ(Real("date_is_today", {R(Date_EncodeDate(2024, 3, 30))}), 0);
    // TZ is put back as found, so the following tests do not run in the zone set here.
    if (old) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

TEST_F(Dates, ClipboardTitleAndBlending) {
    EXPECT_EQ(Real("clipboard_has_text", {}), 0);
    EXPECT_EQ(Str("clipboard_get_text", {}), "");
    Call("clipboard_set_text", {S("copied")});
    EXPECT_EQ(Real("clipboard_has_text", {}), 1);
    EXPECT_EQ(Str("clipboard_get_text", {}), "copied");
    std::string title;
    Host_Of(game).system.onApplicationTitle = [&](const std::string& t) { title = t; };
    // A real passed where a title string belongs leaves the recorded title empty.
    Call("set_application_title", {R(5)});
    EXPECT_EQ(title, "");
    Call("set_application_title", {S("My game")});
    EXPECT_EQ(title, "My game");
    int blend = -1;
    Host_Of(game).system.setAlphaBlend = [&](bool on) { blend = on; };
    // The blend flag turns on only above 0.5: 0.5 gives off and 0.6 gives on.
    Call("Vexa_EnableAlphaBlend", {R(0.5)});
    EXPECT_EQ(blend, 0);
    Call("Vexa_EnableAlphaBlend", {R(0.6)});
    EXPECT_EQ(blend, 1);
    blend = -1;
    // A string argument never reaches the hook, so blend keeps its -1 marker.
    Call("Vexa_EnableAlphaBlend", {S("1")});
    EXPECT_EQ(blend, -1);
    // The window handle only has to be the same on each call.
    EXPECT_EQ(Real("window_handle", {}), Real("window_handle", {}));
}

}  // namespace
}  // namespace brindle::test
