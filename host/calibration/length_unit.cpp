/*
 * Finds standard units of length by code or by text, and keeps one shared copy of each unit's name
 * and abbreviation for the calibrations that use them. A text is first parsed to a code by the
 * common library, and the code then picks the row of the table here.
 */
#include "host/calibration/length_unit.h"

#include "common/units/length_units.h"
#include "platform/text/strings.h"

#include <algorithm>
#include <vector>

namespace hx::host {
namespace {

// The factors of the larger units build on it: a foot is 12 inches, so a millimeter is 1 / (12 *
// 25.4), about 0.00328 feet.
constexpr double kMillimetersPerInch = 25.4;

// Files store the name, so each is one that their readers parse: they know "miles" but not "mile".
constexpr LengthUnit kUnits[] = {
    {hxluNanometer, u"nanometer", u"nm", 1e6},
    {hxluMicrometer, u"micrometer", u"\u00B5m", 1e3},
    {hxluMillimeter, u"millimeter", u"mm", 1},
    {hxluCentimeter, u"centimeter", u"cm", 0.1},
    {hxluMeter, u"meter", u"m", 1e-3},
    {hxluKilometer, u"kilometer", u"km", 1e-6},
    {hxluInch, u"inch", u"in", 1 / kMillimetersPerInch},
    {hxluFoot, u"foot", u"ft", 1 / (12 * kMillimetersPerInch)},
    {hxluYard, u"yard", u"yd", 1 / (36 * kMillimetersPerInch)},
    {hxluMile, u"miles", u"mi", 1 / (63360 * kMillimetersPerInch)},
};

// Comes to 10, the length of "micrometer", and follows the table if a longer name is added.
constexpr std::size_t kLongestStandardText = [] {
    std::size_t longest = 0;
    for (const LengthUnit& unit : kUnits)
        longest = std::max({longest, unit.name.size(), unit.abbreviation.size()});
    return longest;
}();

} // namespace

const LengthUnit* FindLengthUnit(hxLengthUnit code)
{
    const auto* unit = std::ranges::find(kUnits, code, &LengthUnit::code);
    return unit == std::end(kUnits) ? nullptr : unit;
}

const LengthUnit* FindLengthUnit(std::u16string_view text)
{
    const std::optional<hxLengthUnit> code = HXU::FindLengthUnit(Trim(text));
    return code ? FindLengthUnit(*code) : nullptr;
}

CompactText CompactOf(std::u16string_view text)
{
    if (text.empty())
        return {};
    // Names of calibrations are mostly longer.
    if (text.size() > kLongestStandardText)
        return CompactText(text);
    // Built on first use and never deleted, so the shared texts outlast the destruction of static
    // objects.
    static const auto* const kShared = [] {
        auto* shared = new std::vector<CompactText>();
        for (const LengthUnit& unit : kUnits) {
            shared->emplace_back(unit.name);
            shared->emplace_back(unit.abbreviation);
        }
        return shared;
    }();
    // The match is exact: "mm" is shared, while "MM" gets a copy of its own and keeps its
    // spelling.
    for (const CompactText& shared : *kShared) {
        if (shared.View() == text)
            return shared;
    }
    return CompactText(text);
}

} // namespace hx::host
