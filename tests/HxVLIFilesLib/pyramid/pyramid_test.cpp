/*
 * Writes small TIFF pyramids into scratch folders, reads areas of them back through Pyramid and
 * compares the samples with the values that the writer computes for their level and place. Reads
 * go through a local ReadArea, which selects a level, sizes a buffer and fills it. Other tests
 * change a file once it is written, by overwriting a tile, cutting a scan short or setting a tag
 * in place, and expect an error code at a given step: opening, selecting or reading. Such a change
 * must come before Pyramid opens the file. The tests on sample slides compare sizes, scales and
 * pixel hashes instead.
 */
#include "HxVLIFilesLib/core/messages.h"
#include "HxVLIFilesLib/pyramid/pyramid.h"
#include "platform/automation/date.h"
#include "tests/HxVLIFilesLib/support/pyramid_writer.h"
#include "tests/support/errors.h"
#include "tests/support/folders.h"
#include "tests/support/mutations.h"
#include "tests/support/samples.h"

#include <gmock/gmock.h>
#include <tiffio.h>

#include <array>
#include <cstring>

namespace hx::vli {
namespace {

using test::PyramidSpec;
using testing::ElementsAre;
using Rect = HXU::tCHxRect<LONG>;

// Areas include their right and bottom edges, so {0, 0, 63, 63} is 64 x 64 pixels. Errors from
// selecting and from reading both leave through here, so a test that must tell them apart calls
// SelectLevel itself.
Bytes ReadArea(Pyramid& pyramid, std::size_t level, const Rect& area)
{
    pyramid.SelectLevel(level);
    // The layout is asked for only once the level is selected. Rows follow each other without
    // padding: 64 x 63 pixels of three one-byte samples make 12,096 bytes, and the checks below
    // step through them with no stride.
    Bytes pixels(pyramid.Layout().PixelBytes() * area.Width() * area.Height());
    pyramid.ReadArea(area, pixels.data());
    return pixels;
}

/// The first place where an area differs from the samples that the test wrote, or an empty text.
std::string FirstDifference(const PyramidSpec& spec, std::size_t level, const Rect& area,
                            const Bytes& pixels, std::size_t sampleBytes)
{
    // Signed samples are raised by half their range, which flips the top bit of those stored;
    // the JPEG 2000 codec's own are raised by the decoder.
    const bool raised = spec.sampleFormat == SAMPLEFORMAT_INT && spec.jpeg2000Scheme == 0;
    // For 16 bits this is 1u << 15, or 0x8000, so a stored 0xFFFF, which is -1, is expected as
    // 0x7FFF, just below the middle of the range. For the other formats the exclusive or with 0
    // changes nothing.
    const std::uint32_t raise = raised ? 1u << (8 * sampleBytes - 1) : 0;
    // Moves on only in the innermost loop, so the samples of a pixel must lie side by side in the
    // buffer even where the file keeps its planes apart.
    const std::uint8_t* next = pixels.data();
    for (LONG y = area.top; y <= area.bottom; ++y) {
        for (LONG x = area.left; x <= area.right; ++x) {
            for (std::uint16_t s = 0; s < spec.samples; ++s, next += sampleBytes) {
                std::uint32_t value = 0;
                // Fills the low bytes on a little-endian machine. The zero set above clears the
                // rest, so one comparison serves samples of one to four bytes.
                std::memcpy(&value, next, sampleBytes);
                if (value != (test::SampleAt(spec, level, x, y, s) ^ raise))
                    return fmt::format("level {} ({}, {}) sample {}: {}", level, x, y, s, value);
            }
        }
    }
    return {};
}

// The name becomes part of a test's name, so it must still differ from the others once its spaces
// and signs are underscores.
struct LayoutCase {
    const char* name;
    PyramidSpec spec;
};

// An entry names only what differs from the defaults of PyramidSpec. A tile of 0 asks for strips,
// and a jpeg2000Scheme other than 0 asks for JPEG 2000.
const LayoutCase kLayouts[] = {
    {"RGB tiles", {}},
    {"RGB strips", {.tile = 0}},
    {"LZW grey tiles of 16 bits", {.samples = 1, .bits = 16, .compression = COMPRESSION_LZW}},
    {"PackBits strips", {.compression = COMPRESSION_PACKBITS, .tile = 0}},
    {"separate planes in tiles", {.planar = PLANARCONFIG_SEPARATE}},
    {"separate planes in strips", {.planar = PLANARCONFIG_SEPARATE, .tile = 0}},
    {"separate planes in one LZW strip each",
     {.compression = COMPRESSION_LZW,
      .planar = PLANARCONFIG_SEPARATE,
      .tile = 0,
      .rowsPerStrip = 400}},
    {"separate 12-bit planes in strips", {.bits = 12, .planar = PLANARCONFIG_SEPARATE, .tile = 0}},
    {"12-bit packed tiles", {.samples = 1, .bits = 12}},
    {"10-bit packed strips of RGB", {.bits = 10, .tile = 0}},
    {"14-bit separate planes", {.bits = 14, .planar = PLANARCONFIG_SEPARATE}},
    {"32-bit unsigned", {.samples = 1, .bits = 32}},
    {"signed 16-bit", {.samples = 1, .bits = 16, .sampleFormat = SAMPLEFORMAT_INT}},
    {"BigTIFF", {.bigTiff = true}},
    {"JPEG 2000 RGB tiles", {.jpeg2000Scheme = 33005}},
    {"JPEG 2000 16-bit grey tiles", {.samples = 1, .bits = 16, .jpeg2000Scheme = 33003}},
    {"JPEG 2000 strips", {.samples = 1, .tile = 0, .jpeg2000Scheme = 34712}},
    {"JPEG 2000 tiles in planes", {.planar = PLANARCONFIG_SEPARATE, .jpeg2000Scheme = 33005}},
    {"JPEG 2000 16-bit strips in planes",
     {.bits = 16, .planar = PLANARCONFIG_SEPARATE, .tile = 0, .jpeg2000Scheme = 34712}},
    // The code stream's component transform tells RGB.
    {"JPEG 2000 code streams of RGB", {.jpeg2000Scheme = 34712}},
};

class PyramidLayoutTest : public testing::TestWithParam<LayoutCase> {};

// One Pyramid serves all levels and areas of a file, so nothing kept from one read may show in the
// next.
TEST_P(PyramidLayoutTest, ReadsEveryAreaAsItWasWritten)
{
    const PyramidSpec& spec = GetParam().spec;
    const hx::test::ScratchFolder folder;
    test::WritePyramid(folder / "pyramid.tif", spec);
    Pyramid pyramid(folder / "pyramid.tif");
    const LevelTable& table = pyramid.Levels();
    // Fatal, because the loop below indexes three levels.
    ASSERT_EQ(table.levels.size(), 3u);
    EXPECT_EQ(table.fullWidth, 600);
    EXPECT_TRUE(table.hasReducedLevels);

    // Taken once for all levels: a level whose samples had another size would be compared at the
    // wrong places.
    const std::size_t sampleBytes = pyramid.Layout().SampleBytes();
    for (std::size_t level = 0; level < 3; ++level) {
        const LONG width = spec.widths[level], height = spec.heights[level];
        EXPECT_EQ(table.levels[level].width, width);
        // The whole level, a piece from its inside and its last pixel alone. With tiles of 64
        // pixels the piece, columns 60 to 70 and rows 5 to 90, takes parts of four tiles, so the
        // copies must start and stop within a tile.
        for (const Rect& area : {Rect{0, 0, width - 1, height - 1}, Rect{60, 5, 70, 90},
                                 Rect{width - 1, height - 1, width - 1, height - 1}}) {
            const Bytes pixels = ReadArea(pyramid, level, area);
            EXPECT_EQ(FirstDifference(spec, level, area, pixels, sampleBytes), "")
                << area.left << ", " << area.top;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PyramidLayoutTest, testing::ValuesIn(kLayouts),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // GoogleTest takes only letters, digits and underscores here: "RGB
                             // tiles" becomes RGB_tiles.
                             std::ranges::replace_if(
                                 name, [](char c) { return !isalnum(c); }, '_');
                             return name;
                         });

/// The conversion of slide scanners, from the weights 0.299, 0.587 and 0.114.
std::array<int, 3> ScannerRgb(int y, int cb, int cr)
{
    // Weights with 16 binary places: lr is 19595, lg 38469 and lb 7471. The divisions drop their
    // remainders, and this must stay so, because the test compares exact values.
    const int lr = 2990 * 65536 / 10000, lg = 5870 * 65536 / 10000, lb = 1140 * 65536 / 10000;
    const int cR = 65536 - lr, cB = 65536 - lb, kR = cR * lr / lg, kB = cB * lb / lg;
    const auto clamp = [](int v) { return std::clamp(v, 0, 255); };
    // Doubling the chroma centres it on 127.5, so no whole value is neutral. For 128 the term is
    // (45941 + 32768) >> 16 = 1.
    const int crR = (cR * (2 * cr - 255) + 32768) >> 16;
    const int cbB = (cB * (2 * cb - 255) + 32768) >> 16;
    // Both chroma parts are summed before the one rounding. For 128 and 128 this is (-11276 +
    // 32768 - 23401) >> 16 = -1, since the shift rounds a negative number down, and the green
    // becomes 127.
    const int g = (kB * (255 - 2 * cb) + 32768 + kR * (255 - 2 * cr)) >> 16;
    return {clamp(y + crR), clamp(y + g), clamp(y + cbB)};
}

TEST(PyramidTest, TurnsJpeg2000YCbCrIntoRgbAsScannersDo)
{
    // Pins the helper before it judges the reader. A conversion centred on 128 would leave this
    // grey at 128, 128, 128.
    EXPECT_THAT(ScannerRgb(128, 128, 128), ElementsAre(129, 127, 129));
    const hx::test::ScratchFolder folder;
    // Strips decode a window of their rows and columns, from odd places too.
    for (const PyramidSpec& spec :
         {PyramidSpec{.jpeg2000Scheme = 33003}, PyramidSpec{.tile = 0, .jpeg2000Scheme = 33003}}) {
        test::WritePyramid(folder / "ycbcr.tif", spec);
        Pyramid pyramid(folder / "ycbcr.tif");
        // Covers 64 x 63 pixels and crosses column 128 and row 64, so with tiles of 64 it takes
        // parts of four of them.
        const Rect area{101, 31, 164, 93};
        const Bytes pixels = ReadArea(pyramid, 0, area);
        const std::uint8_t* next = pixels.data();
        for (LONG y = area.top; y <= area.bottom; ++y) {
            for (LONG x = area.left; x <= area.right; ++x, next += 3) {
                const auto expected =
                    ScannerRgb(test::SampleAt(spec, 0, x, y, 0), test::SampleAt(spec, 0, x, y, 1),
                               test::SampleAt(spec, 0, x, y, 2));
                const std::array<int, 3> found{next[0], next[1], next[2]};
                ASSERT_EQ(found, expected) << spec.tile << ": " << x << ", " << y;
            }
        }
    }
}

TEST(PyramidTest, ReadsTheColoursOfAJp2PaletteAsTheDirectorysSamples)
{
    const hx::test::ScratchFolder folder;
    // The palettes have fewer columns than the directory has samples, as many, or more. Three
    // columns may go into one sample while colourPalette is off; the same shape with it on must
    // fail at the end of the test.
    const PyramidSpec kSpecs[] = {
        {.samples = 1, .jpeg2000Scheme = 34712, .paletteColumns = 1},
        {.samples = 1, .jpeg2000Scheme = 34712, .paletteColumns = 3},
        {.samples = 3, .jpeg2000Scheme = 34712, .paletteColumns = 1},
        {.samples = 3, .jpeg2000Scheme = 34712, .paletteColumns = 3, .colourPalette = true},
        {.samples = 3,
         .tile = 0,
         .jpeg2000Scheme = 34712,
         .paletteColumns = 3,
         .colourPalette = true},
    };
    const Rect area{60, 5, 130, 70};
    for (const PyramidSpec& spec : kSpecs) {
        SCOPED_TRACE(fmt::format("{} columns, {} samples, tiles {}", spec.paletteColumns,
                                 spec.samples, spec.tile));
        test::WritePyramid(folder / "palette.tif", spec);
        Pyramid pyramid(folder / "palette.tif");
        const Bytes pixels = ReadArea(pyramid, 1, area);
        const std::uint8_t* next = pixels.data();
        for (LONG y = area.top; y <= area.bottom; ++y) {
            for (LONG x = area.left; x <= area.right; ++x, next += spec.samples) {
                // Sample 0 is the index into the palette, so the expected pixel is looked up and
                // not taken from the samples written. One byte is compared for each sample of the
                // directory.
                const auto colour = test::PaletteColour(spec, test::SampleAt(spec, 1, x, y, 0));
                ASSERT_TRUE(std::equal(next, next + spec.samples, colour.begin()))
                    << x << ", " << y;
            }
        }
    }

    // A grey cannot hold a colour: the red of it would pass for a measurement.
    const PyramidSpec colours{
        .samples = 1, .jpeg2000Scheme = 34712, .paletteColumns = 3, .colourPalette = true};
    test::WritePyramid(folder / "colours.tif", colours);
    Pyramid pyramid(folder / "colours.tif");
    // The file itself must open: the error is expected only from selecting and reading the level.
    EXPECT_ERROR(OwnCode(kReadingFailed), ReadArea(pyramid, 0, area));
}

TEST(PyramidTest, FailsTheReadOfADamagedTileInsteadOfCopyingAnother)
{
    const hx::test::ScratchFolder folder;
    test::WritePyramid(folder / "pyramid.tif", {.compression = COMPRESSION_LZW});
    {
        // The codes of the second tile of the full resolution become nonsense.
        std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(
            TIFFOpen((folder / "pyramid.tif").c_str(), "r"), TIFFClose);
        // Libtiff opens a file at its first directory, here the full resolution, so index 1 is the
        // tile of columns 64 to 127. Writing exactly as many bytes as it holds leaves every offset
        // in the file valid.
        const std::uint64_t offset = TIFFGetStrileOffset(tiff.get(), 1);
        const std::uint64_t size = TIFFGetStrileByteCount(tiff.get(), 1);
        File(folder / "pyramid.tif", File::Mode::Update).WriteAt(offset, Bytes(size, 0xFF));
    }
    Pyramid pyramid(folder / "pyramid.tif");
    // The first tile is intact and must read. The next area needs both tiles and must throw,
    // although the first of them still decodes.
    EXPECT_NO_THROW(ReadArea(pyramid, 0, {0, 0, 63, 63}));
    EXPECT_ERROR(OwnCode(kReadingFailed), ReadArea(pyramid, 0, {0, 0, 127, 63}));
}

TEST(PyramidTest, FailsTheReadOfAJpegTileOrStripThatItsDecoderFoundDamaged)
{
    const hx::test::ScratchFolder folder;
    const std::filesystem::path path = folder / "pyramid.tif";
    // The second tile, and the second strip of 16 rows.
    for (const PyramidSpec& spec :
         {PyramidSpec{.compression = COMPRESSION_JPEG},
          PyramidSpec{.compression = COMPRESSION_JPEG, .tile = 0, .rowsPerStrip = 16}}) {
        SCOPED_TRACE(spec.tile ? "tiles" : "strips");
        test::WritePyramid(path, spec);
        // Index 1 is the tile of columns 64 to 127 or the strip of rows 16 to 31, and the area
        // below covers just that block.
        test::CutJpegScanShort(path, 1);
        Pyramid pyramid(path);
        const Rect damaged = spec.tile ? Rect{64, 0, 127, 63} : Rect{0, 16, 599, 31};
        // Caught by hand because the detail counts as well as the code: the decoder's own message
        // must reach the caller.
        try {
            ReadArea(pyramid, 0, damaged);
            ADD_FAILURE() << "The damaged block was read.";
        } catch (const Error& failure) {
            EXPECT_EQ(failure.Code(), OwnCode(kReadingFailed));
            EXPECT_THAT(failure.Detail(), testing::HasSubstr("Corrupt JPEG data"));
        }
        // The rows of the strip that lie past the damage fail however they are reached, and the
        // blocks before it still read.
        if (!spec.tile) {
            // Row 16 lies in the damaged strip but before the damage, so it reads. Rows 30 and 31
            // lie past it, and asking for only ten of their columns must not hide the error.
            EXPECT_NO_THROW(ReadArea(pyramid, 0, {0, 16, 9, 16}));
            EXPECT_ERROR(OwnCode(kReadingFailed), ReadArea(pyramid, 0, {0, 30, 9, 31}));
        }
        // The same Pyramid goes on after its failures, so an error in one block must not spoil the
        // reads of other blocks or of another level.
        EXPECT_NO_THROW(ReadArea(pyramid, 0, {0, 0, 63, 15}));
        EXPECT_NO_THROW(ReadArea(pyramid, 1, {0, 0, 63, 63}));
    }
}

/// A whole JPEG image of one grey, with its own tables, as libtiff writes a strip of them.
Bytes JpegImage(const std::filesystem::path& scratch, std::uint32_t width, std::uint32_t height)
{
    {
        // The inner scope closes the writer, which completes the file, before the strip is read
        // back from it.
        const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(scratch.c_str(), "w"),
                                                               TIFFClose);
        TIFF* t = tiff.get();
        test::DescribeRgb8(t, width, height);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        // This tag belongs to the JPEG codec, so libtiff knows it only once the compression is
        // set. With 0 the tables go into the strip and not into the directory, which lets the
        // strip's bytes stand as a tile in another file.
        TIFFSetField(t, TIFFTAG_JPEGTABLESMODE, 0);
        // One strip takes all rows, so strip 0, read back below, is the whole image.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
        Bytes row(3 * width, 200);
        for (std::uint32_t y = 0; y < height; ++y)
            TIFFWriteScanline(t, row.data(), y, 0);
    }
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(scratch.c_str(), "r"),
                                                           TIFFClose);
    Bytes image(TIFFGetStrileByteCount(tiff.get(), 0));
    TIFFReadRawStrip(tiff.get(), 0, image.data(), tmsize_t(image.size()));
    return image;
}

/// A pyramid of JPEG tiles of 64 x 64 pixels: its full resolution of 96 x 64 pixels, and a level
/// of 48 x 32. Each tile holds `images[column]`.
void WriteJpegTiles(const std::filesystem::path& path, const std::array<Bytes, 2>& images)
{
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(path.c_str(), "w"), TIFFClose);
    TIFF* t = tiff.get();
    // A width of 96 gives 64 rows and two tiles, a width of 48 gives 32 rows and one tile, so the
    // reduced level uses only images[0].
    for (const std::uint32_t width : {96, 48}) {
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, width == 96 ? 0 : FILETYPE_REDUCEDIMAGE);
        test::DescribeRgb8(t, width, width * 2 / 3);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 64);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 64);
        for (std::uint32_t i = 0; i < TIFFNumberOfTiles(t); ++i) {
            // A copy, because TIFFWriteRawTile takes a pointer to bytes that are not const.
            Bytes image = images[i % 2];
            TIFFWriteRawTile(t, i, image.data(), tmsize_t(image.size()));
        }
        // Ends the directory, so the next pass describes its level from the start.
        TIFFWriteDirectory(t);
    }
}

TEST(PyramidTest, FailsTheReadOfAJpegTileThatCoversLessOfTheImageThanItsDirectorySays)
{
    const hx::test::ScratchFolder folder;
    const Bytes whole = JpegImage(folder / "whole.tif", 64, 64);
    // The tile at the right edge holds the 32 columns that lie in the image, as some writers cut
    // it.
    WriteJpegTiles(folder / "cut.tif", {whole, JpegImage(folder / "edge.tif", 32, 64)});
    Pyramid cut(folder / "cut.tif");
    // The second tile starts at column 64 and the image ends at column 95, so its 32 columns are
    // enough although the directory declares 64.
    EXPECT_NO_THROW(ReadArea(cut, 0, {0, 0, 95, 63}));
    EXPECT_NO_THROW(ReadArea(cut, 1, {0, 0, 47, 31}));

    // A first tile of 32 x 32 leaves out pixels of the image.
    WriteJpegTiles(folder / "short.tif", {JpegImage(folder / "short.jpg.tif", 32, 32), whole});
    Pyramid shortened(folder / "short.tif");
    try {
        // Columns and rows from 32 to 63 lie inside the image, and the first tile lacks them. The
        // whole second tile cannot make up for that.
        ReadArea(shortened, 0, {0, 0, 95, 63});
        ADD_FAILURE() << "The pixels that no tile holds were read.";
    } catch (const Error& failure) {
        EXPECT_EQ(failure.Code(), OwnCode(kReadingFailed));
        EXPECT_THAT(failure.Detail(), testing::HasSubstr("expected 64x64, got 32x32"));
    }
}

/// Sets a tag that libtiff wrote as a short in a little-endian classic file: in every directory, or
/// in only one.
void SetShortTag(const std::filesystem::path& path, std::uint16_t tag, std::uint16_t value,
                 std::optional<std::size_t> onlyDirectory = std::nullopt)
{
    Bytes bytes = ReadWholeFile(path);
    const auto u16 = [&](std::size_t at) { return std::uint16_t(bytes[at] | bytes[at + 1] << 8); };
    const auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at) | u16(at + 2) << 16); };
    std::size_t set = 0;
    // Follows the chain from the offset at byte 4 until a link of 0, and numbers the directories
    // from 0. A directory at byte 8 with 10 entries has them in bytes 10 to 129 and its link at
    // 130.
    for (std::size_t directory = u32(4), index = 0; directory != 0; ++index) {
        const std::size_t count = u16(directory);
        for (std::size_t entry = directory + 2; entry < directory + 2 + 12 * count; entry += 12) {
            if (u16(entry) != tag || (onlyDirectory && index != *onlyDirectory))
                continue;
            // A single short lies in the entry itself, at its ninth and tenth bytes, so it can be
            // changed without moving anything. A failed ASSERT returns from this function, and the
            // file stays as it was.
            ASSERT_EQ(u16(entry + 2), TIFF_SHORT);
            bytes[entry + 8] = std::uint8_t(value);
            bytes[entry + 9] = std::uint8_t(value >> 8);
            ++set;
        }
        directory = u32(directory + 2 + 12 * count);
    }
    // A tag that was not found is a failure, since a test could otherwise pass on an unchanged
    // file.
    ASSERT_GT(set, 0u);
    File(path, File::Mode::Create).WriteAt(0, bytes);
}

TEST(PyramidTest, RefusesTilesThatItsFileCannotFillBeforeMakingRoomForThem)
{
    const hx::test::ScratchFolder folder;
    const std::filesystem::path path = folder / "pyramid.tif";
    test::WritePyramid(path, {});
    // Three gigabytes for a tile of a file of one megabyte.
    for (const std::uint16_t tag : {TIFFTAG_TILEWIDTH, TIFFTAG_TILELENGTH})
        SetShortTag(path, tag, 32768);
    Pyramid pyramid(path);
    // Opening must succeed and report the size as declared; the refusal comes with the selection
    // of a level. Level 1 fails as well, because the tags were set in every directory.
    ASSERT_EQ(pyramid.Levels().levels[0].tileWidth, 32768);
    EXPECT_ERROR(OwnCode(kReadingFailed), pyramid.SelectLevel(0));
    EXPECT_ERROR(OwnCode(kReadingFailed), ReadArea(pyramid, 1, {0, 0, 9, 9}));

    // A tile of 64 MB or less is taken as it stands, and reads as far as its file holds.
    for (const std::uint16_t tag : {TIFFTAG_TILEWIDTH, TIFFTAG_TILELENGTH})
        SetShortTag(path, tag, 4096);
    // 4096 x 4096 pixels of three bytes are 48 MB, which lies under the limit. Only the selection
    // is checked, and no area is read.
    Pyramid larger(path);
    EXPECT_NO_THROW(larger.SelectLevel(0));
}

TEST(PyramidTest, RefusesALevelOfOtherSamplesThanTheFullResolution)
{
    const hx::test::ScratchFolder folder;
    const std::filesystem::path path = folder / "pyramid.tif";
    test::WritePyramid(path, {.samples = 1, .bits = 32});
    // Floating-point numbers would pass for the whole numbers of the first level.
    SetShortTag(path, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP, 1);
    Pyramid pyramid(path);
    EXPECT_NO_THROW(ReadArea(pyramid, 0, {0, 0, 9, 9}));
    EXPECT_ERROR(OwnCode(kReadingFailed), pyramid.SelectLevel(1));
}

TEST(PyramidTest, RefusesFilesItCannotReadWithTheirCodes)
{
    const hx::test::ScratchFolder folder;
    std::filesystem::path text = folder / "text.tif";
    File(text, File::Mode::Create).WriteAt(0, hx::test::BytesOf("not a TIFF file at all"));
    // The braces make a temporary. As a statement, Pyramid(text) would declare a variable called
    // text.
    EXPECT_ERROR(OwnCode(kSourceInvalid), Pyramid{text});

    test::WritePyramid(folder / "rgba.tif", {.samples = 4});
    // A readable TIFF with a fourth sample gets another code than a file that is no TIFF, and both
    // are refused on opening.
    EXPECT_ERROR(OwnCode(kOptionsUnsupported), Pyramid(folder / "rgba.tif"));
}

TEST(PyramidTest, SurvivesDamage)
{
    const hx::test::ScratchFolder folder;
    std::vector<Bytes> intact;
    // One file of LZW tiles and one of JPEG 2000 strips, so that the damage meets both kinds of
    // block and both decoders.
    for (const PyramidSpec& spec :
         {PyramidSpec{
              .widths = {64, 32}, .heights = {48, 24}, .compression = COMPRESSION_LZW, .tile = 16},
          PyramidSpec{
              .widths = {40, 20}, .heights = {30, 15}, .tile = 0, .jpeg2000Scheme = 33005}}) {
        test::WritePyramid(folder / "intact.tif", spec);
        intact.push_back(ReadWholeFile(folder / "intact.tif"));
    }
    hx::test::ExpectSurvivesDamage(intact, [&](const Bytes& bytes) {
        const std::filesystem::path path = folder / "damaged.tif";
        File(path, File::Mode::Create).WriteAt(0, bytes);
        Pyramid pyramid(path);
        // The levels and areas come from the table of the damaged file, so they follow whatever
        // sizes it declares. No pixels are compared, since damage may change them.
        for (std::size_t level = 0; level < pyramid.Levels().levels.size(); ++level) {
            const VLILevelRecord& record = pyramid.Levels().levels[level];
            ReadArea(pyramid, level, {0, 0, record.width - 1, record.height - 1});
        }
    });
}

TEST(PyramidTest, RefusesAJpeg2000StripWhoseTileGridItCannotHold)
{
    const hx::test::ScratchFolder folder;
    const std::filesystem::path path = folder / "pyramid.tif";
    test::WritePyramid(
        path, {.widths = {40, 20}, .heights = {30, 15}, .tile = 0, .jpeg2000Scheme = 33005});
    Bytes bytes = ReadWholeFile(path);
    // The first strip's image becomes 1,900,584 columns wide: 47,515 tiles in a few hundred bytes,
    // for each of which the codec would reserve its state.
    constexpr std::uint8_t kImageSize[] = {0xFF, 0x4F, 0xFF, 0x51};
    const auto siz = std::ranges::search(bytes, kImageSize).begin();
    ASSERT_NE(siz, bytes.end());
    // The width lies eight bytes after the start of the match and is big-endian whatever the order
    // of the TIFF around it. With tiles 40 columns wide, 1,900,584 / 40 = 47,514.6, which rounds
    // up to the 47,515 tiles. The file keeps its length.
    Store(&*siz + 8, std::uint32_t{1'900'584}, ByteOrder::Big);
    File(path, File::Mode::Update).WriteAt(0, bytes);
    hx::test::ExpectSurvives([&] {
        Pyramid pyramid(path);
        EXPECT_ERROR(OwnCode(kReadingFailed), ReadArea(pyramid, 0, {0, 0, 39, 6}));
    });
}

TEST(PyramidTest, ReadsAnAperioSlideWithItsThumbnailAsALevel)
{
    SKIP_WITHOUT_SAMPLES();
    Pyramid pyramid(hx::test::Sample("slide/small-region.svs"));
    const LevelTable& table = pyramid.Levels();
    ASSERT_EQ(table.levels.size(), 2u);
    EXPECT_EQ(table.levels[0].width, 2220);
    EXPECT_EQ(table.levels[0].height, 2967);
    EXPECT_EQ(table.levels[0].tileWidth, 240);
    // The scales differ slightly, about 3.868 across and 3.863 down, so each direction needs its
    // own.
    EXPECT_DOUBLE_EQ(table.levels[1].scaleX, 2220.0 / 574);
    EXPECT_DOUBLE_EQ(table.levels[1].scaleY, 2967.0 / 768);
    // No tiles means a level of strips, so this slide changes from tiles to strips between its
    // levels.
    EXPECT_EQ(table.levels[1].tileCount, 0);
    EXPECT_EQ(pyramid.CompressionClass(), hxscJPEG);
    EXPECT_DOUBLE_EQ(pyramid.Description().micronsPerPixel, 0.499);
    EXPECT_EQ(pyramid.Description().magnification, 20);
    EXPECT_EQ(pyramid.Description().date, *DateFromCalendar({2009, 12, 29, 9, 59, 15}));

    const Bytes level0 = ReadArea(pyramid, 0, {0, 0, 2219, 2966});
    EXPECT_EQ(hx::test::Sha256(level0), hx::test::FactsOf("slide/small-region.svs").pixelSha256);
    // What OpenSlide's read_region of (1000, 1200) and 300 x 200, and its "thumbnail", gave.
    EXPECT_EQ(hx::test::Sha256(ReadArea(pyramid, 0, {1000, 1200, 1299, 1399})),
              "215ae684aa0bab81afa2383aeb922aa402cd6a138a0291c51a5a15c664633adb");
    EXPECT_EQ(hx::test::Sha256(ReadArea(pyramid, 1, {0, 0, 573, 767})),
              "9d6d14fa38bc56c9c755e39e3e6e19c699edefb9a4c1f56694a74952f219e74e");
}

TEST(PyramidTest, DecodesAperioJpeg2000TilesExactly)
{
    SKIP_WITHOUT_SAMPLES();
    const hx::test::SampleFacts facts = hx::test::FactsOf("slide/aperio-j2k-33005.svs");
    Pyramid pyramid(hx::test::Sample("slide/aperio-j2k-33005.svs"));
    EXPECT_EQ(pyramid.CompressionClass(), hxscJPEG2000);
    // Fatal, because the area below is sized from the recorded facts and not from the file.
    ASSERT_EQ(pyramid.Levels().fullWidth, facts.width);
    const Bytes level0 = ReadArea(pyramid, 0, {0, 0, facts.width - 1, facts.height - 1});
    EXPECT_EQ(hx::test::Sha256(level0), facts.pixelSha256);
}

TEST(PyramidTest, ReadsAHamamatsuSlideAsAPyramidOfStrips)
{
    SKIP_WITHOUT_SAMPLES();
    const hx::test::SampleFacts facts = hx::test::FactsOf("slide/hamamatsu-fluorescence.ndpi");
    Pyramid pyramid(hx::test::Sample("slide/hamamatsu-fluorescence.ndpi"));
    const LevelTable& table = pyramid.Levels();
    // The macro image and the map are no levels: their scales are not one whole number.
    ASSERT_EQ(table.levels.size(), 4u);
    // The scales must be exactly 1, 2, 4 and 8 in both directions.
    for (std::size_t level = 0; level < table.levels.size(); ++level) {
        EXPECT_EQ(table.levels[level].scaleX, 1 << level);
        EXPECT_EQ(table.levels[level].scaleY, 1 << level);
        EXPECT_EQ(table.levels[level].tileCount, 0);
    }
    ASSERT_EQ(table.fullWidth, facts.width);
    ASSERT_EQ(table.fullHeight, facts.height);
    const Bytes level0 = ReadArea(pyramid, 0, {0, 0, facts.width - 1, facts.height - 1});
    EXPECT_EQ(hx::test::Sha256(level0), facts.pixelSha256);
}

TEST(PyramidTest, ReadsOneLevelBigTiffInEitherByteOrder)
{
    SKIP_WITHOUT_SAMPLES();
    for (const char* name :
         {"bigtiff/bigtiff-intel.tif", "bigtiff/bigtiff-motorola-long-strips.tif"}) {
        const hx::test::SampleFacts facts = hx::test::FactsOf(name);
        Pyramid pyramid(hx::test::Sample(name));
        ASSERT_EQ(pyramid.Levels().levels.size(), 1u) << name;
        EXPECT_FALSE(pyramid.Levels().hasReducedLevels) << name;
        const Bytes level0 = ReadArea(pyramid, 0, {0, 0, facts.width - 1, facts.height - 1});
        EXPECT_EQ(hx::test::Sha256(level0), facts.pixelSha256) << name;
    }
    // Two directories of one size are pages, whatever their sub-directories hold.
    EXPECT_FALSE(Pyramid(hx::test::Sample("bigtiff/bigtiff-subifd4.tif")).Levels().IsPyramid());
}

TEST(PyramidTest, TakesTheLevelsOfABigTiffChain)
{
    SKIP_WITHOUT_SAMPLES();
    // Its tiles are of a compression that the stream does not read.
    Pyramid pyramid(hx::test::Sample("bigtiff/pyramid-10000x5000-zstd.tif"));
    // A compression without a known class must not keep the file from opening or its table from
    // being built. No level is selected here.
    EXPECT_EQ(pyramid.CompressionClass(), kUnknownCompression);
    const LevelTable& table = pyramid.Levels();
    ASSERT_EQ(table.levels.size(), 5u);
    EXPECT_EQ(table.levels[4].scaleX, 16);
    EXPECT_EQ(table.levels[4].tileWidth, 1024);
}

} // namespace
} // namespace hx::vli
