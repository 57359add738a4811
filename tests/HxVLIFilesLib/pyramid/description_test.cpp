/*
 * Checks how ParseSlideDescription draws pixel size, unit, magnification and date from the
 * description text of a slide. Two styles are covered: a header followed by fields between bars,
 * and lines of key=value. A table drives the parameterised test, which starts from a fresh
 * SlideDescription per row, and a separate test shows which old values a second call leaves in
 * place.
 */
#include "HxVLIFilesLib/pyramid/slide_description.h"
#include "platform/automation/date.h"

#include <gmock/gmock.h>

namespace hx::vli {
namespace {

// The pixel size stays in the unit of the text, whatever the field name says: 250 nm is expected
// as 250 with unit 2, 0.001 mm as 0.001 with unit 4, and micrometres have unit 3. A missing date
// means that 0 is expected.
struct DescriptionCase {
    const char* name;
    std::string_view text;
    double micronsPerPixel;
    LONG unit;
    double magnification;
    std::optional<CalendarTime> date;
};

// In the barred style a sign needs spaces around it, keys match whole but in any case, and the
// part before the first bar is skipped. A date counts only together with a time; 12/29/09 is
// month, day and year 2009. Unit 3 is set there even when no size is found, while lines without a
// resolution give unit 0.
const DescriptionCase kDescriptions[] = {
    {"Aperio fields",
     "Aperio Image Library v10.0.50\r\n2220x2967 [0,100 46000x32914] (240x240) JPEG/RGB Q=30"
     "|AppMag = 20|StripeWidth = 2040|Date = 12/29/09|Time = 09:59:15|MPP = 0.4990",
     0.499, 3, 20, CalendarTime{2009, 12, 29, 9, 59, 15}},
    {"keys in any case", "header|appmag = 40|mpp = 0.25|DATE = 01/02/03|time = 04:05:06", 0.25, 3,
     40, CalendarTime{2003, 1, 2, 4, 5, 6}},
    {"a date without a time", "header|AppMag = 20|Date = 12/29/09", 0, 3, 20, std::nullopt},
    {"no spaces around the sign", "header|MPP=0.5|AppMag=10", 0, 3, 0, std::nullopt},
    {"keys match whole", "header|MPPX = 0.5|XAppMag = 10", 0, 3, 0, std::nullopt},
    {"a key must precede the sign", "header| = 0.5|MPP = 0.75", 0.75, 3, 0, std::nullopt},
    {"an impossible day", "header|Date = 02/30/09|Time = 09:59:15", 0, 3, 0, std::nullopt},
    {"a text that starts with the separator", "|AppMag = 20|MPP = 0.5", 0, 3, 0, std::nullopt},
    {"lines in nanometres", "Scanner=X\nResolution (nm)=250\nLens=2", 250, 2, 0, std::nullopt},
    {"lines without a unit", "Scanner=X\nResolution=0.25\n", 0.25, 3, 0, std::nullopt},
    {"lines in millimetres", "Resolution (mm)=0.001\nOther=1", 0.001, 4, 0, std::nullopt},
    {"lines without a resolution", "Scanner=Nothing here\nLens=2", 0, 0, 0, std::nullopt},
};

class DescriptionTest : public testing::TestWithParam<DescriptionCase> {};

TEST_P(DescriptionTest, GivesPixelSizeMagnificationAndDate)
{
    const DescriptionCase& expected = GetParam();
    SlideDescription description;
    ParseSlideDescription(expected.text, description);
    EXPECT_DOUBLE_EQ(description.micronsPerPixel, expected.micronsPerPixel);
    EXPECT_EQ(description.unit, expected.unit);
    EXPECT_DOUBLE_EQ(description.magnification, expected.magnification);
    EXPECT_EQ(description.date, expected.date ? *DateFromCalendar(*expected.date) : 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, DescriptionTest, testing::ValuesIn(kDescriptions),
                         [](const auto& info) {
                             // GoogleTest takes letters, digits and underscores in these names, so
                             // "keys in any case" becomes "keys_in_any_case". Names must still
                             // differ after that.
                             std::string name = info.param.name;
                             std::ranges::replace_if(
                                 name, [](char c) { return !isalnum(c); }, '_');
                             return name;
                         });

TEST(SlideDescriptionTest, AShortTextChangesNothingAndLinesKeepTheDate)
{
    const SlideDescription before{.micronsPerPixel = 2, .unit = 4, .magnification = 5, .date = 7};
    SlideDescription description = before;
    // The text has neither a bar nor a line break, so the values set beforehand stay.
    ParseSlideDescription("MPP = 0.5", description);
    EXPECT_EQ(description.micronsPerPixel, 2);
    EXPECT_EQ(description.unit, 4);

    // Works on the same object: the line style resets the magnification from 5 to 0 but leaves the
    // date alone.
    ParseSlideDescription("Resolution=0.5\nOther=1", description);
    EXPECT_EQ(description.micronsPerPixel, 0.5);
    EXPECT_EQ(description.magnification, 0);
    EXPECT_EQ(description.date, 7);
}

} // namespace
} // namespace hx::vli
