#include "platform/text/numbers.h"

#include "platform/text/strings.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <limits>

namespace hx {
namespace {

/// What precedes the digits of a number.
struct Lead {
    bool negative = false;
    std::string_view digits;
};

Lead SkipSpaceAndSign(std::string_view text)
{
    // As TrimLeft would, but without searching the set of spaces for every character of a number.
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+'))
        text.remove_prefix(1);
    return {negative, text};
}

/// The start of the text, as far as it could belong to a number.
std::string NumberCandidate(std::u16string_view text)
{
    const std::size_t spaces = text.size() - TrimLeft(text).size();
    std::string candidate(spaces, ' ');
    for (const char16_t c : text.substr(spaces)) {
        const bool alphanumeric = c <= u'z' && (IsDigit(c) || IsLetter(c));
        if (!alphanumeric && c != u'+' && c != u'-' && c != u'.')
            break;
        candidate += static_cast<char>(c);
    }
    return candidate;
}

/// Infinity or zero: from_chars does not say on which side a number left the range.
double NearestDouble(const std::string& digits)
{
    static const locale_t classic = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return strtod_l(digits.c_str(), nullptr, classic);
}

bool HasHexPrefix(std::string_view digits)
{
    return digits.size() > 2 && StartsWithNoCase(digits, "0x") && IsHexDigit(digits[2]);
}

std::int32_t Saturate(std::int64_t value)
{
    using Limits = std::numeric_limits<std::int32_t>;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, Limits::min(), Limits::max()));
}

template <class T, class Text>
std::optional<T> IfWhole(const Scanned<T>& number, Text text)
{
    if (!number || number.outOfRange || !TrimLeft(text.substr(number.length)).empty())
        return std::nullopt;
    return number.value;
}

template <class... Arguments>
std::u16string ToChars(int precision, Arguments... arguments)
{
    // The largest double has 309 digits before the point.
    constexpr std::size_t kRoomBesidePrecision = 320;
    std::string text(kRoomBesidePrecision + std::max(precision, 0), '\0');
    char* end = std::to_chars(text.data(), text.data() + text.size(), arguments...).ptr;
    return {text.data(), end};
}

std::u16string PadWithZeros(std::u16string text, int width)
{
    if (std::ssize(text) < width)
        text.insert(text.starts_with(u'-') ? 1 : 0, width - text.size(), u'0');
    return text;
}

} // namespace

Scanned<double> ScanDouble(std::string_view text)
{
    const auto [negative, digits] = SkipSpaceAndSign(text);
    if (digits.empty() || !(IsDigit(digits.front()) || digits.front() == '.'))
        return {};
    double value = 0;
    const auto [end, error] = std::from_chars(digits.begin(), digits.end(), value);
    if (error == std::errc::invalid_argument)
        return {};
    const bool outOfRange = error == std::errc::result_out_of_range;
    if (outOfRange)
        value = NearestDouble({digits.begin(), end});
    return {negative ? -value : value, static_cast<std::size_t>(end - text.begin()), outOfRange};
}

Scanned<double> ScanDouble(std::u16string_view text)
{
    return ScanDouble(NumberCandidate(text));
}

Scanned<std::int64_t> ScanInteger(std::string_view text, int base)
{
    auto [negative, digits] = SkipSpaceAndSign(text);
    if ((base == 0 || base == 16) && HasHexPrefix(digits)) {
        digits.remove_prefix(2);
        base = 16;
    } else if (base == 0) {
        base = digits.starts_with('0') ? 8 : 10;
    }

    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.begin(), digits.end(), magnitude, base);
    if (error == std::errc::invalid_argument)
        return {};
    const std::uint64_t limit = std::uint64_t{std::numeric_limits<std::int64_t>::max()} + negative;
    const bool outOfRange = error == std::errc::result_out_of_range || magnitude > limit;
    if (outOfRange)
        magnitude = limit;
    return {static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude),
            static_cast<std::size_t>(end - text.begin()), outOfRange};
}

Scanned<std::int64_t> ScanInteger(std::u16string_view text, int base)
{
    return ScanInteger(NumberCandidate(text), base);
}

double LeadingDouble(std::string_view text)
{
    return ScanDouble(text).value;
}

double LeadingDouble(std::u16string_view text)
{
    return ScanDouble(text).value;
}

std::int32_t LeadingInt(std::string_view text)
{
    return Saturate(ScanInteger(text).value);
}

std::int32_t LeadingInt(std::u16string_view text)
{
    return Saturate(ScanInteger(text).value);
}

std::optional<double> ParseDouble(std::string_view text)
{
    return IfWhole(ScanDouble(text), text);
}

std::optional<double> ParseDouble(std::u16string_view text)
{
    return IfWhole(ScanDouble(text), text);
}

std::optional<std::int64_t> ParseInteger(std::string_view text, int base)
{
    return IfWhole(ScanInteger(text, base), text);
}

std::optional<std::int64_t> ParseInteger(std::u16string_view text, int base)
{
    return IfWhole(ScanInteger(text, base), text);
}

std::u16string FormatInteger(std::int64_t value, int width)
{
    return PadWithZeros(ToChars(0, value), width);
}

std::u16string FormatHex(std::uint64_t value, int width)
{
    return PadWithZeros(ToUpper(ToChars(0, value, 16)), width);
}

std::u16string FormatGeneral(double value, int significantDigits)
{
    return ToChars(significantDigits, value, std::chars_format::general, significantDigits);
}

std::u16string FormatFixed(double value, int decimals)
{
    return ToChars(decimals, value, std::chars_format::fixed, decimals);
}

std::u16string FormatScientific(double value, int decimals)
{
    return ToChars(decimals, value, std::chars_format::scientific, decimals);
}

std::u16string FormatShortest(double value)
{
    return ToChars(0, value);
}

} // namespace hx
