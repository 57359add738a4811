/*
 * Checks conversions between DATE values and calendar fields, Unix time, file time, local time and
 * text. A DATE counts days from 1899-12-30, with the time of day as its fraction. What cannot be
 * represented must come back as an empty result.
 */
#include "platform/automation/date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace hx {
namespace {

constexpr double kHour = 1.0 / 24;

TEST(Date, MatchesTheCalendar)
{
    // Before day zero the fraction still counts forward in the day: -1.25 is day -1 at 06:00, not
    // 18:00 of the day before.
    const std::pair<CalendarTime, DATE> cases[] = {
        {{1899, 12, 30}, 0},
        {{1899, 12, 29, 6}, -1.25},
        {{1900, 3, 1}, 61},
        {{1970, 1, 1, 12}, 25569.5},
        {{2000, 2, 29, 0, 0, 1, 500}, 36585 + 1.5 / 86400},
        {{100, 1, 1}, -657434},
        {{9999, 12, 31, 18}, 2958465.75},
    };
    for (const auto& [time, date] : cases) {
        EXPECT_EQ(DateFromCalendar(time), date);
        EXPECT_EQ(CalendarFromDate(date), time);
        EXPECT_NEAR(DateFromUnixTime(UnixTimeFromDate(date)), date, 1e-9);
    }
    // Less than 9 microseconds before midnight, the time rounds up and must carry into the next
    // day.
    EXPECT_EQ(CalendarFromDate(1 - 1e-10), (CalendarTime{1899, 12, 31}));
}

TEST(Date, RefusesWhatDoesNotExist)
{
    // Day 257 would pass for day 1 if it were cut to a byte before the check.
    for (const CalendarTime& time : {CalendarTime{1900, 2, 29},
                                     {2001, 13, 1},
                                     {2001, 1, 257},
                                     {2001, 1, 1, 24},
                                     {10000, 1, 1},
                                     {}})
        EXPECT_FALSE(DateFromCalendar(time));
    for (DATE date : {2958466.0, -657435.0, 1e300, std::nan("")})
        EXPECT_FALSE(CalendarFromDate(date));
    EXPECT_FALSE(DateFromFileTime(FileTimeFromTicks(~0ull)));
    // This is the year 100, while file times start in 1601 and have no negative values.
    EXPECT_FALSE(FileTimeFromDate(-657434));
}

TEST(Date, MatchesFileTimes)
{
    const std::pair<std::uint64_t, DATE> cases[] = {
        {116444736000000000, 25569},
        {216000000000, -109205.25},
    };
    for (const auto& [ticks, date] : cases) {
        EXPECT_EQ(DateFromFileTime(FileTimeFromTicks(ticks)), date);
        EXPECT_EQ(FileTimeFromDate(date), FileTimeFromTicks(ticks));
    }
}

TEST(Date, LocalTimeFollowsTheSeason)
{
    // The rule gives UTC+1 in winter and UTC+2 in summer; POSIX writes offsets east of Greenwich
    // as negative. The variable affects the whole process, so it is removed at the end.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", true);
    const DATE winter = *DateFromCalendar({2020, 1, 15, 12, 0, 0, 250});
    const DATE summer = *DateFromCalendar({2020, 7, 15, 12});
    EXPECT_NEAR(LocalToUtc(winter), winter - kHour, 1e-9);
    EXPECT_NEAR(LocalToUtc(summer), summer - 2 * kHour, 1e-9);
    EXPECT_NEAR(UtcToLocal(summer), summer + 2 * kHour, 1e-9);
    unsetenv("TZ");
}

TEST(Date, ReadsAndWritesText)
{
    const DATE evening = *DateFromCalendar({2015, 8, 14, 21, 26, 53});
    for (const char16_t* text : {u"8/14/2015 9:26:53 PM", u"2015-08-14T21:26:53",
                                 u"14 Aug 2015 21:26:53.000", u"August 14, 15 9:26:53pm"})
        EXPECT_EQ(ParseDate(text), evening);
    for (const char16_t* text :
         {u"", u"42", u"14/14/2015", u"2015-08-14 13:00 PM", u"1:2:3:4", u":"})
        EXPECT_FALSE(ParseDate(text));

    EXPECT_EQ(FormatDate(evening), u"8/14/2015 9:26:53 PM");
    // 8.64 ms before midnight rounds to day 2, and a time of midnight is left out of the text.
    EXPECT_EQ(FormatDate(2 - 1e-7), u"1/1/1900");
    EXPECT_EQ(FormatDate(0.5), u"12:00:00 PM");
    EXPECT_EQ(ParseDate(u"12:00 AM"), 0);
}

} // namespace
} // namespace hx
