/*
 * Checks how BuildUnitsText joins an intensity unit and a spatial unit into one text, given their
 * exponents, the category flags and the form. The tests go through Text, which passes the
 * fixture's two calibrations along, so changing a calibration changes the words of the next call.
 */
#include "HxRegionLib/measures/units_text.h"

#include "tests/support/host.h"

namespace hx::region {
namespace {

class UnitsText : public test::HostTest {
protected:
    UnitsText()
    {
        spatial.SetUnit(hxluMillimeter);
        intensity.SetUnitName(u"density");
        intensity.SetUnitAbbrev(u"OD");
    }

    std::u16string Text(UnitExponents units, hxMeasurementCategoryFlags categories = {},
                        UnitForm form = UnitForm::Abbreviation) const
    {
        return BuildUnitsText({.units = units, .categories = categories}, form, spatial, intensity);
    }

    api::SpatialCalib spatial = Create<api::SpatialCalib>(u"HxSpatialCalib");
    api::IntensityCalib intensity = Create<api::IntensityCalib>(u"HxIntensityCalib");
};

TEST_F(UnitsText, EveryCombinationOfSigns)
{
    // The spatial exponent comes first in each pair, yet intensity is written first. Negative
    // exponents go below the slash without their sign, so {-2, 1} reads OD/mm^2, and a 1 stands
    // above it when nothing else does.
    const std::pair<UnitExponents, std::u16string_view> kCases[] = {
        {{0, 0}, u""},         {{2, 0}, u"mm^2"},     {{-1, 0}, u"1/mm"},
        {{0, 1}, u"OD"},       {{0, -3}, u"1/OD^3"},  {{2, 1}, u"OD mm^2"},
        {{-2, 1}, u"OD/mm^2"}, {{1, -2}, u"mm/OD^2"}, {{-1, -1}, u"1/OD mm"},
    };
    for (const auto& [units, text] : kCases)
        EXPECT_EQ(Text(units), text);
    EXPECT_EQ(Text({0, 2}, {}, UnitForm::Name), u"density^2");
}

TEST_F(UnitsText, FallsBackOnTheHostsWords)
{
    // An angle ignores the exponents; an uncalibrated result keeps them but ignores both
    // calibrations.
    EXPECT_EQ(Text({2, 1}, hxmcfAngleResult), u"Degree unit abbrev");
    EXPECT_EQ(Text({2, 1}, hxmcfUncalibratedResult, UnitForm::Name),
              u"Luminance unit name Pixel unit name^2");
    spatial = nullptr;
    intensity.SetUnitAbbrev(u"");
    EXPECT_EQ(Text({-1, 1}), u"Luminance unit abbrev/Pixel unit abbrev");
}

} // namespace
} // namespace hx::region
