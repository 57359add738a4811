#pragma once

#include "platform/automation/vartype.h"

#include <optional>
#include <string>
#include <string_view>

// An OLE date counts whole days from 30 December 1899; the absolute value of its fraction is the
// time of day, so -1.25 is 29 December, 06:00. It names no time zone.

namespace hx {

/// A moment in the Gregorian calendar.
struct CalendarTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    bool operator==(const CalendarTime&) const = default;
};

/// True for the years 100 to 9999, which an OLE date can name.
bool IsValidDate(DATE date);

/// Nothing when a field is out of its range.
std::optional<DATE> DateFromCalendar(const CalendarTime& time);
/// Rounds to the millisecond; nothing for an invalid date.
std::optional<CalendarTime> CalendarFromDate(DATE date);

/// Drops what is below a millisecond; nothing after the year 9999.
std::optional<DATE> DateFromFileTime(FILETIME time);
/// Rounds to the millisecond; nothing for an invalid date or one before 1601.
std::optional<FILETIME> FileTimeFromDate(DATE date);

constexpr FILETIME FileTimeFromTicks(std::uint64_t ticks)
{
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

constexpr std::uint64_t TicksOf(FILETIME time)
{
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

/// Seconds since 1 January 1970. Unlike dates they are linear, so do arithmetic in them.
DATE DateFromUnixTime(double seconds);
double UnixTimeFromDate(DATE date);

/// By the rules of the process's time zone at that moment. An invalid date is returned as it is.
DATE LocalToUtc(DATE local);
DATE UtcToLocal(DATE utc);

/// "3/14/2015 9:26:53 AM", without the time at midnight and without the date on day 0; nothing
/// for an invalid date.
std::optional<std::u16string> FormatDate(DATE date);

/// Reads a date, a time or both: "2015-03-14", "3/14/2015", "14 Mar 2015" or "March 14, 2015",
/// and "9:26", "09:26:53.5" or "9:26:53 PM".
std::optional<DATE> ParseDate(std::u16string_view text);

} // namespace hx
