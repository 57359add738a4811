#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Numbers in text, the same in every locale: the decimal point is '.', and nothing groups digits.

namespace hx {

/// The number at the start of a text.
template <class T>
struct Scanned {
    T value = 0;
    std::size_t length = 0;  ///< Characters used, leading white space included; 0 if no number.
    bool outOfRange = false; ///< `value` is then the nearest that T can hold.

    explicit operator bool() const { return length != 0; }
};

/// As strtod: white space, a sign, digits with a point, an exponent. Only decimal numbers count,
/// so "0x10" gives 0 and "Infrared" is no number.
Scanned<double> ScanDouble(std::string_view text);
Scanned<double> ScanDouble(std::u16string_view text);

/// As strtoll. Base 16 allows "0x"; base 0 chooses 16 after "0x", 8 after "0", else 10.
Scanned<std::int64_t> ScanInteger(std::string_view text, int base = 10);
Scanned<std::int64_t> ScanInteger(std::u16string_view text, int base = 10);

/// As atof: the number at the start of the text, or 0.
double LeadingDouble(std::string_view text);
double LeadingDouble(std::u16string_view text);

/// As atoi and a 32-bit atol: the number at the start of the text, or 0. It saturates.
std::int32_t LeadingInt(std::string_view text);
std::int32_t LeadingInt(std::u16string_view text);

/// The number, if it is in range and the text holds nothing else but white space.
std::optional<double> ParseDouble(std::string_view text);
std::optional<double> ParseDouble(std::u16string_view text);
std::optional<std::int64_t> ParseInteger(std::string_view text, int base = 10);
std::optional<std::int64_t> ParseInteger(std::u16string_view text, int base = 10);

// Wide forms of the printf conversions. For narrow text, fmt::format is as free of the locale.

/// As "%0*lld".
std::u16string FormatInteger(std::int64_t value, int width = 0);

/// As "%0*llX".
std::u16string FormatHex(std::uint64_t value, int width = 0);

/// As "%.*g".
std::u16string FormatGeneral(double value, int significantDigits = 6);

/// As "%.*f".
std::u16string FormatFixed(double value, int decimals = 6);

/// As "%.*e".
std::u16string FormatScientific(double value, int decimals = 6);

/// The fewest digits that read back as the same value.
std::u16string FormatShortest(double value);

} // namespace hx
