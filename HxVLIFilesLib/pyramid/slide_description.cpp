/*
 * Extracts pixel size, magnification and acquisition time from the free text that a scanner leaves
 * in an image description. The presence of a '|' anywhere picks the field layout; without one the
 * text is read as lines. Numbers are read leniently from the front of a value, and parts that are
 * not recognised are passed over without an error.
 */
#include "HxVLIFilesLib/pyramid/slide_description.h"

#include "platform/automation/date.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

#include <optional>

namespace hx::vli {
namespace {

/// Shorter texts are too short to be a description.
constexpr std::size_t kShortestDescription = 10;

constexpr char kFieldSeparator = '|';
constexpr std::string_view kAssignment = " = ";

struct DayAndTime {
    std::optional<CalendarTime> day;
    std::optional<CalendarTime> time;
};

/// Two characters from `start`, or fewer where the text ends.
std::int32_t TwoDigits(std::string_view text, std::size_t start)
{
    // The test keeps `substr` from throwing when the text is shorter than the position asked for;
    // the part then counts as 0.
    return start < text.size() ? LeadingInt(text.substr(start, 2)) : 0;
}

std::int32_t LastTwoDigits(std::string_view text)
{
    return LeadingInt(text.substr(text.size() < 2 ? 0 : text.size() - 2));
}

/// "12/29/09": month, day and the year of this century.
CalendarTime ReadDay(std::string_view value)
{
    // Positions are fixed, so month and day need two digits each. The year is taken from the end,
    // so "12/29/09" and "12/29/2009" both give 2009.
    return {.year = 2000 + LastTwoDigits(value),
            .month = TwoDigits(value, 0),
            .day = TwoDigits(value, 3)};
}

/// "09:59:15".
CalendarTime ReadTime(std::string_view value)
{
    return {
        .hour = TwoDigits(value, 0), .minute = TwoDigits(value, 3), .second = LastTwoDigits(value)};
}

void ReadField(std::string_view field, SlideDescription& description, DayAndTime& when)
{
    // The blanks belong to the separator: "MPP = 0.25" splits into "MPP" and "0.25", while
    // "MPP=0.25" is passed over. A field without a key is passed over too.
    const std::size_t assignment = field.find(kAssignment);
    if (assignment == std::string_view::npos || assignment == 0)
        return;
    const std::string_view key = field.substr(0, assignment);
    const std::string_view value = field.substr(assignment + kAssignment.size());
    if (EqualsNoCase(key, "MPP"))
        description.micronsPerPixel = LeadingDouble(value);
    else if (EqualsNoCase(key, "AppMag"))
        description.magnification = LeadingDouble(value);
    else if (EqualsNoCase(key, "Date"))
        when.day = ReadDay(value);
    else if (EqualsNoCase(key, "Time"))
        when.time = ReadTime(value);
}

void ParseFields(std::string_view text, SlideDescription& description)
{
    // Set before the early return below, so a text in this layout has the unit micrometre and no
    // date even when no field is read.
    description.unit = 3;
    description.date = 0;
    // A text that starts with the separator holds no field that counts.
    if (text.front() == kFieldSeparator)
        return;
    DayAndTime when;
    // `end` is at most the text's size, so the last field needs no separator after it, and `end +
    // 1` then passes the size and ends the loop. For "a|b" the starts are 0, 2 and 4.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(kFieldSeparator, start), text.size());
        ReadField(text.substr(start, end - start), description, when);
        start = end + 1;
    }
    // A day without a time, or a time without a day, leaves the date at 0.
    if (!when.day || !when.time)
        return;
    CalendarTime moment = *when.time;
    moment.year = when.day->year;
    moment.month = when.day->month;
    moment.day = when.day->day;
    description.date = DateFromCalendar(moment).value_or(0);
}

LONG UnitOfResolution(std::string_view key)
{
    const auto names = [&](std::string_view unit) { return key.find(unit, 1) != key.npos; };
    if (names("(um)"))
        return 3;
    if (names("(nm)"))
        return 2;
    if (names("(mm)"))
        return 4;
    // A key that names none of these units counts as micrometres.
    return 3;
}

// Cuts at both '=' and line ends, so keys and values come out as one run of tokens and a value is
// known by the token before it. "Resolution (um)=0.25" gives the key, then "0.25", which is stored
// with unit 3. Empty tokens do not replace `previous`, and a later resolution overwrites an
// earlier one.
void ParseLines(std::string_view text, SlideDescription& description)
{
    std::string_view previous;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find_first_of("=\n", start), text.size());
        const std::string_view token = text.substr(start, end - start);
        start = end + 1;
        if (token.empty())
            continue;
        if (previous.starts_with("Resolution")) {
            description.micronsPerPixel = LeadingDouble(token);
            description.unit = UnitOfResolution(previous);
        }
        previous = token;
    }
}

} // namespace

void ParseSlideDescription(std::string_view text, SlideDescription& description)
{
    if (text.size() < kShortestDescription)
        return;
    // Cleared only once the text is long enough, so a short text leaves the caller's values alone.
    // The date is not cleared here; the field layout does that itself.
    description.micronsPerPixel = 0;
    description.unit = 0;
    description.magnification = 0;
    if (text.find(kFieldSeparator) != std::string_view::npos)
        ParseFields(text, description);
    else
        ParseLines(text, description);
}

} // namespace hx::vli
