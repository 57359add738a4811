/*
 * Tests the reading of PICT files, which are lists of drawing commands among which the raster
 * images have to be found. Picture assembles such a list: its constructor writes the header, Add
 * appends plain opcodes or a whole Raster, and File closes the list. ReadPicture stores the result
 * as a.pct and reads it, and the samples are compared with values decoded by hand. The file stays
 * in the folder, where some tests open it again.
 */
#include "platform/base/byte_writer.h"
#include "tests/support/streams.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using stream::kInvalidSource;
using stream::kNotSupported;
using stream::kReadFailed;
using testing::ElementsAre;

struct Rect {
    std::int16_t top, left, bottom, right;
};

struct Raster {
    std::uint8_t opcode;
    // Rows of fewer than 8 bytes are stored unpacked, even under the opcodes for packed ones.
    std::uint16_t rowBytes;
    Rect bounds;
    Bytes rows;
    /// 0 for a bitmap, which has no pixel map.
    std::uint16_t pixelBits = 0;
    std::uint16_t packType = 0;
    /// The entries of the colour table, which are red 10, 20 and so on.
    int colors = 4;
    // Follows the bounds, and the destination follows it, but only on construction: a later change
    // to one leaves the others as they are.
    Rect source = bounds;
    Rect destination = source;
    std::uint32_t dotsPerInch = 72;
};

class Picture {
public:
    explicit Picture(Rect frame, int version = 2) : version_(version)
    {
        // 512 bytes that belong to the application and two for the size of the picture.
        out_.Zeros(514);
        Put(frame);
        out_.Append(version == 1 ? Bytes{0x11, 1} : Bytes{0, 0x11, 2, 0xFF});
    }

    Picture& Add(std::uint16_t opcode, const Bytes& data = {})
    {
        if (version_ == 1)
            out_.U8(opcode);
        else
            out_.Zeros(out_.Size() % 2).U16(opcode);
        // Opcodes of version 2 are two bytes long and start at even offsets, so data of odd
        // length, such as one byte of text, is padded before the next one.
        out_.Append(data);
        return *this;
    }

    Picture& Add(const Raster& raster)
    {
        // Direct pixels hold their colours themselves: they have a base address in front, three
        // components and no colour table.
        const bool isDirect = raster.opcode >= 0x9A;
        Add(raster.opcode, Bytes(isDirect ? 4 : 0));
        // The top bit says that a pixel map follows, in place of a plain bitmap.
        out_.U16(raster.rowBytes | (raster.pixelBits ? 0x8000 : 0));
        Put(raster.bounds);
        if (raster.pixelBits) {
            // Resolutions are fixed-point numbers with 16 bits of fraction, so 72 dpi is 72 << 16.
            out_.U16(0).U16(raster.packType).U32(0).U32(raster.dotsPerInch << 16);
            out_.U32(raster.dotsPerInch << 16).U16(0);
            out_.U16(raster.pixelBits).U16(isDirect ? 3 : 1).Zeros(14);
        }
        if (raster.pixelBits && !isDirect) {
            // The table stores its count less one. Of an entry, only the high byte of red is set.
            out_.Zeros(6).U16(raster.colors - 1);
            for (int i = 1; i <= raster.colors; ++i)
                out_.U16(0).U8(10 * i).Zeros(5);
        }
        Put(raster.source);
        Put(raster.destination);
        out_.U16(0);
        // Odd opcodes carry a clipping region, here its smallest form: a size of 10 that includes
        // itself, and a rectangle.
        if (raster.opcode % 2)
            out_.U16(10).Zeros(8);
        out_.Append(raster.rows);
        return *this;
    }

    // Appends the closing opcode to this picture, so it is to be called once. ReadPicture takes a
    // copy for this reason.
    Bytes File() { return Add(0xFF).out_.Data(); }

private:
    void Put(Rect rect) { out_.I16(rect.top).I16(rect.left).I16(rect.bottom).I16(rect.right); }

    int version_;
    ByteWriter out_{ByteOrder::Big};
};

struct PictTest : StreamTest {
    PictTest() : StreamTest(u"HxStreamLib.HxStreamPct") {}

    api::Image ReadPicture(Picture picture) const
    {
        return Read(MakeFile("a.pct", picture.File()));
    }
};

constexpr Rect kPair = {0, 0, 1, 2};

TEST_F(PictTest, ReadsEveryVariantAsOtherReadersDo)
{
    SKIP_WITHOUT_SAMPLES();
    const std::pair<std::string_view, std::string_view> kSamples[] = {
        {"pict/palette8.pct", {}},
        {"pict/rgb16.pct", {}},
        {"pict/rgb32.pct", {}},
        // FFmpeg's pixels without their alpha.
        {"pict/rgba32.pct", "426241c9d545c08be45b423b2fd05956733c2c11968812c410fd50a32e829782"},
    };
    for (const auto& [name, pixelSha256] : kSamples) {
        EXPECT_TRUE(MatchesSample(Read(Sample(name)), name, pixelSha256));
        ExpectPartialReadsAgree(Sample(name));
    }
    EXPECT_EQ(ColorSha256(Read(Sample("pict/palette8.pct"))),
              "af24ee9b9756862ffac114f94186f9066886470ac7f1947cd95b9538d0d13068");
}

// Packed rows start with their byte count. In {4, 0, 0x40, 0xFA, 0}, 0 announces one literal byte
// and 0xFA, or -6, seven copies of the next: 8 bytes. The bits 01 are white and black, 255 and 0.
// With 2 bits, 0x70 holds the indexes 1 and 3, scaled by 85; with 4 bits, 0x21 holds 2 and 1,
// scaled by 17.
TEST_F(PictTest, DecodesEveryPixelSizeAndPackType)
{
    const std::vector<double> rgb = {1, 2, 3, 4, 5, 6};
    const struct {
        Raster raster;
        // For 16 bits, 0xFD repeats a whole pixel four times; 0x7C01 has red 31 and blue 1, which
        // times 8 are 248 and 8. For 32 bits, pack type 1 has an unused byte before each pixel,
        // type 2 leaves it out, and type 4 stores all reds of a row, then the greens and the
        // blues.
        std::vector<double> samples;
        int version = 2;
    } kCases[] = {
        {{0x90, 2, kPair, {0x80, 0}}, {0, 255}, 1},
        {{0x99, 8, kPair, {4, 0, 0x40, 0xFA, 0}}, {255, 0}, 1},
        {{0x98, 8, kPair, {2, 0xF9, 0x80}}, {0, 255}},
        {{0x91, 2, kPair, {0x70, 0}, 2}, {85, 255}},
        {{0x98, 252, kPair, {0, 4, 0x82, 0x21, 0x84, 0}, 4}, {34, 17}},
        // Programs differ about whether rows of about this length have a count of one byte or two.
        {{0x98, 252, kPair, {4, 0x82, 0x21, 0x84, 0}, 4}, {34, 17}},
        {{0x98, 202, kPair, {4, 0x9C, 0x21, 0x9C, 0}, 4}, {34, 17}},
        {{0x98, 202, kPair, {0, 4, 0x9C, 0x21, 0x9C, 0}, 4}, {34, 17}},
        {{0x9A, 8, kPair, {3, 0xFD, 0x7C, 0x01}, 16, 0}, {248, 0, 8, 248, 0, 8}},
        {{0x9A, 8, kPair, {9, 1, 2, 3, 9, 4, 5, 6}, 32, 1}, rgb},
        {{0x9B, 8, kPair, {1, 2, 3, 4, 5, 6}, 32, 2}, rgb},
        {{0x9A, 8, kPair, {7, 5, 1, 4, 2, 5, 3, 6}, 32, 4}, rgb},
    };
    for (const auto& test : kCases) {
        EXPECT_EQ(Samples(ReadPicture(Picture(kPair, test.version).Add(test.raster))), test.samples)
            << &test - kCases;
    }
    // The indexes 1 and 3 must lead to the second and fourth colours, red 20 and 40.
    EXPECT_EQ(ColorSha256(ReadPicture(Picture(kPair).Add(kCases[3].raster))),
              Sha256(Bytes{20, 0, 0, 40, 0, 0}));
}

TEST_F(PictTest, SkipsWhatIsDrawnAndJoinsBands)
{
    // The frame starts at row 10, so the rows of the bands count from there. Some skipped data
    // contains the bytes 0 and 0xFF, which would end the picture if they were taken for an opcode.
    Picture picture({10, 0, 13, 2});
    picture.Add(0x0C00, Bytes(24, 0xFF)).Add(0x04, {0xFF}).Add(0x01, {0, 4, 0, 0xFF});
    picture.Add(0x28, {0, 0, 0, 0, 1, 'a'}).Add(0xA1, {0, 0, 0, 3, 0, 0xFF, 0});
    picture.Add(0x8100, {0xFF, 0xFF, 0xFF, 0xF0});
    picture.Add({0x98, 2, {10, 0, 12, 2}, {1, 2, 3, 4}, 8}).Add(0x30, Bytes(8, 0xFF));
    picture.Add({.opcode = 0x98,
                 .rowBytes = 2,
                 .bounds = {12, 0, 13, 2},
                 .rows = {5, 6},
                 .pixelBits = 8,
                 .colors = 9});
    EXPECT_THAT(Samples(ReadPicture(picture)), ElementsAre(1, 2, 3, 4, 5, 6));
    ExpectPartialReadsAgree(folder / "a.pct");
}

TEST_F(PictTest, FitsTheRasterToTheFrame)
{
    Raster raster{0x98, 2, {0, 0, 2, 2}, {1, 2, 3, 4}, 8};
    // A destination smaller than the raster does not shrink it: all four pixels are kept.
    raster.destination = {0, 0, 1, 1};
    EXPECT_THAT(Samples(ReadPicture(Picture(raster.destination).Add(raster))),
                ElementsAre(1, 2, 3, 4));
    // Enlarging repeats the nearest pixel: row y comes from y x 2 / 3, so rows 0 and 1 show the
    // first and row 2 the second.
    raster.destination = {0, 0, 3, 4};
    EXPECT_THAT(Samples(ReadPicture(Picture(raster.destination).Add(raster))),
                ElementsAre(1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4));
    raster.source = raster.destination = {1, 1, 2, 2};
    EXPECT_THAT(Samples(ReadPicture(Picture(raster.destination).Add(raster))), ElementsAre(4));

    // Of 144 dpi, drawn in half the points; and of 96 dpi drawn one point a pixel, as ImageMagick
    // writes it, where the resolution would take a frame larger than the raster.
    raster.source = {0, 0, 2, 2};
    raster.destination = {0, 0, 1, 1};
    raster.dotsPerInch = 144;
    EXPECT_THAT(Samples(ReadPicture(Picture(raster.destination).Add(raster))),
                ElementsAre(1, 2, 3, 4));
    // At 96 dpi, 3 points would be 3 x 96 / 72 = 4 pixels, one more than a row has.
    const Raster drawnAsStored{.opcode = 0x98,
                               .rowBytes = 3,
                               .bounds = {0, 0, 2, 3},
                               .rows = {1, 2, 3, 4, 5, 6},
                               .pixelBits = 8,
                               .dotsPerInch = 96};
    EXPECT_THAT(Samples(ReadPicture(Picture(drawnAsStored.bounds).Add(drawnAsStored))),
                ElementsAre(1, 2, 3, 4, 5, 6));
}

TEST_F(PictTest, RefusesWhatItCannotRead)
{
    EXPECT_REPORTED(kNotSupported, ReadPicture(Picture(kPair).Add(0x30, Bytes(8))));
    EXPECT_REPORTED(kNotSupported, ReadPicture(Picture(kPair).Add(0xD0, {0x7F, 0, 0, 0})));
    EXPECT_REPORTED(E_INVALIDARG, ReadPicture(Picture(kPair).Add(0x8200)));
    EXPECT_REPORTED(kNotSupported, ReadPicture(Picture(kPair).Add({0x9A, 8, kPair, {}, 32, 5})));
    EXPECT_REPORTED(kNotSupported,
                    ReadPicture(Picture(kPair).Add({0x98, 2, kPair, {}, 8, 0, 257})));
    // 0xF8, or -8, asks for nine copies in a row of 8 bytes.
    EXPECT_REPORTED(kReadFailed, ReadPicture(Picture(kPair).Add({0x98, 8, kPair, {2, 0xF8, 0}})));
    // The raster covers the first of two rows, and a frame that is not filled fails the read.
    EXPECT_REPORTED(kReadFailed, ReadPicture(Picture({0, 0, 2, 2}).Add({0x90, 2, kPair, {0, 0}})));
    EXPECT_REPORTED(kInvalidSource, Open(MakeFile("text.pct", Bytes(600, 'x'))));
    EXPECT_REPORTED(kNotSupported, Open(folder / "a.pct", hxSTREAM_WRITE));
    EXPECT_REPORTED(STG_E_FILENOTFOUND, Open(folder / "missing.pct"));
}

TEST_F(PictTest, SurvivesDamagedFiles)
{
    // Takes a copy, as File changes the picture it closes.
    const auto file = [&](Picture picture) { return MakeFile("a.pct", picture.File()); };
    Picture bands({0, 0, 2, 2});
    bands.Add(0x0C00, Bytes(24, 0xFF)).Add(0x01, {0, 4, 0, 0xFF}).Add(0x28, {0, 0, 0, 0, 1, 'a'});
    bands.Add({0x98, 2, kPair, {1, 2}, 8}).Add({0x98, 2, {1, 0, 2, 2}, {3, 0}, 8});
    ReadDamagedCopies({
        file(bands),
        file(Picture(kPair, 1).Add({0x99, 8, kPair, {4, 0, 0x40, 0xFA, 0}})),
        file(Picture(kPair).Add({0x98, 252, kPair, {0, 4, 0x82, 0x21, 0x84, 0}, 4})),
        file(Picture(kPair).Add({0x9A, 8, kPair, {3, 0xFD, 0x7C, 0x01}, 16, 0})),
        file(Picture(kPair).Add({0x9B, 8, kPair, {1, 2, 3, 4, 5, 6}, 32, 2})),
        file(Picture(kPair).Add({0x9A, 8, kPair, {7, 5, 1, 4, 2, 5, 3, 6}, 32, 4})),
    });
}

} // namespace
} // namespace hx::test
