/*
 * Turns the unit names and hexadecimal text found in image files into units, factors and numbers.
 * Length names are looked up in the host's own table, while time names are matched against a table
 * kept here. Unknown units in a conversion give the neutral factor 1 instead of an error, so
 * callers cannot tell them from a real ratio of 1.
 */
#include "imagesets/common/unit_names.h"

#include "platform/text/encoding.h"
#include "platform/text/strings.h"

#include <algorithm>
#include <initializer_list>

namespace hx::imagesets {

std::optional<hxLengthUnit> ParseLengthUnit(std::string_view name)
{
    // Decoding comes first so that a byte such as 0xB5, the micro sign, reaches the lookup as
    // U+00B5. The name is not trimmed here, unlike in LengthUnitRatio.
    return HXU::FindLengthUnit(FromWindows1252(name));
}

double LengthUnitRatio(std::u16string_view from, std::u16string_view to)
{
    // In nanometres, so that the ratios between the metric units are exact.
    const auto nanometres = [](std::u16string_view name) -> std::optional<double> {
        // An unknown name becomes hxluNone and so falls to the default, as does any unit without a
        // case here.
        switch (HXU::FindLengthUnit(Trim(name)).value_or(hxluNone)) {
        case hxluNanometer:
            return 1;
        case hxluMicrometer:
            return 1e3;
        case hxluMillimeter:
            return 1e6;
        case hxluCentimeter:
            return 1e7;
        case hxluMeter:
            return 1e9;
        case hxluKilometer:
            return 1e12;
        case hxluInch:
            return 2.54e7;
        case hxluFoot:
            return 3.048e8;
        case hxluYard:
            return 9.144e8;
        case hxluMile:
            return 1.609344e12;
        default:
            return std::nullopt;
        }
    };
    const std::optional<double> one = nanometres(from);
    const std::optional<double> other = nanometres(to);
    // From inch to millimetre this is 2.54e7 / 1e6 = 25.4, the factor that turns a length in
    // `from` into one in `to`.
    return one && other ? *one / *other : 1.0;
}

double SecondsPerTimeUnit(std::u16string_view name)
{
    struct Group {
        double seconds;
        /// With a prefix whose case counts: Ms is mega, not milli.
        std::initializer_list<std::u16string_view> symbols;
        std::initializer_list<std::u16string_view> names;
    };
    static const Group kGroups[] = {
        {1e-3, {u"ms"}, {u"msec", u"millisecond", u"milliseconds"}},
        {1e-6, {u"\u00B5s", u"\u03BCs", u"us"}, {u"usec", u"microsecond", u"microseconds"}},
        {1e-9, {u"ns"}, {u"nanosecond", u"nanoseconds"}},
        {1e-12, {u"ps"}, {}},
        {1e-15, {u"fs"}, {}},
        {60, {}, {u"min", u"mins", u"minute", u"minutes"}},
        {3600, {}, {u"h", u"hr", u"hrs", u"hour", u"hours"}},
        {86400, {}, {u"d", u"day", u"days"}}};
    const std::u16string_view trimmed = Trim(name);
    for (const Group& group : kGroups) {
        if (std::ranges::any_of(group.symbols, [&](std::u16string_view each) {
                return HXU::SpellsSymbol(trimmed, each);
            }))
            return group.seconds;
        // Names are compared without regard to case, so "Min" gives 60 just as "min" does.
        if (std::ranges::any_of(
                group.names, [&](std::u16string_view each) { return EqualsNoCase(trimmed, each); }))
            return group.seconds;
    }
    // Seconds have no group of their own: "s" and "sec" arrive here like any unknown name.
    return 1;
}

bool MatchesAnyOf(std::string_view name, std::span<const std::string_view> names)
{
    return std::ranges::any_of(names,
                               [&](std::string_view each) { return EqualsNoCase(name, each); });
}

std::uint32_t ParseHexText(std::string_view text)
{
    constexpr std::uint32_t kInvalid = 0xFFFFFFFF;
    constexpr std::size_t kMostDigits = 8;
    // Eight digits of 4 bits fill the 32-bit value exactly, so the shifts below never lose a
    // digit.
    if (text.size() > kMostDigits)
        return kInvalid;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (!IsHexDigit(static_cast<unsigned char>(c)))
            return kInvalid;
        // Letters are lowered first, so 'F' and 'f' both give 15; "1F" goes from 1 to 1 * 16 + 15
        // = 31.
        const int digit = IsDigit(c) ? c - '0' : ToLower(c) - 'a' + 10;
        value = value << 4 | std::uint32_t(digit);
    }
    return value;
}

} // namespace hx::imagesets
