#include "host/calibration/length_unit.h"

#include "platform/text/strings.h"

#include <algorithm>

namespace hx::host {
namespace {

constexpr double kMillimetersPerInch = 25.4;

// Files store the name, so each is one that their readers parse: they know "miles" but not "mile".
constexpr LengthUnit kUnits[] = {
    {hxluNanometer, u"nanometer", u"nm", 1e6, u"nms nanometers nanometre nanometres"},
    {hxluMicrometer, u"micrometer", u"\u00B5m", 1e3,
     u"\u03BCm um ums micron microns micrometers micrometre micrometres"},
    {hxluMillimeter, u"millimeter", u"mm", 1, u"millimeters millimetre millimetres"},
    {hxluCentimeter, u"centimeter", u"cm", 0.1, u"centimeters centimetre centimetres"},
    {hxluMeter, u"meter", u"m", 1e-3, u"meters metre metres"},
    {hxluKilometer, u"kilometer", u"km", 1e-6, u"kilometers kilometre kilometres"},
    {hxluInch, u"inch", u"in", 1 / kMillimetersPerInch, u"inches"},
    {hxluFoot, u"foot", u"ft", 1 / (12 * kMillimetersPerInch), u"feet"},
    {hxluYard, u"yard", u"yd", 1 / (36 * kMillimetersPerInch), u"yards"},
    {hxluMile, u"miles", u"mi", 1 / (63360 * kMillimetersPerInch), u"mile"},
};

bool Denotes(std::u16string_view text, const LengthUnit& unit)
{
    const auto matches = [&](std::u16string_view spelling) { return EqualsNoCase(text, spelling); };
    return matches(unit.name) || matches(unit.abbreviation) ||
           std::ranges::any_of(Split(unit.spellings, u' '), matches);
}

} // namespace

const LengthUnit* FindLengthUnit(hxLengthUnit code)
{
    const auto* unit = std::ranges::find(kUnits, code, &LengthUnit::code);
    return unit == std::end(kUnits) ? nullptr : unit;
}

const LengthUnit* FindLengthUnit(std::u16string_view text)
{
    const auto* unit = std::ranges::find_if(
        kUnits, [&](const LengthUnit& candidate) { return Denotes(Trim(text), candidate); });
    return unit == std::end(kUnits) ? nullptr : unit;
}

} // namespace hx::host
