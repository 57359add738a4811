/*
 * Turns a client's printf-style label text into a checked format and applies it to numbers. The
 * constructor splits the text into what stands before the conversion, the conversion itself and
 * what follows. Format later joins these with the number. Client text reaches the formatter only
 * as flags, width, precision and an approved letter.
 */
#include "HxRegionLib/features/display/label_format.h"

#include "platform/base/numeric.h"
#include "platform/text/encoding.h"

#include <fmt/printf.h>

namespace hx::region {
namespace {

constexpr std::size_t kRoomForNumber = 256;
constexpr std::size_t kMaxFieldDigits = 4;
constexpr std::string_view kSignedLetters = "di";
constexpr std::string_view kUnsignedLetters = "uxXo";
constexpr std::string_view kFloatLetters = "fFeEgG";

void RequireWellFormed(bool condition)
{
    Require(condition, E_INVALIDARG,
            "A label text may hold \"%%\" and one conversion of a number, such as \"%d\".");
}

bool IsOneOf(char16_t c, std::string_view letters)
{
    return std::ranges::find(letters, c) != letters.end();
}

/// Takes the leading characters that are among `letters` off the text.
std::u16string_view TakeAny(std::u16string_view& text, std::string_view letters)
{
    const auto end = std::ranges::find_if(text, [&](char16_t c) { return !IsOneOf(c, letters); });
    const std::u16string_view taken(text.begin(), end);
    text.remove_prefix(taken.size());
    return taken;
}

// No digits at all is fine, but five are refused, so "%12345d" fails.
void SkipNumber(std::u16string_view& text)
{
    RequireWellFormed(TakeAny(text, "0123456789").size() <= kMaxFieldDigits);
}

} // namespace

// Whether letter_ is set decides which side plain text goes to. "Size: %5.1f %%" gives "Size: "
// before, layout "%5.1", letter "f" and " %" after.
LabelFormat::LabelFormat(std::u16string_view text) : maxLength_(text.size() + kRoomForNumber)
{
    while (!text.empty()) {
        const bool escaped = text.starts_with(u"%%");
        if (text.front() == u'%' && !escaped) {
            text.remove_prefix(ParseConversion(text));
        } else {
            (letter_ ? after_ : before_) += text.front();
            text.remove_prefix(escaped ? 2 : 1);
        }
    }
}

/// Returns the length of the conversion that the text starts with.
std::size_t LabelFormat::ParseConversion(std::u16string_view text)
{
    // A letter that is already set means this is a second conversion, which is refused because
    // there is only one number to show.
    RequireWellFormed(letter_ == 0);
    std::u16string_view rest = text.substr(1);
    TakeAny(rest, "-+ #0");
    SkipNumber(rest);
    if (rest.starts_with(u'.')) {
        rest.remove_prefix(1);
        SkipNumber(rest);
    }
    // Taken before the size modifiers are skipped. "%5ld" leaves the layout "%5" and the letter
    // "d", and the length returned is 4.
    layout_ = ToUtf8(text.substr(0, text.size() - rest.size()));

    TakeAny(rest, "hlL"); // The size of the argument is not the client's to choose.
    RequireWellFormed(!rest.empty() &&
                      (IsOneOf(rest[0], kSignedLetters) || IsOneOf(rest[0], kUnsignedLetters) ||
                       IsOneOf(rest[0], kFloatLetters)));
    letter_ = static_cast<char>(rest[0]);
    return text.size() - rest.size() + 1;
}

// Infinity and NaN have no integer form, so they are printed with "f" whatever letter was given.
std::string LabelFormat::FormatNumber(double value) const
{
    if (IsOneOf(letter_, kFloatLetters) || !std::isfinite(value))
        return fmt::sprintf(layout_ + (IsOneOf(letter_, kFloatLetters) ? letter_ : 'f'), value);

    // Halves round away from zero, so 2.5 shows as 3 under "%d". Under "%x", -1 passes through 32
    // bits and gives ffffffff, not sixteen digits.
    const auto whole = Saturate<int64_t>(std::round(value));
    // Flags with their highest bit set arrive as negative numbers.
    if (IsOneOf(letter_, kUnsignedLetters) && std::in_range<int32_t>(whole))
        return fmt::sprintf(layout_ + letter_, static_cast<uint32_t>(whole));
    return fmt::sprintf(layout_ + "ll" + letter_, whole);
}

std::u16string LabelFormat::Format(double value) const
{
    const std::u16string number = letter_ ? FromUtf8(FormatNumber(value)) : u"";
    // A large width could make the label very long: "%9999d" is cut to 6 + 256 = 262 characters.
    return (before_ + number + after_).substr(0, maxLength_);
}

} // namespace hx::region
