/*
 * Builds the text for the units of a measurement from the exponents in its descriptor. Each unit
 * is named by its calibration or, without one, by a word from the host's strings, and goes above
 * or below the fraction line by the sign of its exponent.
 */
#include "HxRegionLib/measures/units_text.h"

#include "HxRegionLib/frame/messages.h"
#include "platform/base/flags.h"
#include "platform/text/encoding.h"

namespace hx::region {
namespace {

/// The string identifiers of a unit that no calibration gives.
struct UnitWords {
    LONG name;
    LONG abbreviation;
};

constexpr UnitWords kPixel = {kPixelUnitText, kPixelAbbrevText};
constexpr UnitWords kLuminance = {kLuminanceUnitText, kLuminanceAbbrevText};
constexpr UnitWords kDegree = {kDegreeUnitText, kDegreeAbbrevText};

std::u16string UnitWord(const api::Calibration& calibration, UnitWords fallback, UnitForm form)
{
    const bool abbreviated = form == UnitForm::Abbreviation;
    std::u16string word;
    if (calibration)
        word = abbreviated ? calibration.UnitAbbrev() : calibration.UnitName();
    // A calibration that has no word for its unit is treated like a missing one.
    return word.empty() ? HostText(abbreviated ? fallback.abbreviation : fallback.name) : word;
}

struct Fraction {
    std::u16string numerator;
    std::u16string denominator;

    // An exponent of 2 for mm adds "mm^2" to the numerator, and one of -1 adds plain "mm" to the
    // denominator. Units on the same side are separated by a space.
    void Multiply(const std::u16string& unit, std::int64_t exponent)
    {
        if (exponent == 0)
            return;
        std::u16string& side = exponent > 0 ? numerator : denominator;
        side += side.empty() ? unit : u' ' + unit;
        if (std::abs(exponent) != 1)
            side += u'^' + FromUtf8(std::to_string(std::abs(exponent)));
    }

    std::u16string Text() const
    {
        if (denominator.empty())
            return numerator;
        // With nothing above the line a 1 stands in, as in "1/mm". If both sides are empty the
        // text is empty.
        return (numerator.empty() ? u"1" : numerator) + u'/' + denominator;
    }
};

} // namespace

std::u16string BuildUnitsText(const MeasurementDescriptor& descriptor, UnitForm form,
                              const api::Calibration& spatial, const api::Calibration& intensity)
{
    // Angles do not scale with either calibration, so the exponents are not looked at.
    if (HasAny(descriptor.categories, hxmcfAngleResult))
        return UnitWord(nullptr, kDegree, form);

    const bool calibrated = !HasAny(descriptor.categories, hxmcfUncalibratedResult);
    Fraction unit;
    // Intensity goes first, which fixes the order of the words when both units are on the same
    // side.
    unit.Multiply(UnitWord(calibrated ? intensity : nullptr, kLuminance, form),
                  descriptor.units.intensity);
    unit.Multiply(UnitWord(calibrated ? spatial : nullptr, kPixel, form), descriptor.units.spatial);
    return unit.Text();
}

} // namespace hx::region
