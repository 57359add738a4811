#include "imagesets/HxImageSetFileHxsLib/document/value_texts.h"

#include "imagesets/common/unit_names.h"
#include "platform/automation/date.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>

namespace hx::imagesets {
namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr std::int64_t kMillisecondsPerSecond = 1000;
constexpr std::int64_t kMicrosecondsPerSecond = 1000000;
constexpr std::size_t kShortestDateText = 10;
constexpr std::size_t kLongestDateText = 255;
constexpr int kFirstDatedYear = 1601;

struct TimeOfDay {
    int hour;
    int minute;
    int second;
    /// In the units of the split.
    std::int64_t fraction;
};

/// A date split into its day and the time of that day to the nearest of `perSecond` parts of a
/// second, since the text read back gives the date again only when no part was lost to a parse that
/// came out a hair below it. A time that rounds to the end of its day is the start of the next,
/// which lies away from the epoch on either side of it.
struct DayAndTime {
    double day;
    TimeOfDay time;
};

DayAndTime DayAndTimeOf(DATE date, std::int64_t perSecond)
{
    double day = std::trunc(date);
    const double fraction = std::abs(date) - std::abs(day);
    const std::int64_t perDay = perSecond * std::int64_t(kSecondsPerDay);
    auto parts = static_cast<std::int64_t>(std::llround(fraction * double(perDay)));
    if (parts >= perDay) {
        parts -= perDay;
        day += date < 0 ? -1.0 : 1.0;
    }
    const std::int64_t seconds = parts / perSecond;
    const int hour = int(seconds / 3600);
    return {day, {hour, int(seconds / 60) - 60 * hour, int(seconds % 60), parts % perSecond}};
}

/// As atoi, kept to 16 bits as the format's fields are.
int FieldValue(std::string_view text)
{
    return std::int16_t(LeadingInt(text));
}

/// The microseconds of a fraction of a second, of however many digits: ".5" is 500,000.
std::int64_t FractionMicroseconds(std::string_view digits)
{
    constexpr std::size_t kDigits = 6;
    std::string kept;
    for (std::size_t i = 0; i < digits.size() && kept.size() < kDigits && IsDigit(digits[i]); ++i)
        kept += digits[i];
    kept.resize(kDigits, '0');
    return LeadingInt(kept);
}

/// The fields of a text, with the fraction of its second in microseconds.
struct TextTime {
    CalendarTime calendar;
    std::int64_t microsecond = 0;
};

/// The clock after the 'T': hours, minutes, then seconds with an optional fraction, before the
/// zone, which is dropped.
bool ReadClock(std::string_view clock, TextTime& time)
{
    const std::size_t firstColon = clock.find(':');
    if (firstColon == std::string_view::npos)
        return false;
    const std::size_t secondColon = clock.find(':', firstColon + 1);
    if (secondColon == std::string_view::npos)
        return false;
    CalendarTime& fields = time.calendar;
    fields.hour = FieldValue(clock.substr(0, firstColon));
    fields.minute = FieldValue(clock.substr(firstColon + 1, secondColon - firstColon - 1));
    std::string_view rest = clock.substr(secondColon + 1);
    if (const std::size_t zulu = rest.find('Z'); zulu != std::string_view::npos)
        rest = rest.substr(0, zulu);
    else if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos)
        rest = rest.substr(0, plus);
    else if (const std::size_t minus = rest.find('-'); minus != std::string_view::npos)
        rest = rest.substr(0, minus);
    const std::size_t point = rest.find('.');
    fields.second = FieldValue(rest.substr(0, point));
    if (point != std::string_view::npos)
        time.microsecond = FractionMicroseconds(rest.substr(point + 1));
    return true;
}

std::optional<TextTime> ReadTextTime(std::string_view text)
{
    const std::size_t firstDash = text.find('-');
    if (firstDash == std::string_view::npos)
        return std::nullopt;
    const std::size_t secondDash = text.find('-', firstDash + 1);
    if (secondDash == std::string_view::npos)
        return std::nullopt;
    TextTime time;
    CalendarTime& fields = time.calendar;
    fields.year = FieldValue(text.substr(0, firstDash));
    fields.month = FieldValue(text.substr(firstDash + 1, secondDash - firstDash - 1));
    const std::string_view rest = text.substr(secondDash + 1);
    const std::size_t t = rest.find('T');
    fields.day = FieldValue(rest.substr(0, t));
    if (t != std::string_view::npos && !ReadClock(rest.substr(t + 1), time))
        return std::nullopt;
    return time;
}

} // namespace

std::optional<std::string> FormatIsoDateTime(DATE date, DATE lowerBound, bool microseconds)
{
    if (!(date <= kLastWrittenDate) || date <= lowerBound)
        return std::nullopt;
    const auto [day, time] =
        DayAndTimeOf(date, microseconds ? kMicrosecondsPerSecond : kMillisecondsPerSecond);
    std::string text;
    if (day != 0.0) {
        const std::optional<CalendarTime> calendar = CalendarFromDate(day);
        if (!calendar)
            return std::nullopt;
        text = fmt::format("{:04}-{:02}-{:02}T", calendar->year, calendar->month, calendar->day);
    }
    text += fmt::format("{:02}:{:02}:{:02}", time.hour, time.minute, time.second);
    // A fraction is kept whenever there is one, so that the reader gets it back; in milliseconds
    // where it is whole ones.
    constexpr std::int64_t kMicrosecondsPerMillisecond = 1000;
    if (!microseconds && time.fraction != 0)
        text += fmt::format(".{:03}", time.fraction);
    else if (time.fraction % kMicrosecondsPerMillisecond != 0)
        text += fmt::format(".{:06}", time.fraction);
    else if (time.fraction != 0)
        text += fmt::format(".{:03}", time.fraction / kMicrosecondsPerMillisecond);
    return text + 'Z';
}

DATE ParseIsoDateTime(std::string_view text)
{
    if (text.size() < kShortestDateText || text.size() > kLongestDateText)
        return -1.0;
    const std::optional<TextTime> read = ReadTextTime(text);
    if (!read)
        return -1.0;
    const CalendarTime& fields = read->calendar;
    if (fields.hour < 0 || fields.hour > 23 || fields.minute < 0 || fields.minute > 59 ||
        fields.second < 0 || fields.second > 59)
        return -1.0;
    double day = 0.0;
    if (fields.year > kFirstDatedYear) {
        if (fields.year > 9999)
            return -1.0;
        const std::optional<DATE> date =
            DateFromCalendar({.year = fields.year, .month = fields.month, .day = fields.day});
        if (!date)
            return -1.0;
        day = *date;
    }
    const double seconds = fields.hour * 3600.0 + fields.minute * 60.0 + fields.second +
                           double(read->microsecond) / double(kMicrosecondsPerSecond);
    // Before the epoch the time of day counts away from it, as the dates that FormatIsoDateTime
    // writes do: -1.25 is 06:00 on 1899-12-29.
    const double time = seconds / kSecondsPerDay;
    return day < 0 ? day - time : day + time;
}

namespace {

constexpr std::string_view kUnknownUnit = "Unknown";

bool NamesNoUnit(std::string_view name)
{
    return name.empty() || MatchesAnyOf(name, std::array{kUnknownUnit});
}

} // namespace

std::string_view UnitShortName(int unit)
{
    static constexpr std::array<std::string_view, 10> kNames = {"nm", "um", "mm", "cm", "m",
                                                                "km", "in", "ft", "yd", "mi"};
    constexpr int kFirstUnit = 2;
    if (unit < kFirstUnit || unit >= kFirstUnit + int(kNames.size()))
        return kUnknownUnit;
    return kNames[std::size_t(unit - kFirstUnit)];
}

std::u16string PixelSizeUnitText(int unit, std::u16string_view ownName)
{
    const std::string_view listed = UnitShortName(unit);
    if (listed != kUnknownUnit || NamesNoUnit(ToUtf8(ownName)))
        return FromUtf8(listed);
    return std::u16string(ownName);
}

PixelSizeUnit ReadPixelSizeUnit(std::u16string_view text)
{
    const std::string name = ToUtf8(text);
    if (const std::optional<hxLengthUnit> listed = ParseLengthUnit(name))
        return {.code = *listed};
    return {.code = hxluCustom, .ownName = NamesNoUnit(name) ? u"" : std::u16string(text)};
}

namespace {

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

/// The length of the character at `at` where XML can hold it, else 0.
std::size_t XmlCharacterAt(std::u16string_view text, std::size_t at)
{
    const char16_t c = text[at];
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r' ? 1 : 0;
    if (IsHighSurrogate(c))
        return at + 1 < text.size() && IsLowSurrogate(text[at + 1]) ? 2 : 0;
    return IsLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF ? 0 : 1;
}

} // namespace

bool IsXmlText(std::u16string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = XmlCharacterAt(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

std::u16string XmlText(std::u16string_view text)
{
    std::u16string kept;
    kept.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = XmlCharacterAt(text, at);
        kept.append(text.substr(at, length));
        at += std::max<std::size_t>(length, 1);
    }
    return kept;
}

std::u16string FormatReal6(double value)
{
    return FormatGeneral(value, 6);
}

std::u16string FormatReal(double value)
{
    return FormatShortest(value);
}

std::u16string FormatInt(std::int64_t value)
{
    return FormatInteger(value);
}

std::int32_t ReadInt(std::u16string_view text)
{
    return LeadingInt(text);
}

double ReadReal(std::u16string_view text)
{
    const double value = LeadingDouble(text);
    return std::isfinite(value) ? value : 0;
}

} // namespace hx::imagesets
