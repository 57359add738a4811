/*
 * Turns TIFF date text into a DATE and back by way of CalendarTime. Tables of fields drive one
 * scanner: the year-first date is tried, then the month-first one, each followed by an optional
 * time of day. Only the month-first form heeds am and pm and is converted from local time.
 */
#include "common/tiff/date_time.h"

#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <fmt/format.h>

#include <span>

namespace hx::tiff {
namespace {

struct DateField {
    int CalendarTime::*part;
    std::size_t digits;
    /// What follows the number. A blank stands for any white space, or none.
    char separator;
};

constexpr DateField kYearFirst[] = {
    {&CalendarTime::year, 4, ':'}, {&CalendarTime::month, 2, ':'}, {&CalendarTime::day, 2, ' '}};
constexpr DateField kMonthFirst[] = {
    {&CalendarTime::month, 2, '/'}, {&CalendarTime::day, 2, '/'}, {&CalendarTime::year, 4, ' '}};
constexpr DateField kTimeOfDay[] = {{&CalendarTime::hour, 2, ':'},
                                    {&CalendarTime::minute, 2, ':'},
                                    {&CalendarTime::second, 2, '.'},
                                    {&CalendarTime::millisecond, 3, ' '}};

/// Takes fields from the start of the text, and tells whether all were there.
bool ScanFields(std::string_view& text, std::span<const DateField> fields, CalendarTime& time)
{
    for (const DateField& field : fields) {
        text = TrimLeft(text);
        const Scanned<std::int64_t> number = ScanInteger(text.substr(0, field.digits));
        if (!number)
            return false;
        time.*field.part = static_cast<int>(number.value);
        text.remove_prefix(number.length);
        // No blank is demanded here, since the next field trims what white space there is.
        if (field.separator == ' ')
            continue;
        if (!text.starts_with(field.separator))
            return false;
        text.remove_prefix(1);
    }
    return true;
}

std::optional<CalendarTime> ParseTiffDateTime(std::string_view text,
                                              std::span<const DateField> date)
{
    CalendarTime time;
    if (!ScanFields(text, date, time))
        return std::nullopt;
    // A time that stops early keeps the fields already stored: "05:06" sets hour and minute, and
    // the scan then ends for want of a colon.
    ScanFields(text, kTimeOfDay, time);
    return time;
}

} // namespace

DATE TiffDateTimeToDate(std::string_view text)
{
    if (const std::optional<CalendarTime> time = ParseTiffDateTime(text, kYearFirst))
        return DateFromCalendar(*time).value_or(0);

    // The first attempt consumed its own copy of the view, so this one starts at the first
    // character again.
    std::optional<CalendarTime> time = ParseTiffDateTime(text, kMonthFirst);
    if (!time)
        return 0;
    constexpr int kNoon = 12;
    // 5 pm becomes 17 and 12 am becomes 0, while 12 pm stays 12.
    if (EndsWithNoCase(text, "pm") && time->hour < kNoon)
        time->hour += kNoon;
    else if (EndsWithNoCase(text, "am") && time->hour == kNoon)
        time->hour = 0;
    const std::optional<DATE> local = DateFromCalendar(*time);
    return local ? LocalToUtc(*local) : 0;
}

std::string FormatTiffDateTime(DATE date)
{
    // A date that has no calendar form is written as a default CalendarTime.
    const CalendarTime time = CalendarFromDate(date).value_or(CalendarTime());
    return fmt::format("{:04}:{:02}:{:02} {:02}:{:02}:{:02}.{:03}", time.year, time.month, time.day,
                       time.hour, time.minute, time.second, time.millisecond);
}

} // namespace hx::tiff
