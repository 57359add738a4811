#pragma once

#include "common/units/length_units.h"

#include <string>
#include <string_view>

namespace hx::imagesets {

/// The unit of a name that a file holds in its own code page, Windows-1252; nothing for a name
/// that no group of the table has.
std::optional<hxLengthUnit> ParseLengthUnit(std::string_view name);

/// How many of the unit named `to` make one of the unit named `from`, as `FindLengthUnit` reads
/// the names; 1 where either is empty or no unit of the host's, so that a length stays as it was
/// written.
double LengthUnitRatio(std::u16string_view from, std::u16string_view to);

/// The seconds of a unit of time, named in any case or by its symbol, matched as lengths' are;
/// seconds for the empty name and for one that no group of the table has.
double SecondsPerTimeUnit(std::u16string_view name);

/// The host keeps times in days.
constexpr double SecondsToDays(double seconds)
{
    constexpr double kSecondsPerDay = 86400;
    return seconds / kSecondsPerDay;
}

/// Whether the name is one of `names`, in any case.
bool MatchesAnyOf(std::string_view name, std::span<const std::string_view> names);

/// Reads hexadecimal digits; the empty text is 0. More than 8 digits, or any other character,
/// gives 0xFFFFFFFF, which a text of eight Fs gives too.
std::uint32_t ParseHexText(std::string_view text);

} // namespace hx::imagesets
