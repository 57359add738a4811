/*
 * Puts BMP files together byte by byte, reads them through the HxStreamLib.HxStreamBmp stream, and
 * compares what the stream writes with expected bytes. Bitmap describes a file by its header
 * fields, its table and its stored rows, and its File method lays these out, including
 * combinations that must be refused. For the other direction, WriteCoded and RowsOf give the
 * run-length codes that the writer produced. Further tests cover round trips, damaged copies and
 * sample files.
 */
#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/files/file.h"
#include "tests/support/streams.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using namespace std::literals;
using stream::kInvalidSource;
using stream::kNotSupported;
using stream::kReadFailed;
using testing::ElementsAre;
using testing::ElementsAreArray;

struct BmpTest : StreamTest {
    BmpTest() : StreamTest(u"HxStreamLib.HxStreamBmp") {}

    Bytes WriteCoded(const api::Image& image) const
    {
        return ReadWholeFile(Write("coded.bmp", image, [](auto& s) { s.SetCompression(hxscRLE); }));
    }
};

// The values go into the header as they are, so the order of the names must not change.
enum Compression : std::uint32_t { kNone, kRle8, kRle4, kMasks };

// The defaults describe one 8-bit pixel without any rows. Tests name the fields they change or
// fill them by position, so the order matters.
struct Bitmap {
    std::int32_t width = 1;
    // Positive for rows stored from the bottom up, negative for rows from the top down.
    std::int32_t height = 1;
    std::uint16_t bits = 8;
    std::uint32_t compression = kNone;
    Bytes rows;
    /// The colours or the masks. The single black leaves the rest of an 8-bit table grey.
    std::vector<std::uint32_t> table = {0};
    // Must be at least 36, since File fills whatever lies beyond the first 36 bytes with zeros.
    std::uint32_t infoBytes = 40;

    /// As it lies `start` bytes into its file.
    Bytes File(std::string_view type = "BM", std::size_t start = 0) const
    {
        ByteWriter out;
        // The size field covers the two headers only. The offset of the rows counts from the start
        // of the whole file, which is why a bitmap inside an array needs `start`.
        out.Text(type).U32(14 + infoBytes).U32(0).U32(start + 14 + infoBytes + 4 * table.size());
        out.U32(infoBytes).I32(width).I32(height).U16(1).U16(bits).U32(compression);
        // The 12 zeros are the image size and the two resolutions. The number of colours ends at
        // byte 36.
        out.Zeros(12).U32(table.size()).Zeros(infoBytes - 36);
        return out.Append(AsBytes(table)).Append(rows).Release();
    }
};

Bytes RowsOf(const Bytes& file)
{
    // Bytes 10 to 13 hold the offset of the rows, so headers and table are dropped whatever their
    // size.
    return {file.begin() + Load<std::uint32_t>(&file[10]), file.end()};
}

TEST_F(BmpTest, ReadsEveryVariantAsOtherReadersDo)
{
    SKIP_WITHOUT_SAMPLES();
    // The hashes given here are of Pillow's and ImageMagick's pixels, scaled as ours are.
    const SampleVariant kSamples[] = {
        {"bmp/palette1.bmp", hxptGray8,
         "70eb2431af512a35bdba5cb880eaae2b50309f93ba3032bd0732e449116a5203"},
        {"bmp/palette4.bmp", hxptPalette,
         "3e618e537412cb2610eb6dd5851ca1e11c50535646de28f2751d92022bc067eb"},
        {"bmp/palette8-os2.bmp", hxptPalette},
        {"bmp/palette8-rle.bmp", hxptPalette},
        {"bmp/palette8-top-down.bmp", hxptPalette},
        {"bmp/palette8-width125.bmp", hxptPalette},
        {"bmp/rgb24.bmp", hxptRGB8},
        {"bmp/rgb32.bmp", hxptRGB8},
        {"bmp/rgb565.bmp", hxptRGB8,
         "49a7879520daf123410fe0d53058595228ed714927fe26d94191d1c7ccf8f11f"},
    };
    ExpectReadsSamples(kSamples);
    EXPECT_EQ(ColorSha256(Read(Sample("bmp/palette4.bmp"))),
              "6283ee921e858d17d7b44dc61852cb64d433c30e858c18a0147f586ed7966808");
    EXPECT_EQ(ColorSha256(Read(Sample("bmp/palette8-os2.bmp"))),
              "0e623e8b8909b1f884690726ca4ae9e1be44cc240a1cbf2c2ba980814c76c149");
    // The compression is known from the header, without reading the pixels.
    EXPECT_EQ(Open(Sample("bmp/palette8-rle.bmp"), hxSTREAM_READ_PROPERTIES).Compression(),
              hxscRLE);
}

TEST_F(BmpTest, DecodesRunsMasksAndOddHeaders)
{
    const struct {
        std::string_view what;
        Bitmap bitmap;
        std::vector<double> samples;
    } kCases[] = {
        {"runs and literals are cut at the row's end",
         {3, 2, 8, kRle8, {5, 7, 0, 0, 0, 5, 1, 2, 3, 4, 5, 0, 0, 1}},
         {1, 2, 3, 7, 7, 7}},
        {"a delta moves on and up",
         {3, -4, 8, kRle8, {1, 9, 0, 2, 1, 2, 1, 8, 0, 0, 0, 2, 1, 0, 1, 7, 0, 1}},
         {9, 0, 0, 0, 0, 0, 0, 0, 8, 0, 7, 0}},
        {"the end of the bitmap blanks the rest", {2, -2, 8, kRle8, {1, 5, 0, 1}}, {5, 0, 0, 0}},
        {"nibbles",
         {8, 1, 4, kRle4, {3, 0x12, 0, 5, 0x34, 0x56, 0xF0, 0, 0, 1}},
         {16, 32, 16, 48, 64, 80, 96, 240}},
        {"5-5-5 without masks", {1, 1, 16, kNone, {0x1F, 0xFE}}, {248, 128, 248}},
        {"masks in any order",
         {1, 1, 32, kMasks, {1, 2, 3, 0xF4}, {0xFF, 0, 0xF0000000}},
         {1, 0, 0xF0}},
        {"an OS/2 2.x header", {1, 1, 24, kNone, {1, 2, 3}, {}, 64}, {3, 2, 1}},
        {"too many colours", {1, 1, 8, kNone, {9}, std::vector<std::uint32_t>(1000)}, {9}},
    };
    // In the delta case the position after the 9 is (1, 0); a move by 1 and 2 puts the 8 at (2,
    // 2). The nibble run of 3 gives 1, 2, 1 and the literal 3, 4, 5, 6, 15, each shown times 16.
    // The pixel 0xFE1F holds 31, 16 and 31, each times 8. A mask of zero gives a channel of zero.
    for (const auto& [what, bitmap, samples] : kCases)
        EXPECT_THAT(Samples(Read(MakeFile("a.bmp", bitmap.File()))), ElementsAreArray(samples))
            << what;

    // A table whose entries are grey in order gives a grey image, not an indexed one.
    EXPECT_EQ(Read(MakeFile("grey.bmp", Bitmap{.rows = {200}}.File())).TypeCode(), hxptGray8);
}

TEST_F(BmpTest, ReadsTheColourImageOfAnArrayThatLoops)
{
    ByteWriter out;
    out.Text("BA").U32(92).U32(1).U32(0);
    // A one-bit picture without rows. The coloured one follows right behind its table, at byte 14
    // + 14 + 64 + 8 = 100.
    out.Append(Bitmap{.bits = 1, .table = {0, 0xFFFFFF}, .infoBytes = 64}.File("CI"));
    // Its rows start at 100 + 14 + 64 = 178 of the whole file. The stored 1, 2, 3 are blue, green
    // and red, and so read as 3, 2, 1.
    out.Append(Bitmap{1, 1, 24, kNone, {1, 2, 3, 0}, {}, 64}.File("CI", out.Size()));
    EXPECT_THAT(Samples(Read(MakeFile("a.bmp", out.Data()))), ElementsAre(3, 2, 1));
}

TEST_F(BmpTest, RefusesWhatItCannotRead)
{
    // INT32_MIN has no positive counterpart, so the height cannot be negated. Masks of ten bits a
    // channel are too deep. An empty table has a colour count of 0, which stands for a full one,
    // so reading it runs into the end of the file.
    const struct {
        HRESULT code;
        Bitmap bitmap;
    } kCases[] = {
        {kInvalidSource, {.rows = {0}, .infoBytes = 108}},
        {kInvalidSource, {.height = INT32_MIN}},
        {kNotSupported, {.bits = 2}},
        {kNotSupported, {.compression = 4}},
        {kNotSupported, {1, 1, 32, kMasks, {0, 0, 0, 0}, {0x3FF00000, 0xFFC00, 0x3FF}}},
        {STG_E_READFAULT, {.table = {}}},
        {kReadFailed, {1, 2, 8, kNone, {1, 0, 0, 0}}},
        {kReadFailed, {2, 1, 8, kRle8, {1, 5}}},
        {kReadFailed, {2, 1, 8, kRle8, {3, 5, 1, 5, 0, 1}}},
        {kReadFailed, {2, 1, 4, kRle4, {0, 3, 0x12, 0x30, 0, 1}}},
        {kReadFailed, {100000, 100000, 8, kRle8, {0, 1}}},
    };
    // The message is the position in the table, since the cases have no names.
    for (const auto& test : kCases)
        EXPECT_REPORTED(test.code, Read(MakeFile("a.bmp", test.bitmap.File()))) << &test - kCases;
    // The properties come from the header alone, however many pixels it claims.
    const Bitmap huge{100000, 100000, 8, kRle8, {0, 1}};
    EXPECT_EQ(Open(MakeFile("a.bmp", huge.File()), hxSTREAM_READ_PROPERTIES).Read().Width(),
              100000);
    EXPECT_REPORTED(STG_E_FILENOTFOUND, Open(folder / "missing.bmp"));

    SKIP_WITHOUT_SAMPLES();
    EXPECT_REPORTED(kNotSupported, Open(Sample("broken/bmp-bit-count.bmp")));
    for (const auto* name : {"huge", "rle-overrun", "truncated"}) {
        const auto file = Sample("broken/bmp-"s + name + ".bmp");
        EXPECT_REPORTED(kReadFailed, Read(file)) << name;
        // A reduced preview must fail as a full read does, instead of returning a partial picture.
        EXPECT_REPORTED(kReadFailed, Read(file,
                                          [](auto& s) {
                                              s.SetPreviewMode(true);
                                              s.SetWidth(100);
                                          }))
            << name;
    }
}

TEST_F(BmpTest, WritesPaddedRowsBottomUp)
{
    const Bytes file = ReadWholeFile(Write("a.bmp", MakeImage(hxptRGB8, 1, 2, {1, 2, 3, 4, 5, 6})));
    ByteWriter expected;
    // The file has 54 bytes of headers and 8 of rows, 62 in all. Each row is three bytes in the
    // order blue, green, red and one of padding.
    expected.Text("BM").U32(62).U32(0).U32(54).U32(40).U32(1).U32(2).U16(1).U16(24).U32(kNone);
    expected.U32(8).U32(3937).U32(3937).Zeros(8).Append(Bytes{6, 5, 4, 0, 3, 2, 1, 0});
    EXPECT_EQ(file, expected.Data());
}

TEST_F(BmpTest, WritesRuns)
{
    const Bytes file = WriteCoded(MakeImage(hxptGray8, 9, 2,
                                            {7, 7, 7, 7, 7, 7, 7, 8, 9, //
                                             1, 1, 2, 3, 3, 4, 4, 4, 4}));
    ByteReader header(file);
    EXPECT_EQ(header.Seek(2).U32(), file.size());
    // The rows start after 14 + 40 bytes of headers and 256 colours of four bytes: 1078. The size
    // of the codes at byte 34 is the rest of the file.
    EXPECT_EQ(header.Seek(10).U32(), 1078u);
    EXPECT_EQ(header.Seek(30).U32(), kRle8);
    EXPECT_EQ(header.U32(), file.size() - 1078);
    EXPECT_EQ(header.Seek(46).U32(), 256u);
    // The lower row comes first. Its single 2 and the pair of 3s share a literal of three, padded
    // to an even length. A literal needs at least three values, as 0 to 2 are special codes, so
    // the final 8 and 9 become runs of one.
    EXPECT_THAT(RowsOf(file),
                ElementsAre(2, 1, 0, 3, 2, 3, 3, 0, 4, 4, 0, 0, 7, 7, 1, 8, 1, 9, 0, 1));

    const api::PixelType nibbles = MakePixelType(hxpsUnsigned, hxpcGray, 4, 1);
    // A run of 4-bit pixels alternates between two values: 4 pixels of 0x12 are 1, 2, 1, 2. The
    // remaining five take three bytes and one of padding.
    EXPECT_THAT(RowsOf(WriteCoded(MakeImage(nibbles, 9, 1, {1, 2, 1, 2, 3, 4, 5, 6, 7}))),
                ElementsAre(4, 0x12, 0, 5, 0x34, 0x56, 0x70, 0, 0, 1));
}

TEST_F(BmpTest, ReadsBackWhatItWrites)
{
    // Wider than 16 bits can count, with runs and literals longer than one code can hold.
    const auto stripes = [](int levels) {
        // Bands of 700 pixels alternate between a constant 1 and values that rise by 2 or 3 a
        // pixel, so each band needs several codes: a count is one byte and ends at 255.
        return
            [=](const SamplePlace& p) { return (p.x / 700 % 2 ? p.x * 7 / 3 + p.y : 1) % levels; };
    };
    const api::Image grey = PaintImage(hxptGray8, 66001, 2, 1, stripes(256));
    EXPECT_TRUE(SameImage(Read(Write("a.bmp", grey)), grey));
    EXPECT_TRUE(SameImage(Read(MakeFile("a.bmp", WriteCoded(grey))), grey));

    // Without compression 4-bit levels spread over the full range, 15 * 17 = 255, while run-length
    // coded ones come back as 15 * 16 = 240.
    for (const auto& [bits, coded, scale] :
         {std::tuple(1, false, 255), {4, false, 17}, {4, true, 16}}) {
        const api::PixelType type = MakePixelType(hxpsUnsigned, hxpcGray, bits, 1);
        // An odd width leaves the last byte of a row partly used: 1401 pixels of one bit fill 175
        // bytes and one bit.
        const api::Image image = PaintImage(type, 1401, 2, 1, stripes(1 << bits));
        std::vector<double> expected = Samples(image);
        for (double& sample : expected)
            sample *= scale;
        const auto file = coded ? MakeFile("a.bmp", WriteCoded(image)) : Write("a.bmp", image);
        EXPECT_EQ(Samples(Read(file)), expected) << bits;
    }

    SKIP_WITHOUT_SAMPLES();
    const api::Image indexed = Read(Sample("bmp/palette8-width125.bmp"));
    // Compares colours rather than indices, so the table has to survive as well.
    EXPECT_EQ(ColorSha256(Read(Write("a.bmp", indexed))), ColorSha256(indexed));
}

TEST_F(BmpTest, RefusesDeeperImagesAndKeepsAFileThatIsOpenToBeChanged)
{
    for (const hxPixelTypeCode type : {hxptGray12, hxptRGB16, hxptGrayFloat}) {
        EXPECT_FALSE(NewStream().SupportsImageType(type));
        EXPECT_REPORTED(kWriteRefused, Write("a.bmp", NewImage(type, 2, 2)));
        // The refusal must not leave an empty file behind.
        EXPECT_FALSE(exists(folder / "a.bmp"));
    }

    // Open for both reading and writing, the stream works on the existing file. A refused write
    // must leave its old pixels readable, and a later valid one replaces them.
    const api::Stream stream = Open(Write("a.bmp", DrawImage({"12"})), hxSTREAM_READ_WRITE);
    EXPECT_REPORTED(kWriteRefused, stream.Write(NewImage(hxptGray16, 2, 2)));
    EXPECT_THAT(Samples(stream.Read()), ElementsAre(1, 2));
    stream.Write(DrawImage({"345"}));
    stream.Close();
    EXPECT_THAT(Samples(Read(folder / "a.bmp")), ElementsAre(3, 4, 5));
}

TEST_F(BmpTest, SurvivesDamagedFiles)
{
    const auto file = [&](const Bitmap& bitmap) { return MakeFile("a.bmp", bitmap.File()); };
    ByteWriter array;
    array.Text("BA").U32(92).U32(0).U32(0);
    // The array header takes 14 bytes, and passing the size so far makes the offset of the rows
    // count from there.
    array.Append(Bitmap{1, 1, 24, kNone, {1, 2, 3, 0}, {}, 64}.File("BM", array.Size()));
    ByteWriter os2;
    // The old header has only 12 bytes with 16-bit sizes, and its colours take three bytes each.
    // So 14 + 12 + 6 = 32 is where the rows begin: two of nine one-bit pixels, padded to four
    // bytes each.
    os2.Text("BM").U32(0).U32(0).U32(32).U32(12).U16(9).U16(2).U16(1).U16(1).Zeros(6 + 8);
    // The inputs take different paths through the reader: plain rows, both kinds of runs, masks at
    // 16 and 32 bits, an array and the old short header.
    ReadDamagedCopies({
        Write("a.bmp", NoiseImage(hxptRGB8, 5, 3)),
        file({9, 2, 1, kNone, Bytes(8, 0x5A), {0, 0xFF}}),
        file({3, -4, 8, kRle8, {1, 9, 0, 2, 1, 2, 1, 8, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1}}),
        file({8, 1, 4, kRle4, {3, 0x12, 0, 5, 0x34, 0x56, 0xF0, 0, 0, 1}}),
        file({2, 2, 16, kMasks, Bytes(8, 7), {0xF800, 0x7E0, 0x1F}}),
        file({1, 2, 32, kMasks, Bytes(8, 7), {0xFF, 0xFF00, 0xFF0000}}),
        MakeFile("a.bmp", array.Data()),
        MakeFile("a.bmp", os2.Data()),
    });
}

} // namespace
} // namespace hx::test
