#include "imagesets/HxImageSetFileHxsLib/document/set_names.h"
#include "imagesets/HxImageSetFileHxsLib/document/value_texts.h"

#include <gmock/gmock.h>

#include <cmath>

namespace hx::imagesets {
namespace {

// The dates and their texts were checked against Python's datetime, from 1899-12-30.
struct DateCase {
    DATE date;
    DATE lowerBound;
    const char* text;
};

const DateCase kDates[] = {
    {36526.5, kSetDateLowerBound, "2000-01-01T12:00:00Z"},
    {36526.75 + std::ldexp(1.0, -16), kSetDateLowerBound, "2000-01-01T18:00:01.318Z"},
    {kLastWrittenDate, kSetDateLowerBound, "9999-12-31T00:00:00Z"},
    {0.25, kSetDateLowerBound, "06:00:00Z"},
    {0.5, kSetDateLowerBound, "12:00:00Z"},
    {std::ldexp(1.0, -17), kSetDateLowerBound, "00:00:00.659Z"},
    // The fraction of the first second after midnight is kept on any day.
    {36526 + std::ldexp(1.0, -17), kSetDateLowerBound, "2000-01-01T00:00:00.659Z"},
    {-1.25, kTimePointLowerBound, "1899-12-29T06:00:00Z"},
};

TEST(SetDateTextTest, WritesDatesCharacterForCharacter)
{
    for (const DateCase& each : kDates)
        EXPECT_EQ(FormatIsoDateTime(each.date, each.lowerBound), each.text) << each.date;
}

TEST(SetDateTextTest, WritesNothingOutsideTheBounds)
{
    EXPECT_EQ(FormatIsoDateTime(2958465.5, kSetDateLowerBound), std::nullopt);
    EXPECT_EQ(FormatIsoDateTime(0.0, kSetDateLowerBound), std::nullopt);
    EXPECT_EQ(FormatIsoDateTime(-657434.0, kTimePointLowerBound), std::nullopt);
    EXPECT_EQ(FormatIsoDateTime(std::nan(""), kSetDateLowerBound), std::nullopt);
}

TEST(SetDateTextTest, ReadsWhatTheWriterWrites)
{
    const std::pair<const char*, DATE> kTexts[] = {
        {"2000-01-01T12:00:00Z", 36526.5},
        {"2000-01-01", 36526.0},
        {"1500-06-01T06:00:00Z", 0.25},
        {"2000-01-01T12:00:00+02", 36526.5},
        {"2000-01-01T12:00:00-05:00", 36526.5},
        // Before the epoch the time counts back from the day's start, as written.
        {"1899-12-29T06:00:00Z", -1.25},
        {"2024-02-29T23:59:59.999Z", 45351.999999988424},
        // Another writer may give the fraction in fewer digits or more.
        {"2000-01-01T12:00:00.5Z", 36526.5 + 0.5 / 86400},
        {"2000-01-01T12:00:00.25Z", 36526.5 + 0.25 / 86400},
        {"2000-01-01T00:00:01.1239Z", 36526 + 1.1239 / 86400},
        {"2000-01-01T00:00:01.12345678Z", 36526 + 1.123456 / 86400},
        {"2000-02-30T00:00:00Z", -1.0},
        {"1900-02-29T00:00:00Z", -1.0},
        {"2000-01-01T24:00:00Z", -1.0},
        {"2000-01-01T12:00Z", -1.0},
        {"200001-01", -1.0},
        {"2000-01-0", -1.0},
        {"20000101T120000", -1.0},
    };
    for (const auto& [text, date] : kTexts)
        EXPECT_NEAR(ParseIsoDateTime(text), date, 1e-9) << text;
}

TEST(SetDateTextTest, KeepsWholeMillisecondsThroughATextAndBack)
{
    // The time of day goes to the nearest millisecond, on either side of the epoch.
    for (const DATE date :
         {1234.5678, 36526.75 + std::ldexp(1.0, -16), 36526 + std::ldexp(1.0, -17), 2958464.999,
          -1.25, -36000.7, -108000.123}) {
        const DATE back = ParseIsoDateTime(*FormatIsoDateTime(date, kTimePointLowerBound));
        EXPECT_NEAR(std::abs(back), std::abs(date), 0.0005 / 86400 + 1e-9) << date;
    }
}

TEST(SetDateTextTest, TimesOfAFastCameraKeepTheirMicroseconds)
{
    // Frames 0.5 ms apart; whole milliseconds are written as before.
    const std::pair<DATE, const char*> kTimes[] = {
        {0.0005 / 86400, "00:00:00.000500Z"},
        {1.5 / 86400, "00:00:01.500Z"},
        {36526 + 0.0000013 / 86400, "2000-01-01T00:00:00.000001Z"},
        {-1.25 - 0.25e-6 / 86400, "1899-12-29T06:00:00Z"},
    };
    for (const auto& [date, text] : kTimes) {
        EXPECT_EQ(FormatIsoDateTime(date, kTimePointLowerBound, true), text) << date;
        // A time alone stands on day 0, as a reader takes it.
        const std::string dated = std::string_view(text).find('T') == std::string_view::npos
                                      ? std::string("1899-12-30T") + text
                                      : std::string(text);
        EXPECT_EQ(FormatIsoDateTime(ParseIsoDateTime(dated), kTimePointLowerBound, true), text);
    }
    EXPECT_EQ(FormatIsoDateTime(0.0005 / 86400, kTimePointLowerBound), "00:00:00.001Z");
}

TEST(SetDateTextTest, ATextReadAndWrittenAgainIsTheSameText)
{
    // A parse may come out a hair below the millisecond it read; a time that rounds to the end
    // of its day starts the next one.
    const std::pair<const char*, const char*> kTexts[] = {
        {"2026-03-02T10:00:00Z", "2026-03-02T10:00:00Z"},
        {"2026-03-02T10:00:00.001Z", "2026-03-02T10:00:00.001Z"},
        {"2026-03-02T23:59:59.999Z", "2026-03-02T23:59:59.999Z"},
        {"1899-12-30T00:00:08.271Z", "00:00:08.271Z"},
        {"1899-12-29T06:00:00.007Z", "1899-12-29T06:00:00.007Z"},
    };
    for (const auto& [text, written] : kTexts)
        EXPECT_EQ(FormatIsoDateTime(ParseIsoDateTime(text), kTimePointLowerBound), written) << text;
    EXPECT_EQ(FormatIsoDateTime(36526 - 0.0001 / 86400, kSetDateLowerBound),
              "2000-01-01T00:00:00Z");
    EXPECT_EQ(FormatIsoDateTime(-2 + 0.0001 / 86400, kTimePointLowerBound), "1899-12-28T00:00:00Z");
}

TEST(SetValueTextTest, NamesUnitsAndDimensionsByTheirTables)
{
    EXPECT_EQ(UnitShortName(2), "nm");
    EXPECT_EQ(UnitShortName(3), "um");
    EXPECT_EQ(UnitShortName(11), "mi");
    EXPECT_EQ(UnitShortName(1), "Unknown");
    EXPECT_EQ(UnitShortName(12), "Unknown");
    // Z and scan positions trade places in the active dimension's table.
    EXPECT_EQ(kDimensionTypeNames.CodeOf(u"zpositions"), 1);
    EXPECT_EQ(kActiveDimensionNames.CodeOf(u"ZPositions"), 2);
    EXPECT_EQ(kDimensionTypeNames.CodeOf(u"Frames"), std::nullopt);
    EXPECT_EQ(kDimensionTypeNames.NameOf(6), u"UserDefined2");
    EXPECT_EQ(kWrapTypeNames.NameOf(3), u"");
    EXPECT_EQ(FormatReal6(0.1234567), u"0.123457");
    EXPECT_EQ(FormatReal6(1e-7), u"1e-07");
    EXPECT_EQ(ReadInt(u"  -12abc"), -12);
    EXPECT_EQ(ReadReal(u"2.5e1x"), 25.0);
    EXPECT_EQ(ReadReal(u"abc"), 0.0);
}

} // namespace
} // namespace hx::imagesets
