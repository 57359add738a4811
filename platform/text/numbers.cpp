#include "platform/text/numbers.h"

#include "platform/text/strings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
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

/// The powers of ten that a double holds exactly.
constexpr std::array<double, 23> kExactPowersOfTen = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/// The significant digits of a number rounded as "%.*e" rounds it, and its exponent there.
struct RoundedDigits {
    std::uint64_t digits = 0;
    int exponent = 0;
};

/// The rounding, where one product by a power of ten settles it. A halfway between integers
/// below 2^52 is a double, so the rounded product lies on the exact one's side of every halfway
/// unless it lands on one; strictly between the least and the greatest of `precision` digits, the
/// exponent is the magnitude's own. Nothing for the rare rest.
std::optional<RoundedDigits> RoundInOneStep(double magnitude, int precision)
{
    if (precision < 1 || precision > 15 || !(magnitude >= 1e-7 && magnitude < 1e15))
        return std::nullopt;
    const int exponent = int(std::floor(std::log10(magnitude)));
    const int shift = precision - 1 - exponent;
    if (std::abs(shift) >= int(kExactPowersOfTen.size()))
        return std::nullopt;
    const double power = kExactPowersOfTen[std::size_t(std::abs(shift))];
    const double scaled = shift >= 0 ? magnitude * power : magnitude / power;
    const double rounded = std::nearbyint(scaled);
    if (std::abs(scaled - rounded) == 0.5)
        return std::nullopt;
    const double least = kExactPowersOfTen[std::size_t(precision - 1)];
    if (!(rounded > least && rounded < least * 10))
        return std::nullopt;
    return RoundedDigits{std::uint64_t(rounded), exponent};
}

/// As "%.*g" lays out the digits: without an exponent from 1e-4 to below 10 to the precision,
/// and without the trailing zeros of the fraction.
std::u16string LayOutGeneral(bool negative, RoundedDigits rounded, int precision)
{
    std::array<char16_t, 16> digits{};
    for (int i = precision - 1; i >= 0; --i, rounded.digits /= 10)
        digits[std::size_t(i)] = char16_t(u'0' + rounded.digits % 10);
    const int exponent = rounded.exponent;
    const bool plain = exponent >= -4 && exponent < precision;
    const int whole = plain ? std::max(exponent + 1, 0) : 1;
    int kept = precision;
    while (kept > whole && digits[std::size_t(kept - 1)] == u'0')
        --kept;
    std::u16string text(negative ? u"-" : u"");
    if (whole == 0)
        text.append(u"0.").append(std::size_t(-exponent - 1), u'0');
    text.append(digits.data(), std::size_t(whole));
    if (whole > 0 && kept > whole)
        text += u'.';
    text.append(digits.data() + whole, std::size_t(kept - whole));
    if (plain)
        return text;
    const int magnitude = std::abs(exponent);
    text += exponent < 0 ? u"e-" : u"e+";
    text += char16_t(u'0' + magnitude / 10);
    text += char16_t(u'0' + magnitude % 10);
    return text;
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
    // Labels of wavelengths and the like are made by the thousand: most need not the exact
    // conversion.
    if (const std::optional<RoundedDigits> rounded =
            RoundInOneStep(std::abs(value), significantDigits))
        return LayOutGeneral(std::signbit(value), *rounded, significantDigits);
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
