#include "imagesets/common/xml_date_time.h"

#include "platform/automation/date.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <algorithm>
#include <limits>

namespace hx::imagesets {
namespace {

constexpr DATE kNoDate = -1.0;
constexpr std::size_t kShortest = 10;
constexpr std::size_t kLongest = 255;
constexpr int kLastUnvalidatedYear = 1601;
constexpr int kLastYear = 9999;

/// The fields as a system time holds them, 16 bits each.
struct TimeFields {
    std::uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

std::uint16_t Field(std::string_view text)
{
    return static_cast<std::uint16_t>(LeadingInt(text));
}

/// The text up to `separator`, and the rest behind it; nothing when the separator is missing.
std::optional<std::string_view> TakeUpTo(std::string_view& text, char separator)
{
    const std::size_t end = text.find(separator);
    if (end == text.npos)
        return std::nullopt;
    const std::string_view taken = text.substr(0, end);
    text.remove_prefix(end + 1);
    return taken;
}

std::uint16_t Milliseconds(std::string_view fraction)
{
    std::string digits;
    for (std::size_t i = 0; i < fraction.size() && i < 3 && IsDigit(fraction[i]); ++i)
        digits += fraction[i];
    digits.resize(3, '0');
    return Field(digits);
}

/// Minutes east of UTC, from the sign on: "+02:00", "+0200" or "-05". In 64 bits, since a file
/// may give any number of hours.
std::int64_t ZoneOffset(std::string_view zone)
{
    const int sign = zone.front() == '-' ? -1 : 1;
    zone.remove_prefix(1);
    const std::size_t digits =
        std::ranges::find_if_not(zone, [](char c) { return IsDigit(c); }) - zone.begin();
    std::int64_t hours = LeadingInt(zone);
    std::int64_t minutes = 0;
    if (digits == 4) {
        minutes = hours % 100;
        hours /= 100;
    } else if (digits < zone.size() && zone[digits] == ':') {
        minutes = LeadingInt(zone.substr(digits + 1));
    }
    return sign * (hours * 60 + minutes);
}

/// Reads the time of day, its fraction and its zone; nothing without the two colons.
std::optional<std::int64_t> ReadTime(std::string_view text, TimeFields& fields)
{
    const std::optional<std::string_view> hour = TakeUpTo(text, ':');
    const std::optional<std::string_view> minute = hour ? TakeUpTo(text, ':') : std::nullopt;
    if (!minute)
        return std::nullopt;
    fields.hour = Field(*hour);
    fields.minute = Field(*minute);
    fields.second = Field(text);
    if (const std::optional<std::string_view> second = TakeUpTo(text, '.')) {
        fields.second = Field(*second);
        fields.millisecond = Milliseconds(text);
    }
    if (text.find('Z') != text.npos)
        return 0;
    std::size_t zone = text.find('+');
    if (zone == text.npos)
        zone = text.find('-');
    return zone == text.npos ? 0 : ZoneOffset(text.substr(zone));
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool IsValid(const TimeFields& t)
{
    constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.month < 1 || t.month > 12 || t.hour > 23 || t.minute > 59 || t.second > 59)
        return false;
    const int days = kMonthDays[t.month - 1] + (t.month == 2 && IsLeapYear(t.year) ? 1 : 0);
    return t.day >= 1 && t.day <= days;
}

/// Moves the fields to UTC as a system time would, through its 100-nanosecond ticks.
bool MoveToUtc(TimeFields& t, std::int64_t offsetMinutes)
{
    const CalendarTime local{t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond};
    const std::optional<DATE> date = DateFromCalendar(local);
    const std::optional<FILETIME> ticks = date ? FileTimeFromDate(*date) : std::nullopt;
    constexpr std::int64_t kTicksPerMinute = 600'000'000;
    // Dates up to the year 9999 take fewer than a quarter of the 64-bit ticks, so that an offset
    // of up to half of them moves any date out of their range without overflowing.
    constexpr std::int64_t kMostMinutes =
        std::numeric_limits<std::int64_t>::max() / 2 / kTicksPerMinute;
    if (!ticks || offsetMinutes > kMostMinutes || offsetMinutes < -kMostMinutes)
        return false;
    const std::int64_t moved = std::int64_t(TicksOf(*ticks)) - offsetMinutes * kTicksPerMinute;
    const std::optional<DATE> utc =
        moved < 0 ? std::nullopt : DateFromFileTime(FileTimeFromTicks(moved));
    const std::optional<CalendarTime> fields = utc ? CalendarFromDate(*utc) : std::nullopt;
    if (!fields)
        return false;
    t = {std::uint16_t(fields->year),       std::uint16_t(fields->month),
         std::uint16_t(fields->day),        std::uint16_t(fields->hour),
         std::uint16_t(fields->minute),     std::uint16_t(fields->second),
         std::uint16_t(fields->millisecond)};
    return true;
}

/// Counts days as the system's own conversion does, from 30 December 1899.
std::int64_t DayNumber(const TimeFields& t)
{
    constexpr int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    constexpr std::int64_t kDaysTo1899 = 693959;
    const std::int64_t y = t.year;
    std::int64_t days = 365 * y + y / 4 - y / 100 + y / 400 + kDaysBefore[t.month - 1] + t.day;
    if (t.month <= 2 && IsLeapYear(t.year))
        --days;
    return days - kDaysTo1899;
}

} // namespace

DATE ParseXmlDateTime(std::string_view text)
{
    if (text.size() < kShortest || text.size() > kLongest)
        return kNoDate;
    TimeFields fields;
    const std::optional<std::string_view> year = TakeUpTo(text, '-');
    const std::optional<std::string_view> month = year ? TakeUpTo(text, '-') : std::nullopt;
    if (!month)
        return kNoDate;
    fields.year = Field(*year);
    fields.month = Field(*month);
    std::int64_t offsetMinutes = 0;
    if (const std::optional<std::string_view> day = TakeUpTo(text, 'T')) {
        fields.day = Field(*day);
        const std::optional<std::int64_t> offset = ReadTime(text, fields);
        if (!offset)
            return kNoDate;
        offsetMinutes = *offset;
    } else {
        fields.day = Field(text);
    }

    if (offsetMinutes != 0 && !MoveToUtc(fields, offsetMinutes))
        return kNoDate;
    if (fields.year > kLastYear)
        return kNoDate;
    std::int64_t day = 0;
    if (fields.year > kLastUnvalidatedYear) {
        if (!IsValid(fields))
            return kNoDate;
        day = DayNumber(fields);
    }
    const double seconds =
        3600.0 * fields.hour + 60.0 * fields.minute + fields.second + fields.millisecond / 1000.0;
    return double(day) + seconds / 86400;
}

} // namespace hx::imagesets
