#pragma once

// The texts that set files hold for dates, units and numbers.

#include "platform/automation/vartype.h"

#include <optional>
#include <string>
#include <string_view>

namespace hx::imagesets {

/// The lower bound of the set's own dates, and of a time point's.
inline constexpr DATE kSetDateLowerBound = 0.0;
inline constexpr DATE kTimePointLowerBound = -657434.0;
/// The last day that a text can name, 9999-12-31.
inline constexpr DATE kLastWrittenDate = 2958465.0;

/// "2000-01-01T18:00:01.318Z", or the time alone on day 0. Nothing above the last day, or at or
/// below `lowerBound`. The time is rounded to the millisecond, or to the microsecond, whose six
/// digits are written where it is not a whole millisecond: times a fast camera takes lie less than
/// a millisecond apart.
std::optional<std::string> FormatIsoDateTime(DATE date, DATE lowerBound, bool microseconds = false);

/// The date of a text that FormatIsoDateTime writes; -1.0 for any other. A zone offset is dropped,
/// a year up to 1601 gives the time alone, and the fraction of a second is read to the microsecond.
DATE ParseIsoDateTime(std::string_view text);

/// "um" for micrometres, and so on; "Unknown" for a code outside the table.
std::string_view UnitShortName(int unit);

/// A pixel size's unit as a set file names it: by its short name where the table lists it, else by
/// the unit's own name, or as "Unknown" where it has none.
std::u16string PixelSizeUnitText(int unit, std::u16string_view ownName);

/// The unit that a set file names: a listed one, or one of its own by its name, which is empty for
/// "Unknown".
struct PixelSizeUnit {
    std::int32_t code = 0;
    std::u16string ownName;
};
PixelSizeUnit ReadPixelSizeUnit(std::u16string_view text);

/// Whether XML 1.0 can hold every character of the text. It has no room for the control
/// characters but tab, line feed and carriage return, for U+FFFE and U+FFFF, or for half of a
/// surrogate pair: a document that held one would not open in a reader that keeps to the standard.
bool IsXmlText(std::u16string_view text);
/// The text without the characters that XML 1.0 cannot hold.
std::u16string XmlText(std::u16string_view text);

/// "%g": six significant digits.
std::u16string FormatReal6(double value);
/// The fewest digits that read back as the same value.
std::u16string FormatReal(double value);
std::u16string FormatInt(std::int64_t value);

/// As atoi and atof do: the number at the start of the text, else 0; a real beyond a double is 0
/// too, as no number is.
std::int32_t ReadInt(std::u16string_view text);
double ReadReal(std::u16string_view text);

} // namespace hx::imagesets
