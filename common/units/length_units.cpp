#include "common/units/length_units.h"

#include "platform/text/strings.h"

namespace HXU {
namespace {

struct UnitSpellings {
    hxLengthUnit unit;
    std::u16string_view spellings;
};

constexpr UnitSpellings kUnits[] = {
    {hxluNanometer, u"nm nms nanometer nanometers nanometre nanometres"},
    {hxluMicrometer,
     u"\u00B5m \u03BCm um ums micron microns micrometer micrometers micrometre micrometres"},
    {hxluMillimeter, u"mm millimeter millimeters millimetre millimetres"},
    {hxluCentimeter, u"cm centimeter centimeters centimetre centimetres"},
    {hxluMeter, u"m meter meters metre metres"},
    {hxluKilometer, u"km kilometer kilometers kilometre kilometres"},
    {hxluInch, u"inch inches in"},
    {hxluFoot, u"foot feet ft"},
    {hxluYard, u"yard yards yd"},
    {hxluMile, u"mi mile miles"},
};

} // namespace

std::optional<hxLengthUnit> FindLengthUnit(std::u16string_view text)
{
    for (const auto& [unit, spellings] : kUnits) {
        for (const std::u16string_view spelling : hx::Split(spellings, u' ')) {
            if (hx::EqualsNoCase(text, spelling))
                return unit;
        }
    }
    return std::nullopt;
}

} // namespace HXU
