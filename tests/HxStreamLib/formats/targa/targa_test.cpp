/*
 * Builds Targa files byte by byte and checks how the stream class under test decodes them, which
 * ones it refuses, and that it never writes. Most tests describe a file as a Targa value, turn it
 * into bytes with File() and pass these through MakeFile to Read or Open. The colour map test
 * writes its own header, because File() has only black maps that start at index 0.
 */
#include "platform/base/byte_writer.h"
#include "platform/graphics/color.h"
#include "tests/support/streams.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using stream::kInvalidSource;
using stream::kNotSupported;
using stream::kReadFailed;

struct TargaTest : StreamTest {
    TargaTest() : StreamTest(u"HxStreamLib.HxStreamTga") {}
};

// A run-length coded type is its plain type plus 8: 2 becomes 10 and 3 becomes 11.
enum Type : std::uint8_t { kMapped = 1, kColor = 2, kGrey = 3, kCodedColor = 10, kCodedGrey = 11 };
// Two independent bits of the descriptor: 0x10 means that rows run from right to left, 0x20 that
// the top row comes first.
enum Origin : std::uint8_t {
    kBottomLeft = 0,
    kBottomRight = 0x10,
    kTopLeft = 0x20,
    kTopRight = 0x30
};

// Tests fill this by position, as in {kGrey, 2, 2, 8, data, origin, mapBits, alphaBits}, so the
// order of the fields must stay. A field left out keeps its default, and the defaults make a 1 by
// 1 grey image without pixel data.
struct Targa {
    std::uint8_t type = kGrey;
    std::uint16_t width = 1;
    std::uint16_t height = 1;
    std::uint8_t bits = 8;
    Bytes data;
    Origin origin = kTopLeft;
    /// Of a map of two black colours, if not 0.
    std::uint8_t mapBits = 0;
    /// The descriptor's count of alpha bits in each pixel.
    std::uint8_t alphaBits = 0;

    Bytes File() const
    {
        ByteWriter out;
        // The leading 2 is the length of the "id" text that follows the 18 header bytes. The map
        // length is 2 even where mapBits is 0 and no map follows.
        out.U8(2).U8(mapBits != 0).U8(type).U16(0).U16(2).U8(mapBits).U32(0);
        out.U16(width).U16(height).U8(bits).U8(origin | alphaBits);
        // Map entries take whole bytes: 15 bits round up to 2, so two entries fill 4 bytes, and 0
        // bits give none.
        out.Text("id").Zeros(2 * ((mapBits + 7) / 8));
        return out.Append(data).Release();
    }
};

TEST_F(TargaTest, ReadsEveryVariantAsOtherReadersDo)
{
    SKIP_WITHOUT_SAMPLES();
    // The hashes given here are of Pillow's pixels, widened as ours are or without their alpha.
    const SampleVariant kSamples[] = {
        {"tga/grey8-rle.tga", hxptGray8},
        {"tga/palette8.tga", hxptPalette},
        {"tga/rgb24.tga", hxptRGB8},
        {"tga/rgb24-rle-extension.tga", hxptRGB8},
        {"tga/rgb16.tga", hxptRGB8,
         "c2c24a5155fa67fc524356227e9ceff2548e314de996d05a0c3fe38c568681ff"},
        {"tga/rgba32-rle.tga", hxptRGB8,
         "0d88e78be340cacf8768184f4b8fcb5f709a5c1edf910d086d2d241c7a9ca825"},
    };
    ExpectReadsSamples(kSamples);
    EXPECT_EQ(ColorSha256(Read(Sample("tga/palette8.tga"))),
              "e09547090b621d39b40879e11c909304e31a0caaec7b146c39cfae91ecf2318c");
}

// A packet's count byte holds the pixel count less one, with the top bit set for a run. So 0x00,
// 1, 0x82, 2, 0x01, 3, 4 is the pixel 1, three times 2, then 3 and 4; at width 2 the run goes on
// into the second row.
TEST_F(TargaTest, DecodesOriginsDepthsAndPacketsAcrossRows)
{
    // Colours are stored as blue, green, red and expected as red, green, blue. A 5-bit value v
    // widens to v * 8 + v / 8, rounded down: 31 gives 251 and 16 gives 130.
    const struct {
        Targa targa;
        std::vector<double> samples;
    } kCases[] = {
        {{kGrey, 2, 2, 8, {1, 2, 3, 4}, kBottomLeft}, {3, 4, 1, 2}},
        {{kGrey, 2, 2, 8, {1, 2, 3, 4}, kBottomRight}, {4, 3, 2, 1}},
        {{kGrey, 3, 1, 16, {1, 0, 2, 0, 0x34, 0x12}, kTopRight}, {0x1234, 2, 1}},
        // Grey and alpha, as Pillow writes them: the alpha byte is dropped.
        {{kGrey, 3, 1, 16, {1, 0x80, 2, 0x40, 0x34, 0xFF}, kTopRight, 0, 8}, {0x34, 2, 1}},
        {{kCodedGrey, 3, 1, 16, {0x81, 5, 0xFF, 0x00, 6, 0}, kTopLeft, 0, 8}, {5, 5, 6}},
        {{kColor, 2, 1, 24, {1, 2, 3, 4, 5, 6}, kTopRight}, {6, 5, 4, 3, 2, 1}},
        {{kColor, 2, 1, 16, {0xFF, 0x7F, 0x10, 0x80}, kTopLeft, 15}, {251, 251, 251, 0, 0, 130}},
        {{kCodedGrey, 2, 3, 8, {0x00, 1, 0x82, 2, 0x01, 3, 4}}, {1, 2, 2, 2, 3, 4}},
        {{kCodedColor, 1, 2, 32, {0x01, 1, 2, 3, 9, 4, 5, 6, 9}}, {3, 2, 1, 6, 5, 4}},
    };
    for (const auto& test : kCases) {
        const auto file = MakeFile("a.tga", test.targa.File());
        // The pointer difference is the index of the case, for the failure message.
        EXPECT_EQ(Samples(Read(file)), test.samples) << &test - kCases;
        ExpectPartialReadsAgree(file);
    }
}

TEST_F(TargaTest, ReadsColourMapsOfEveryDepthAndFirstIndex)
{
    using Colors = std::vector<std::array<int, 3>>;
    const struct {
        std::uint16_t firstIndex;
        std::uint8_t entryBits;
        Bytes entries;
        Colors colors;
    } kCases[] = {
        {0, 32, {1, 2, 3, 9, 4, 5, 6, 9}, {{3, 2, 1}, {6, 5, 4}}},
        {2, 24, {1, 2, 3, 4, 5, 6}, {{3, 2, 1}, {6, 5, 4}}},
        {0, 16, {0xFF, 0x7F, 0x10, 0x00}, {{251, 251, 251}, {0, 0, 130}}},
        {254, 15, {0x00, 0x7C, 0xE0, 0x03}, {{251, 0, 0}, {0, 251, 0}}},
    };
    for (const auto& test : kCases) {
        ByteWriter out;
        out.U8(0).U8(1).U8(kMapped).U16(test.firstIndex).U16(2).U8(test.entryBits).U32(0);
        out.U16(2).U16(1).U8(8).U8(kTopLeft).Append(test.entries);
        // Pixels count from the map's first index, so the two entries of a map that starts at 254
        // are 254 and 255, the last that a byte can name.
        out.U8(test.firstIndex).U8(test.firstIndex + 1);
        const api::Image image = Read(MakeFile("a.tga", out.Release()));
        const Variant palette = image.PixelType().Palette();
        Colors colors;
        for (const double index : Samples(image)) {
            // Looks the colour up by the index the image itself gives, so the test does not fix
            // where in the palette the entries end up.
            const COLORREF color = palette.Elements<LONG>()[std::size_t(index)];
            colors.push_back({GetRValue(color), GetGValue(color), GetBValue(color)});
        }
        EXPECT_EQ(colors, test.colors) << int(test.entryBits);
    }
}

TEST_F(TargaTest, RefusesWhatItCannotRead)
{
    const struct {
        HRESULT code;
        Targa targa;
    } kCases[] = {
        {kInvalidSource, {.type = 0}},
        {kInvalidSource, {.type = 32}},
        {kInvalidSource, {.width = 0}},
        {kNotSupported, {.type = kColor, .bits = 15}},
        {kNotSupported, {.type = kMapped}},
        {kNotSupported, {.type = kMapped, .mapBits = 8}},
        {kReadFailed, {kGrey, 2, 2, 8, {1, 2, 3}}},
        {kReadFailed, {kCodedGrey, 2, 3, 8, {0x85, 1}}},
        {kReadFailed, {kCodedGrey, 65535, 65535, 8, {0xFF, 1}}},
    };
    for (const auto& test : kCases)
        EXPECT_REPORTED(test.code, Read(MakeFile("a.tga", test.targa.File()))) << &test - kCases;
    // One byte less than the header needs.
    EXPECT_REPORTED(STG_E_READFAULT, Open(MakeFile("short.tga", Bytes(17))));
    EXPECT_REPORTED(STG_E_FILENOTFOUND, Open(folder / "missing.tga"));

    SKIP_WITHOUT_SAMPLES();
    EXPECT_REPORTED(kReadFailed, Read(Sample("broken/tga-truncated.tga")));
}

TEST_F(TargaTest, OnlyReads)
{
    // The data is a packet of one literal pixel with the value 7.
    const auto file = MakeFile("a.tga", Targa{.type = kCodedGrey, .data = {0, 7}}.File());
    EXPECT_REPORTED(kNotSupported, Open(file, hxSTREAM_WRITE));
    const api::Stream stream = Open(file, hxSTREAM_READ_WRITE);
    EXPECT_TRUE(stream.ReadOnly());
    EXPECT_EQ(stream.Compression(), hxscRLE);
    EXPECT_REPORTED(kWriteRefused, stream.Write(stream.Read()));
    // Closed before the file is read again to show that the refused write left its pixel alone.
    stream.Close();
    EXPECT_THAT(Samples(Read(file)), testing::ElementsAre(7));
}

TEST_F(TargaTest, SurvivesDamagedFiles)
{
    const auto file = [&](const Targa& targa) { return MakeFile("a.tga", targa.File()); };
    // The mapped image gets its map from File(): two black entries of 3 bytes each, which the
    // pixel values 0 and 1 stay within.
    ReadDamagedCopies({
        file({kGrey, 3, 1, 16, {1, 0, 2, 0, 0x34, 0x12}, kTopRight}),
        file({kMapped, 2, 2, 8, {0, 1, 1, 0}, kBottomRight, 24}),
        file({kColor, 2, 1, 16, {0xFF, 0x7F, 0x10, 0x80}, kTopLeft, 15}),
        file({kCodedGrey, 2, 3, 8, {0x00, 1, 0x82, 2, 0x01, 3, 4}, kBottomLeft}),
        file({kCodedColor, 1, 2, 32, {0x01, 1, 2, 3, 9, 4, 5, 6, 9}}),
    });
}

} // namespace
} // namespace hx::test
