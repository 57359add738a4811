/*
 * Checks which tag values a stream gives, takes and refuses, with libtiff as the independent
 * witness. The reading tests build a file through the fixture and compare what the stream returns;
 * the writing test sets tags on a stream and takes the finished file apart with `TagBytes` and
 * `FieldOf`. One test throws unfitting values at a wide range of tag numbers, and the last asks a
 * stream that has no file.
 */
#include "tests/HxStreamLib/formats/tiff/tiff_fixture.h"

#include <set>

namespace hx::test {
namespace {

using stream::kInvalidTag;

template <class Number>
Variant Array(const std::vector<Number>& values)
{
    return SafeArray::From(values);
}

TEST_F(TiffTest, TagsComeInTheTypeThatTheFileGivesThem)
{
    const Page page{.bits = 16,
                    .samples = 4,
                    .tags = {NumberTag<LONG>(60000, TIFF_LONG, {70000}),
                             NumberTag<std::int16_t>(50260, TIFF_SSHORT, {-2}),
                             NumberTag<double>(60001, TIFF_DOUBLE, {1, 2, 3}),
                             NumberTag<float>(60002, TIFF_FLOAT, {0.5}),
                             {60003, TIFF_UNDEFINED, {1, 2}},
                             {60004, TIFF_BYTE, {7}},
                             TextTag(60005, "5 \xB5m")},
                    .more = [](TIFF* t) {
                        TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0);
                        TIFFSetField(t, TIFFTAG_PAGENUMBER, 1, 2);
                        TIFFSetField(t, TIFFTAG_XMLPACKET, 2, "ab");
                        TIFFSetField(t, TIFFTAG_DOCUMENTNAME, "Title");
                        const float white[] = {0.3125f, 0.375f};
                        TIFFSetField(t, TIFFTAG_WHITEPOINT, white);
                    }};
    const api::Stream stream = Open(Build({page}, "wb"));
    // Type and count decide the form: the one LONG of 60000 comes back as a scalar, the three
    // doubles of 60001 as an array, and TIFF_UNDEFINED data as an empty value. The lone byte 0xB5
    // in 60005 has to arrive as µ.
    const std::pair<LONG, Variant> cases[] = {
        {60000, 70000},
        {50260, std::int16_t{-2}},
        {60001, Array<double>({1, 2, 3})},
        {60002, 0.5f},
        {60003, Variant()},
        {60004, std::uint8_t{7}},
        {60005, u"5 µm"},
        {61000, Variant()},
        {hxttImageWidth, 37},
        {hxttBitsPerSample, std::int16_t{16}},
        {hxttOrientation, std::int16_t{1}},
        {hxttDocumentName, u"Title"},
        {TIFFTAG_XMLPACKET, Array<std::uint8_t>({'a', 'b'})},
        // Rationals come as their values, not as the bits of the floats that hold them.
        {hxttWhitePoint, Array<float>({0.3125f, 0.375f})},
    };
    for (const auto& [key, value] : cases)
        EXPECT_TRUE(SameValue(stream.TagValue(key), value)) << key;
    // A private tag that the file lacks, such as 61000, gives an empty value, but these report an
    // error, even the resolution and the page number set above.
    for (const LONG key : {hxttXResolution, hxttPageNumber, hxttColormap, hxttArtist})
        EXPECT_REPORTED(kInvalidTag, stream.TagValue(key)) << key;

    EXPECT_EQ(stream.Title(), u"Title");
    EXPECT_EQ(stream.Comments(), u"");
    stream.RemoveTag(60000);
    EXPECT_TRUE(stream.TagValue(60000).IsEmpty());
}

TEST_F(TiffTest, DuringAReadTheTagsAreThoseOfTheFrameInHand)
{
    std::vector<Page> pages;
    for (const LONG number : {10, 11, 12})
        pages.push_back({.tags = {NumberTag<LONG>(60000, TIFF_LONG, {number})}});
    const api::Stream stream = Open(Build(pages));
    std::set<LONG> seen;
    // Returning false lets the read go on. The set drops repeats, so the test does not depend on
    // how often progress is reported.
    const ProgressRecorder listener([&](auto) {
        seen.insert(stream.TagValue(60000).As<LONG>());
        return false;
    });
    EXPECT_TRUE(SameImage(stream.Read(), ExpectedImage({}, 3)));
    EXPECT_EQ(seen, (std::set<LONG>{10, 11, 12}));
    // Once the read is over, the stream must be back at the tags of the first directory.
    EXPECT_EQ(stream.TagValue(60000).As<LONG>(), 10);
}

TEST_F(TiffTest, TagsThatArePutGoIntoTheFirstDirectory)
{
    // 70,000 values are more than a 16-bit count can express.
    const std::vector<std::uint8_t> blob(70'000, 9);
    const auto file = Write("out.tif", NewImage(hxptGray8, 2, 2, 2), [&](const api::Stream& s) {
        s.AddTag(hxttdtSHORT, 60000);
        // The LONGs have to be narrowed to the SHORT of the tag: 1 and 2 end up as the four bytes
        // 1, 0, 2, 0.
        s.SetTagValue(60000, Array<LONG>({1, 2}));
        s.AddTag(hxttdtBYTE, 60001);
        s.SetTagValue(60001, Array(blob));
        s.AddTag(hxttdtLONG, 60002);
        s.AddTag(hxttdtSHORT, hxttHostComputer);
        s.SetTagValue(hxttHostComputer, u"Bench");
        s.SetTagValue(hxttXPosition, 1.5);

        EXPECT_ERROR(E_INVALIDARG, s.SetTagValue(hxttHostComputer, 5));
        EXPECT_REPORTED(kInvalidTag, s.SetTagValue(61000, 5));
        EXPECT_REPORTED(kInvalidTag, s.SetTagValue(hxttWhitePoint, 5));
        // 60000 + 0x10000 is 125536, which would turn into the existing 60000 if it were cut to 16
        // bits.
        EXPECT_REPORTED(kInvalidTag, s.AddTag(hxttdtLONG, 60000 + 0x10000));
    });
    EXPECT_EQ(TagBytes(file, 60000), (Bytes{1, 0, 2, 0}));
    EXPECT_EQ(TagBytes(file, 60001), blob);
    EXPECT_EQ(TagBytes(file, 60002), Bytes());
    EXPECT_EQ(TagBytes(file, 60000, 1), Bytes());
    EXPECT_EQ(FieldOf<float>(file, TIFFTAG_XPOSITION), 1.5);
    EXPECT_EQ(Open(file).TagValue(hxttHostComputer).As<std::u16string>(), u"Bench");
}

// libtiff takes other arguments for each field, and checks none of them.
TEST_F(TiffTest, NoTagNumberMakesLibtiffMisreadItsArguments)
{
    const api::Stream reading = Open(Build({{.samples = 3, .compression = COMPRESSION_LZW}}));
    const api::Stream writing = Open(folder / "out.tif", hxSTREAM_WRITE);
    // Runs past both ends of the 16-bit range of tag numbers, 0 to 65535.
    for (LONG key = -1; key < 65600; ++key) {
        Variant known;
        // A number that succeeds with an empty value is a tag this file lacks; skipping those
        // keeps the loop short.
        if (SUCCEEDED(reading.Get()->get_TagValue(key, known.Put())) && known.IsEmpty())
            continue;
        for (const api::Stream& stream : {reading, writing}) {
            for (const Variant& value : {Variant(u"a"), Variant(2), Array<LONG>({1, 2}),
                                         Array<LONG>({1, 2, 3, 4, 5, 6})}) {
                // The results are dropped on purpose: a put may succeed or fail, so long as the
                // call and the get after it return.
                stream.Get()->put_TagValue(key, value);
                stream.Get()->get_TagValue(key, known.Put());
            }
        }
    }
    EXPECT_REPORTED(stream::kReadFailed, reading.Read());
    // Either outcome of the write will do; it only has to come to an end after so many odd values.
    ToHResult([&] { writing.Write(NewImage(hxptGray8, 2, 2)); });
}

TEST_F(TiffTest, WithoutAFileThereAreNoTags)
{
    // Without a file, getters answer with empty values, while changes to the tags report
    // `kNotOpen`.
    const api::Stream stream = NewStream();
    EXPECT_TRUE(stream.TagValue(hxttImageWidth).IsEmpty());
    EXPECT_EQ(stream.Software(), u"");
    EXPECT_REPORTED(stream::kNotOpen, stream.AddTag(hxttdtLONG, 60000));
    EXPECT_REPORTED(stream::kNotOpen, stream.RemoveTag(60000));
    EXPECT_ERROR(E_NOINTERFACE, stream.WarningLevel());
}

} // namespace
} // namespace hx::test
