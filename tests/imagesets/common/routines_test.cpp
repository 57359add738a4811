// Expected dates and colours were evaluated in Python (datetime, and the colour table by hand).

#include "imagesets/common/messages.h"
#include "imagesets/common/unit_names.h"
#include "imagesets/common/variant_type.h"
#include "imagesets/common/wavelength_colour.h"
#include "imagesets/common/xml_date_time.h"
#include "platform/text/encoding.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace hx::imagesets {
namespace {

// Names are read as single bytes, so the micro sign is the one byte B5 and not its UTF-8 pair.
TEST(LengthUnitNames, FindTheGroupOfANameInAnyCase)
{
    EXPECT_EQ(ParseLengthUnit("Microns"), hxluMicrometer);
    EXPECT_EQ(ParseLengthUnit("\xB5m"), hxluMicrometer);
    EXPECT_EQ(ParseLengthUnit("NANOMETRES"), hxluNanometer);
    EXPECT_EQ(ParseLengthUnit("in"), hxluInch);
    EXPECT_EQ(ParseLengthUnit("mi"), hxluMile);
    // The host has no code for either, so they are not taken for millimetres and inches.
    EXPECT_EQ(ParseLengthUnit("DM"), std::nullopt);
    EXPECT_EQ(ParseLengthUnit("mils"), std::nullopt);
    EXPECT_EQ(ParseLengthUnit("parsec"), std::nullopt);
    EXPECT_EQ(ParseLengthUnit(""), std::nullopt);
}

TEST(UnitSymbols, KeepTheCaseOfTheirPrefixUnlessWrittenInCapitals)
{
    // Mm is the megametre, Nm a newton metre and Ms a megasecond, none of them a unit of the host;
    // a text in capitals says nothing by its case.
    const std::pair<const char*, std::optional<hxLengthUnit>> kLengths[] = {
        {"mm", hxluMillimeter},    {"MM", hxluMillimeter},  {"Mm", std::nullopt},
        {"nm", hxluNanometer},     {"NM", hxluNanometer},   {"Nm", std::nullopt},
        {"KM", hxluKilometer},     {"Km", std::nullopt},    {"M", hxluMeter},
        {"\xB5m", hxluMicrometer}, {"\xB5M", std::nullopt}, {"MilliMetres", hxluMillimeter},
        {"IN", hxluInch},          {"Ft", hxluFoot},
    };
    for (const auto& [text, unit] : kLengths)
        EXPECT_EQ(ParseLengthUnit(text), unit) << text;
    // Read as megametre to millimetre the ratio would be 1e9.
    EXPECT_EQ(LengthUnitRatio(u"Mm", u"mm"), 1) << "a unit of no code stays as written";

    // A text that is no known unit counts as seconds, factor 1, as "Ms" and "Ps" do. "MSec" and
    // "Min" are words and not symbols, so their capital does not matter.
    const std::pair<std::u16string_view, double> kTimes[] = {
        {u"ms", 1e-3},  {u"MS", 1e-3}, {u"Ms", 1},         {u"MSec", 1e-3},
        {u"ps", 1e-12}, {u"Ps", 1},    {u"\u00B5s", 1e-6}, {u"Min", 60},
    };
    for (const auto& [text, seconds] : kTimes)
        EXPECT_EQ(SecondsPerTimeUnit(text), seconds) << ToUtf8(text);
}

TEST(NameLists, MatchWithoutRegardToCase)
{
    constexpr std::string_view kNames[] = {"Red", "Green"};
    EXPECT_TRUE(MatchesAnyOf("GREEN", kNames));
    EXPECT_FALSE(MatchesAnyOf("Blue", kNames));
    EXPECT_FALSE(MatchesAnyOf("Red", {}));
}

TEST(HexTexts, ReadDigitsOrGiveTheErrorValue)
{
    // An empty text is zero and no error.
    EXPECT_EQ(ParseHexText(""), 0u);
    EXPECT_EQ(ParseHexText("ff"), 255u);
    EXPECT_EQ(ParseHexText("00C8aB"), 0xC8ABu);
    // The largest value equals the error value, so a caller cannot tell this text from a faulty
    // one. The next has nine digits and overflows 32 bits.
    EXPECT_EQ(ParseHexText("FFFFFFFF"), 0xFFFFFFFFu);
    EXPECT_EQ(ParseHexText("100000000"), 0xFFFFFFFFu);
    EXPECT_EQ(ParseHexText("12g"), 0xFFFFFFFFu);
    EXPECT_EQ(ParseHexText(" 1"), 0xFFFFFFFFu);
}

TEST(VariantTypes, IgnoreTheReferenceBit)
{
    const VARTYPE byReference = VT_BYREF | VT_I4;
    EXPECT_TRUE(IsVarTypeIgnoringByRef(&byReference, VT_I4));
    EXPECT_FALSE(IsVarTypeIgnoringByRef(&byReference, VT_I2));
    // A null pointer matches nothing, not even VT_EMPTY.
    EXPECT_FALSE(IsVarTypeIgnoringByRef(nullptr, VT_EMPTY));
}

TEST(WavelengthColours, FollowTheRampsOfTheSpectrum)
{
    // Red is in the lowest byte and blue in the third, so 0xFF0000 at 440 nm is blue. Between
    // corners one channel changes linearly and is cut to a whole number: 500 lies halfway from 490
    // to 510, so blue is 127.5, or 0x7F. Beyond 800 the colour is white.
    const std::pair<double, std::uint32_t> kColours[] = {
        {250, 0x6100FF}, {300, 0x0000FF}, {380, 0xFF00FF}, {400, 0xFF00AA},
        {440, 0xFF0000}, {460, 0xFF6600}, {490, 0xFFFF00}, {500, 0x7FFF00},
        {510, 0x00FF00}, {530, 0x00FF48}, {580, 0x00FFFF}, {600, 0x00B0FF},
        {645, 0x0000FF}, {700, 0x5A00FF}, {800, 0xFF00FF}, {801, 0xFFFFFF},
    };
    for (const auto& [wavelength, colour] : kColours)
        EXPECT_EQ(WavelengthToRgb(wavelength), colour) << wavelength << " nm";
}

TEST(XmlDates, BecomeUtcOleDates)
{
    // The zone is subtracted, which can change the day: 23:30:15.125 at -05:30 is 05:00:15.125 on
    // 1 March 2024, day 45352. Fractions count to the millisecond, so .5004 equals .5.
    const std::pair<std::string_view, DATE> kDates[] = {
        {"1899-12-30T00:00:00", 0.0},
        {"2000-01-01", 36526.0},
        {"2000-01-01T12:00:00Z", 36526.5},
        {"2000-01-01T12:00:00.5", 36526.500005787035},
        {"2000-01-01T12:00:00.5004", 36526.500005787035},
        {"2000-01-01T12:00:00+02:00", 36526.416666666664},
        {"2000-03-01T01:00:00+0200", 36585.958333333336},
        {"1999-12-31T23:00:00-01", 36526.0},
        {"2024-02-29T23:30:15.125-05:30", 45352.2085083912},
        // Up to 1601 a date is taken unchecked, as day 0.
        {"1500-13-40T06:00:00", 0.25},
    };
    // The tolerance is about 0.09 ms, fine enough to notice if the 0.4 ms of .5004 were kept.
    for (const auto& [text, date] : kDates)
        EXPECT_NEAR(ParseXmlDateTime(text), date, 1e-9) << text;
}

TEST(XmlDates, RefuseTextsThatAreNoDate)
{
    constexpr std::string_view kTexts[] = {
        "2001-02-29T00:00:00", "2000-01-0", "20000101T12:00:00", "2000-01-01T12-00", "2000-13-01",
        "2000-01-01T24:00:00", "10000-01-01", "1900-02-29",
        // Zones so far off that they move the date out of every calendar, in 32 bits of minutes
        // or beyond them.
        "2000-01-01T12:00:00+35791394:20", "2000-01-01T12:00:00-2147483647:00",
        "2000-01-01T12:00:00+2147483647:59", "2000-01-01T12:00:00-99999999999999"};
    // The first zone comes to 2147483660 minutes, 13 more than a signed 32-bit number holds. The
    // hours of the next two still fit, but not once they are multiplied by 60.
    for (const std::string_view text : kTexts)
        EXPECT_EQ(ParseXmlDateTime(text), -1.0) << text;
    EXPECT_EQ(ParseXmlDateTime(std::string(256, '1')), -1.0);
}

TEST(SetMessages, CoverTheirRangeWithCodesOfTheFilesFacility)
{
    const auto strings = SetMessageStrings();
    ASSERT_EQ(strings.size(), 19u);
    // The codes follow one another without a gap, from 0x8C40CB21 to 0x8C40CB33. A message put in
    // between moves all later codes, which the check of kCorruptSetData, ninth in the row, would
    // show.
    for (std::size_t i = 0; i < strings.size(); ++i)
        EXPECT_EQ(strings[i].id, HRESULT(0x8C40CB21 + i));
    EXPECT_EQ(kCorruptSetData, HRESULT(0x8C40CB29));
    const auto foreign = std::ranges::find(strings, kForeignImageSet, &HXU::StringResource::id);
    EXPECT_EQ(foreign->text,
              u"The image set provided is not the set opened by this File instance.");
}

} // namespace
} // namespace hx::imagesets
