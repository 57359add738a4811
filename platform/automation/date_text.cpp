#include "platform/automation/date.h"

#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace hx {
namespace {

constexpr CalendarTime kDayZero{1899, 12, 30};
constexpr double kHalfSecond = 0.5;
/// Two-digit years below this are of the 21st century.
constexpr int kCenturyPivot = 30;

constexpr std::array<std::string_view, 12> kMonths = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"};

/// -1 unless the text is a short run of digits.
int Digits(std::string_view text)
{
    const bool valid = !text.empty() && text.size() <= 4 &&
                       std::ranges::all_of(text, [](char c) { return IsDigit(c); });
    return valid ? LeadingInt(text) : -1;
}

/// 0 unless the word is a month's name or the first three letters of one.
int MonthNamed(std::string_view word)
{
    const auto found = std::ranges::find_if(
        kMonths, [&](std::string_view name) { return word == name || word == name.substr(0, 3); });
    return found == kMonths.end() ? 0 : static_cast<int>(found - kMonths.begin()) + 1;
}

int Year(std::string_view text)
{
    const int year = Digits(text);
    if (year < 0 || text.size() > 2)
        return year;
    return year + (year < kCenturyPivot ? 2000 : 1900);
}

std::optional<CalendarTime> ParseDay(std::string_view text)
{
    const std::vector<std::string_view> words = Tokenize(text, " \t,/-");
    if (words.size() != 3)
        return std::nullopt;
    if (words[0].size() == 4 && Digits(words[0]) >= 0)
        return CalendarTime{Year(words[0]), Digits(words[1]), Digits(words[2])};
    if (const int month = MonthNamed(words[1]))
        return CalendarTime{Year(words[2]), month, Digits(words[0])};
    const int named = MonthNamed(words[0]);
    return CalendarTime{Year(words[2]), named ? named : Digits(words[0]), Digits(words[1])};
}

/// Fields that are no numbers become negative, which makes the time invalid.
bool ParseTime(std::string_view text, CalendarTime& time)
{
    const bool afternoon = text.ends_with("pm");
    const bool twelveHours = afternoon || text.ends_with("am");
    if (twelveHours)
        text = TrimRight(text.substr(0, text.size() - 2));

    const std::vector<std::string_view> fields = Split(text, ':');
    if (fields.size() > 3)
        return false;
    time.hour = Digits(fields[0]);
    time.minute = Digits(fields[1]);
    if (fields.size() == 3) {
        const std::size_t point = fields[2].find('.');
        time.second = Digits(fields[2].substr(0, point));
        if (point != std::string_view::npos)
            time.millisecond = Digits(fmt::format("{:0<3.3}", fields[2].substr(point + 1)));
    }
    if (!twelveHours)
        return true;
    const bool onTheDial = time.hour >= 1 && time.hour <= 12;
    time.hour = time.hour % 12 + (afternoon ? 12 : 0);
    return onTheDial;
}

} // namespace

std::optional<std::u16string> FormatDate(DATE date)
{
    if (!IsValidDate(date))
        return std::nullopt;
    const std::optional<CalendarTime> time =
        CalendarFromDate(DateFromUnixTime(std::floor(UnixTimeFromDate(date) + kHalfSecond)));
    if (!time)
        return std::nullopt;

    const std::string day = fmt::format("{}/{}/{}", time->month, time->day, time->year);
    const std::string clock =
        fmt::format("{}:{:02}:{:02} {}", (time->hour + 11) % 12 + 1, time->minute, time->second,
                    time->hour < 12 ? "AM" : "PM");
    const CalendarTime midnight{time->year, time->month, time->day};
    if (midnight == kDayZero)
        return FromUtf8(clock);
    return FromUtf8(*time == midnight ? day : day + ' ' + clock);
}

std::optional<DATE> ParseDate(std::u16string_view text)
{
    const std::string lower = ToLower(ToUtf8(Trim(text)));
    const std::string_view whole = lower;
    const std::size_t colon = whole.find(':');
    if (colon == std::string_view::npos) {
        const std::optional<CalendarTime> day = ParseDay(whole);
        return day ? DateFromCalendar(*day) : std::nullopt;
    }

    const std::size_t gap = whole.find_last_of(" t", colon);
    const bool hasDay = gap != std::string_view::npos;
    std::optional<CalendarTime> time = hasDay ? ParseDay(whole.substr(0, gap)) : kDayZero;
    if (!time || !ParseTime(whole.substr(hasDay ? gap + 1 : 0), *time))
        return std::nullopt;
    return DateFromCalendar(*time);
}

} // namespace hx
