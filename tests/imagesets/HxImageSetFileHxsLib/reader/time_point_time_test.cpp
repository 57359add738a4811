#include "imagesets/HxImageSetFileHxsLib/document/value_texts.h"
#include "imagesets/HxImageSetFileHxsLib/reader/set_description_reader.h"

#include <gmock/gmock.h>

namespace hx::imagesets {
namespace {

// The dates were checked against Python's datetime, from 1899-12-30.
TEST(TimePointTimeTest, ReadsDateTimesTimesOfDayZeroAndNumbers)
{
    const std::pair<std::u16string_view, DATE> cases[] = {
        {u"2000-01-01T12:00:00Z", 36526.5},
        // Not the year as a number of days.
        {u"2000-01-01T12:00:00.250Z", 36526.5 + 0.25 / 86400},
        {u"1899-12-29T06:00:00Z", -1.25},
        {u"12:00:00Z", 0.5},
        {u"00:00:01.500Z", 1.5 / 86400},
        // As the file's first writers gave times: days as a number.
        {u"36526.25", 36526.25},
        {u"abc", 0},
        {u"", kTimePointLowerBound},
    };
    for (const auto& [text, date] : cases)
        EXPECT_NEAR(ReadTimePointTime(text), date, 1e-9) << std::string(text.begin(), text.end());
    // Which a save writes back as it found it: empty.
    EXPECT_EQ(FormatIsoDateTime(ReadTimePointTime(u""), kTimePointLowerBound), std::nullopt);
}

} // namespace
} // namespace hx::imagesets
