/*
 * Checks how dates, info records and pseudo color tags in TIFF files become values. The info
 * record tests either pass a list of named values through an encoder and back through a decoder,
 * or lay out raw bytes by hand to pin offsets, lengths, types and versions. Refused input shows as
 * an empty result, or as 0 for a date. One test changes the time zone of the whole process and
 * undoes that at its end.
 */
#include "common/tiff/date_time.h"
#include "common/tiff/info_records.h"
#include "common/tiff/pseudo_color_record.h"
#include "platform/base/scope.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <ctime>

namespace hx::tiff {
namespace {

using testing::ElementsAre;

ValueSource SourceOf(RecordValues values)
{
    // The list is captured by value and copied again for each call, so what TakeValue does to its
    // argument cannot affect a later request.
    return [=](std::u16string_view name, FieldKind) {
        RecordValues all = values;
        return TakeValue(all, name);
    };
}

// The length counts 32-bit words, not bytes. A shorter list is filled up with zeros, so a case
// spells out just the words that matter.
TiffTagEntry Words(std::vector<std::int32_t> words, std::size_t length)
{
    words.resize(length);
    return TiffTagEntry::Of(TIFF_LONG, words);
}

TEST(TiffDateTime, OnlyTheMonthFirstFormIsLocalTime)
{
    // POSIX counts offsets westwards, so "ABC-2" is two hours ahead of UTC: 12:05 pm local time
    // becomes 10:05, and 12:05 am falls on the day before.
    setenv("TZ", "ABC-2", 1);
    tzset();
    const ScopeExit restore([] {
        unsetenv("TZ");
        tzset();
    });
    const std::pair<const char*, const char*> cases[] = {
        {"2012:03:04 05:06:07", "2012:03:04 05:06:07.000"},
        {"2012:03:04 05:06:07.089", "2012:03:04 05:06:07.089"},
        {"2012:03:04", "2012:03:04 00:00:00.000"},
        {"3/4/2012 5:06:07 PM", "2012:03:04 15:06:07.000"},
        {"3/4/2012 12:05 pm", "2012:03:04 10:05:00.000"},
        {"3/4/2012 12:05 am", "2012:03:03 22:05:00.000"},
    };
    for (const auto& [text, utc] : cases)
        EXPECT_EQ(FormatTiffDateTime(TiffDateTimeToDate(text)), utc);
    // Missing parts, a month of 13 and a text of blanks all give 0 instead of a partly filled
    // date.
    for (const char* text : {"", "2012", "2012:03", "2012:13:04", "    :  :     :  :  "})
        EXPECT_EQ(TiffDateTimeToDate(text), 0) << text;
}

TEST(InfoRecords, TheFirstFieldOfAGroupDecidesAndTextsKeepTheirNul)
{
    // CaptureBinningY without CaptureBinningX does not start a capture group, and the empty Site
    // adds nothing, so the tag stays empty.
    EXPECT_EQ(EncodeFrameInfo(SourceOf({{u"CaptureBinningY", 2}, {u"Site", ""}})).Count(), 0u);
    EXPECT_EQ(EncodeImageInfo(SourceOf({{u"StartingWavelength", 500.0}, {u"Tint", -1}})).Count(),
              0u);

    // 300 characters are more than the field takes: 259 come back, which leaves room for the NUL.
    const ValueSource source =
        SourceOf({{u"CaptureBinningX", 2}, {u"Site", std::string(300, 'x')}});
    // CaptureBinningX alone is enough to store the group. The missing CaptureBinningY then reads
    // back as 0.
    const FrameInfo info = DecodeFrameInfo(EncodeFrameInfo(source)).value();
    EXPECT_THAT(info.capture,
                ElementsAre(NamedValue{u"CaptureBinningX", 2}, NamedValue{u"CaptureBinningY", 0}));
    EXPECT_THAT(info.frame, ElementsAre(NamedValue{u"Site", std::string(259, 'x')}));
    EXPECT_THAT(DecodeFrameInfo(EncodeCaptureInfo(source)).value().frame, testing::IsEmpty());
}

TEST(InfoRecords, LengthTypeAndVersionMakeARecord)
{
    // The size must be above 428, because that byte is written too. It is the low byte of the bit
    // depth in an image record.
    const auto record = [](std::size_t size, std::uint8_t version, TIFFDataType type = TIFF_BYTE) {
        TiffTagEntry tag{type, Bytes(size)};
        tag.data[0] = version;
        tag.data[428] = 12;
        return tag;
    };
    // A frame record needs 2504 bytes of a byte type. Version 5 passes, while 0 and 6 do not.
    EXPECT_TRUE(DecodeFrameInfo(record(2504, 5, TIFF_SBYTE)));
    for (const auto& tag :
         {record(2504, 0), record(2504, 6), record(2503, 3), record(2504, 3, TIFF_UNDEFINED)})
        EXPECT_FALSE(DecodeFrameInfo(tag));

    EXPECT_FALSE(DecodeImageInfo(record(1349, 1)));
    EXPECT_FALSE(DecodeVersionedImageInfo(record(1349, 9)));
    EXPECT_THAT(DecodeVersionedImageInfo(record(1349, 8)).value(),
                ElementsAre(NamedValue{u"CaptureBitDepth", 12}));
}

TEST(InfoRecords, TheOtherWritersImageRecordHasItsPublishedLayout)
{
    TiffTagEntry tag{TIFF_BYTE, Bytes(1349)};
    const auto put = [&](std::size_t offset, auto value) { Store(&tag.data[offset], value); };
    const auto text = [&](std::size_t offset, std::string_view value) {
        std::ranges::copy(value, tag.data.begin() + std::ptrdiff_t(offset));
    };
    put(0, std::uint32_t{4});
    put(52, std::uint32_t{1});
    put(56, 1.33);
    put(428, std::int32_t{12});
    // This text ends at its NUL, as the buffer starts out zeroed.
    text(432, "Live");
    // Without a NUL of its own, a text ends where its field does.
    text(561, std::string(128, 'x'));
    // The ten numbers run from 693 to 732 and count up from 1, so two swapped fields would show as
    // wrong values.
    put(689, std::uint32_t{1});
    for (int i = 0; i < 10; ++i)
        put(693 + 4 * i, std::int32_t{i + 1});
    // 733 + 616 = 1349, so this text reaches the last byte of the record and reading on for a NUL
    // would leave it.
    text(733, std::string(616, 'y'));

    EXPECT_THAT(DecodeVersionedImageInfo(tag).value(),
                ElementsAre(NamedValue{u"RefractiveIndex", 1.33},
                            NamedValue{u"CaptureBitDepth", 12},
                            NamedValue{u"CaptureDescription", "Live"},
                            NamedValue{u"CaptureResolutionDescription", std::string(128, 'x')},
                            NamedValue{u"CaptureResolutionInfoSelected", 1},
                            NamedValue{u"CaptureResolutionInfoWidth", 2},
                            NamedValue{u"CaptureResolutionInfoHeight", 3},
                            NamedValue{u"CaptureResolutionInfoScaleX", 4},
                            NamedValue{u"CaptureResolutionInfoScaleY", 5},
                            NamedValue{u"CaptureResolutionInfoCenterView", 6},
                            NamedValue{u"CaptureResolutionInfoViewLeft", 7},
                            NamedValue{u"CaptureResolutionInfoViewTop", 8},
                            NamedValue{u"CaptureResolutionInfoViewRight", 9},
                            NamedValue{u"CaptureResolutionInfoViewBottom", 10},
                            NamedValue{u"CaptureCameraType", std::string(616, 'y')}));
}

TEST(PseudoColorRecord, EntriesMustFitTheLength)
{
    // A double 1.0 is a low word of 0 and this high word. Words 5 to 8, counted from 0, are thus
    // 0.0 and 1.0, and word 9 is the 77.
    constexpr std::int32_t kHighWordOfOne = 0x3FF00000;
    const auto oldest = DecodePseudoColor(Words({1, 1, 0, 0, -1, 0, 0, 0, kHighWordOfOne, 77}, 10));
    EXPECT_THAT(oldest.value().entries, ElementsAre(ColorEntry{{0, 1}, 77}));
    EXPECT_EQ(DecodePseudoColor(Words({1, 16, 5, 6, 0}, 10)).value().endColor, 6);

    // The last tag differs from the accepted one above in its second word: two entries of five
    // words after the first five need 15 words, but there are 10.
    for (const auto& tag : {Words({2, 1}, 14), Words({2, 3}, 13), Words({2, -1}, 13),
                            Words({3}, 10), Words({4}, 11), Words({1, 2, 0, 0, -1}, 10)})
        EXPECT_FALSE(DecodePseudoColor(tag));
}

} // namespace
} // namespace hx::tiff
