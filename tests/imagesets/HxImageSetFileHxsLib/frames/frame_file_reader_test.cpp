/*
 * Writes small TIFF files and checks that FrameFileReader returns their frames in the form a set
 * holds: planes interleaved, alpha dropped, palettes resolved and samples in whole bytes. Each
 * reader is opened on a path first and then asked for a frame by directory number, with the shape
 * that the caller expects. ReadFrame fills a whole frame and ReadFrameArea a rectangle whose right
 * and bottom edges are included, with a line pitch of the caller's choice. Expected pixels come
 * from the samples that the page writer reports, from libtiff itself, or from a whole frame
 * already read. Pages that do not fit the shape, or whose format a set cannot hold, must be
 * refused with a particular error.
 */
#include "imagesets/HxImageSetFileHxsLib/frames/frame_file_reader.h"
#include "imagesets/common/messages.h"
#include "interfaces/host/pixel_type.h"
#include "platform/base/byte_order.h"
#include "platform/files/file.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"
#include "tests/support/errors.h"
#include "tests/support/folders.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <memory>

namespace hx::imagesets {
namespace {

using test::PlaneFile;

// The name serves both as the file's name and as the label of a failure.
struct FrameCase {
    const char* name;
    PlaneFile page;
};

// An empty page is the writer's default, which the cases vary. The tiled page is 300 x 200,
// neither a multiple of 16 as TIFF tile sides are, so its last tiles reach past the right and
// bottom edges.
const FrameCase kFrames[] = {
    {"8-bit grey", {}},
    {"16-bit grey", {.bits = 16}},
    {"32-bit grey", {.bits = 32}},
    {"RGB", {.samples = 3, .photometric = PHOTOMETRIC_RGB}},
    {"planar RGB", {.samples = 3, .photometric = PHOTOMETRIC_RGB, .planar = true}},
    {"LZW in one strip", {.bits = 16, .rowsPerStrip = 29, .compression = COMPRESSION_LZW}},
    {"tiles over the edges",
     {.width = 300, .height = 200, .bits = 16, .tiled = true, .compression = COMPRESSION_LZW}},
};

/// The samples of a page with its planes interleaved, as a frame holds them: the pattern of a
/// page does not depend on how its planes are stored.
Bytes FrameOf(PlaneFile page, int directory)
{
    // The page was passed by value, so the caller's copy stays planar.
    page.planar = false;
    return test::StoredSamples(page, directory);
}

// The division gives whole bytes only for depths that are multiples of 8. For 12 bits it would
// give 1, so tests of packed depths set bytesPerSample themselves.
FrameShape ShapeOf(const PlaneFile& page)
{
    return {.width = page.width,
            .height = page.height,
            .samplesPerPixel = page.samples,
            .bytesPerSample = page.bits / 8};
}

TEST(FrameFileReaderTest, ReadsEveryFrameAsItWasWrittenFromOneOpenFile)
{
    const test::ScratchFolder folder;
    for (const FrameCase& test : kFrames) {
        const std::filesystem::path path = folder / (std::string(test.name) + ".tif");
        test::WritePlaneFile(path, {test.page, test.page, test.page});
        FrameFileReader reader;
        reader.Open(path);
        const FrameShape shape = ShapeOf(test.page);
        EXPECT_EQ(reader.ShapeOf(2).Bytes(), shape.Bytes()) << test.name;
        // Going from the last frame back to the first shows that a read does not depend on the one
        // before it.
        for (const int frame : {2, 0, 1}) {
            // The buffer is 16 bytes longer than the span handed to the reader, and a write that
            // ran on to its end would change the last byte.
            Bytes pixels(shape.Bytes() + 16, 0xEE);
            reader.ReadFrame(frame, shape, {pixels.data(), shape.Bytes()});
            EXPECT_EQ(Bytes(pixels.begin(), pixels.end() - 16), FrameOf(test.page, frame))
                << test.name << " " << frame;
            EXPECT_EQ(pixels.back(), 0xEE);
        }
    }
}

/// The first `samples` of each pixel of a page's frame.
Bytes FirstSamples(const PlaneFile& page, int directory, int samples)
{
    const Bytes all = FrameOf(page, directory);
    // For 8-bit RGBA with 3 samples kept, the loop steps by 4 bytes and copies the first 3: bytes
    // 0 to 2, then 4 to 6.
    const std::size_t bytes = std::size_t(page.bits / 8);
    const std::size_t stored = bytes * std::size_t(page.samples);
    Bytes kept;
    for (std::size_t at = 0; at < all.size(); at += stored)
        kept.insert(kept.end(), all.begin() + at, all.begin() + at + bytes * samples);
    return kept;
}

// As the TIFF readers take them: samples beyond the colours are dropped, and integers that run
// from white are turned round.
TEST(FrameFileReaderTest, TakesThePixelsOfAFrameAsTheTiffReadersDo)
{
    const test::ScratchFolder folder;
    // The number of colours is how many samples of each pixel remain once the extra ones are
    // dropped.
    struct ColourCase {
        const char* name;
        PlaneFile page;
        int colours;
    };
    const ColourCase kCases[] = {
        {"RGBA", {.samples = 4, .photometric = PHOTOMETRIC_RGB}, 3},
        {"planar RGBA", {.samples = 4, .photometric = PHOTOMETRIC_RGB, .planar = true}, 3},
        {"grey and alpha", {.bits = 16, .samples = 2}, 1},
        {"tiled RGBA",
         {.width = 40, .height = 20, .samples = 4, .photometric = PHOTOMETRIC_RGB, .tiled = true},
         3},
    };
    for (const ColourCase& test : kCases) {
        const std::filesystem::path path = folder / (std::string(test.name) + ".tif");
        test::WritePlaneFile(path, {test.page, test.page});
        FrameFileReader reader;
        reader.Open(path);
        FrameShape shape = ShapeOf(test.page);
        // The shape asks for the colours alone; with the stored sample count the frame would be
        // refused as one of another shape.
        shape.samplesPerPixel = test.colours;
        EXPECT_EQ(reader.InfoOf(1).interpretation, test.colours == 3 ? hxpcRGB : hxpcGray)
            << test.name;
        Bytes pixels(shape.Bytes());
        reader.ReadFrame(1, shape, pixels);
        EXPECT_EQ(pixels, FirstSamples(test.page, 1, test.colours)) << test.name;
        // An area of the second row.
        const std::size_t pixel = std::size_t(test.colours * test.page.bits / 8);
        // Columns 2 to 4 are 3 pixels, since the right edge belongs to the area.
        Bytes line(3 * pixel);
        reader.ReadFrameArea(1, shape, {2, 1, 4, 1}, line, line.size());
        const Bytes whole = FirstSamples(test.page, 1, test.colours);
        // One whole row and two pixels come before the area's first pixel.
        const auto start = whole.begin() + std::ptrdiff_t((test.page.width + 2) * pixel);
        EXPECT_EQ(line, Bytes(start, start + std::ptrdiff_t(line.size()))) << test.name;
    }

    // The stored value 0 means white here, while a frame counts up from black.
    const PlaneFile white{.bits = 16, .photometric = PHOTOMETRIC_MINISWHITE};
    test::WritePlaneFile(folder / "white.tif", {white});
    FrameFileReader reader;
    reader.Open(folder / "white.tif");
    Bytes pixels(ShapeOf(white).Bytes());
    reader.ReadFrame(0, ShapeOf(white), pixels);
    Bytes turned = FrameOf(white, 0);
    // 65535 - v is the complement of all 16 bits, so turning each byte on its own gives the same
    // result in either byte order.
    for (std::uint8_t& byte : turned)
        byte = std::uint8_t(~byte);
    EXPECT_EQ(pixels, turned);
}

// A frame source names the directory that holds its plane, as the library that read it counts.
TEST(FrameFileReaderTest, NamesFramesByTheirDirectoriesThumbnailsCounted)
{
    const test::ScratchFolder folder;
    const PlaneFile thumbnail{.width = 8, .height = 6, .subfileType = FILETYPE_REDUCEDIMAGE};
    const PlaneFile page{};
    // Directories 0 and 2 hold pages and directory 1 the thumbnail. If thumbnails were skipped,
    // frame 2 would not exist.
    test::WritePlaneFile(folder / "thumbnail.tif", {page, thumbnail, page});
    FrameFileReader reader;
    reader.Open(folder / "thumbnail.tif");
    const FrameShape shape = ShapeOf(page);
    Bytes pixels(shape.Bytes());
    reader.ReadFrame(2, shape, pixels);
    EXPECT_EQ(pixels, FrameOf(page, 2));
    reader.ReadFrame(0, shape, pixels);
    EXPECT_EQ(pixels, FrameOf(page, 0));
    // Directory 1 exists but is only 8 x 6, so it fails as data that does not fit the shape;
    // directory 3 does not exist, which is an error of the set's header.
    EXPECT_ERROR(kCorruptSetData, reader.ReadFrame(1, shape, pixels));
    EXPECT_ERROR(kCorruptSetHeader, reader.ReadFrame(3, shape, pixels));
}

TEST(FrameFileReaderTest, ReadsAnAreaOfEveryKindOfFrameIntoLinesOfItsWidth)
{
    const test::ScratchFolder folder;
    std::vector<FrameCase> cases(std::begin(kFrames), std::end(kFrames));
    // This depth is added here and not to the shared list, because the first test compares frames
    // with the packed samples as stored.
    cases.push_back({"12-bit", {.width = 38, .bits = 12}});
    // The areas are left, top, right and bottom, with both ends included: a single pixel, 18 x 13
    // pixels inside the page, and 27 x 29 pixels.
    const HXU::tCHxRect<std::int32_t> kAreas[] = {{0, 0, 0, 0}, {3, 5, 20, 17}, {10, 0, 36, 28}};
    for (const FrameCase& test : cases) {
        const std::filesystem::path path = folder / (std::string(test.name) + ".tif");
        test::WritePlaneFile(path, {test.page, test.page});
        FrameShape shape = ShapeOf(test.page);
        // Rounding up gives a 12-bit sample 2 bytes: (12 + 7) / 8 = 2.
        shape.bytesPerSample = (test.page.bits + 7) / 8;
        FrameFileReader reader;
        reader.Open(path);
        Bytes frame(shape.Bytes());
        // The whole frame is the reference for the areas, so this test shows that both ways of
        // reading agree; other tests compare frames with what was stored.
        reader.ReadFrame(1, shape, frame);
        const std::size_t pixelBytes = std::size_t(shape.samplesPerPixel * shape.bytesPerSample);
        const std::size_t frameRow = std::size_t(shape.width) * pixelBytes;
        for (const auto& area : kAreas) {
            const std::size_t line = std::size_t(area.Width()) * pixelBytes;
            // Two bytes between lines that the read must leave alone.
            const std::size_t pitch = line + 2;
            // The fill value makes a write into the gap between two lines visible.
            Bytes pixels(pitch * std::size_t(area.Height()), 0xEE);
            reader.ReadFrameArea(1, shape, area, pixels, pitch);
            for (std::int32_t y = area.top; y <= area.bottom; ++y) {
                // The frame is addressed from its own top left corner and the result from the
                // area's. For the area at 3, 5, the first expected byte lies 5 rows and 3 pixels
                // into the frame.
                const auto* expected =
                    frame.data() + std::size_t(y) * frameRow + std::size_t(area.left) * pixelBytes;
                const auto* actual = pixels.data() + std::size_t(y - area.top) * pitch;
                ASSERT_EQ(Bytes(actual, actual + line), Bytes(expected, expected + line))
                    << test.name << " row " << y;
                // This is the first byte of the gap, where a line written too long would show
                // first.
                EXPECT_EQ(actual[line], 0xEE) << test.name;
            }
        }
        // The right edge is included, so a right edge equal to the width lies one column outside
        // the frame.
        EXPECT_ERROR(E_INVALIDARG,
                     reader.ReadFrameArea(1, shape, {0, 0, shape.width, 0}, frame, frameRow));
    }
}

/// Field i of a row of packed fields, most significant bit first.
unsigned Field(const std::vector<std::uint8_t>& row, std::size_t i, int bits)
{
    unsigned value = 0;
    for (int b = 0; b < bits; ++b) {
        // Field 1 of 12 bits starts at bit 12, which is byte 1 shifted right by 7 - 4 = 3: the
        // lower half of byte 1 comes first, then all of byte 2.
        const std::size_t bit = i * std::size_t(bits) + std::size_t(b);
        value = value << 1 | ((row[bit / 8] >> (7 - bit % 8)) & 1U);
    }
    return value;
}

TEST(FrameFileReaderTest, UnpacksTwelveBitAndOneBitRowsThatStartOnWholeBytes)
{
    const test::ScratchFolder folder;
    for (const int bits : {12, 1}) {
        // Both widths leave a row ending inside a byte: 3 x 12 = 36 bits and 10 x 1 = 10 bits. A
        // reader that ran on without skipping the padding would go wrong from the second row.
        const PlaneFile page{.width = bits == 12 ? 3 : 10, .height = 7, .bits = bits};
        const std::filesystem::path path = folder / fmt::format("{}.tif", bits);
        test::WritePlaneFile(path, {page});
        const std::vector<std::uint8_t> stored = test::StoredSamples(page, 0);
        // Rounded up, the rows take 5 bytes at 12 bits and 2 bytes at 1 bit.
        const std::size_t rowBytes = (std::size_t(page.width) * std::size_t(bits) + 7) / 8;
        // 12 / 8 + 1 = 2 bytes a sample, and 1 / 8 + 1 = 1.
        const FrameShape shape{.width = page.width, .height = 7, .bytesPerSample = bits / 8 + 1};
        FrameFileReader reader;
        reader.Open(path);
        ASSERT_EQ(reader.ShapeOf(0).bytesPerSample, shape.bytesPerSample);
        Bytes frame(shape.Bytes());
        reader.ReadFrame(0, shape, frame);
        for (int y = 0; y < 7; ++y) {
            const std::vector<std::uint8_t> row(stored.begin() + std::ptrdiff_t(y * rowBytes),
                                                stored.begin() +
                                                    std::ptrdiff_t((y + 1) * rowBytes));
            for (int x = 0; x < page.width; ++x) {
                const unsigned field = Field(row, std::size_t(x), bits);
                const unsigned sample =
                    bits == 12 ? Load<std::uint16_t>(frame.data() + 2 * (y * page.width + x))
                               : frame[std::size_t(y * page.width + x)];
                // A 12-bit value is kept as it is in 16 bits, while a single bit is spread over
                // the byte's range, so that 1 becomes 255.
                EXPECT_EQ(sample, bits == 12 ? field : field * 255) << bits << " " << x << y;
            }
        }
    }
}

TEST(FrameFileReaderTest, RefusesFramesThatTheSetCannotHoldBeforeWritingAny)
{
    const test::ScratchFolder folder;
    const PlaneFile grey{};
    test::WritePlaneFile(folder / "grey.tif", {grey});
    const PlaneFile rgba{.samples = 4, .photometric = PHOTOMETRIC_RGB};
    test::WritePlaneFile(folder / "rgba.tif", {rgba});
    const PlaneFile separated{.samples = 4, .photometric = PHOTOMETRIC_SEPARATED};
    test::WritePlaneFile(folder / "cmyk.tif", {separated});
    FrameFileReader reader;
    reader.Open(folder / "grey.tif");
    // One buffer serves the refused reads up to the comparison below, which then shows that none
    // of them wrote a byte.
    Bytes pixels(ShapeOf(grey).Bytes(), 0xEE);
    // A single column more than the page has is enough for a refusal; the frame is neither padded
    // nor cropped.
    FrameShape wider = ShapeOf(grey);
    wider.width += 1;
    EXPECT_ERROR(kCorruptSetData, reader.ReadFrame(0, wider, pixels));
    FrameShape deeper = ShapeOf(grey);
    deeper.bytesPerSample = 2;
    EXPECT_ERROR(kCorruptSetData, reader.ReadFrame(0, deeper, pixels));
    // Numbers past the last directory and below 0 are refused alike.
    EXPECT_ERROR(kCorruptSetHeader, reader.ReadFrame(1, ShapeOf(grey), pixels));
    EXPECT_ERROR(kCorruptSetHeader, reader.ReadFrame(-1, ShapeOf(grey), pixels));
    // Alpha is no colour of a frame, so that four samples are a frame of another shape.
    reader.Open(folder / "rgba.tif");
    EXPECT_ERROR(kCorruptSetData, reader.ReadFrame(0, ShapeOf(rgba), pixels));
    // Asking for one sample fails as well, since the page has three colours: a caller cannot pick
    // out a channel by its shape.
    EXPECT_ERROR(kCorruptSetData, reader.ReadFrame(0, ShapeOf(grey), pixels));
    EXPECT_EQ(pixels, Bytes(pixels.size(), 0xEE));
    const PlaneFile fourBits{.bits = 4};
    test::WritePlaneFile(folder / "4.tif", {fourBits});
    reader.Open(folder / "4.tif");
    // The error names the unsupported format and not a shape that does not match, so a caller can
    // tell the two apart.
    EXPECT_ERROR(kSetOptionsNotSupported, reader.ReadFrame(0, ShapeOf(grey), pixels));
    reader.Open(folder / "cmyk.tif");
    EXPECT_ERROR(kSetOptionsNotSupported, reader.ReadFrame(0, ShapeOf(separated), pixels));
    // A missing file and an empty path give the same error, already on opening.
    EXPECT_ERROR(kCannotOpenSetFile, reader.Open(folder / "missing.tif"));
    EXPECT_ERROR(kCannotOpenSetFile, reader.Open({}));
}

/// The colours of a page's indices through the map that the writer gives ColourMap::Colours: a
/// ramp of red, green falling and blue stepping by seven entries, at 16 bits an entry.
Bytes MappedColours(const PlaneFile& page, int directory)
{
    const Bytes indices = test::StoredSamples(page, directory);
    // The map has one entry for each possible index: 256 at 8 bits and 65536 at 16.
    const std::size_t entries = std::size_t{1} << page.bits;
    Bytes colours;
    for (std::size_t at = 0; at < indices.size(); at += std::size_t(page.bits / 8)) {
        const std::size_t i = page.bits == 8 ? indices[at] : Load<std::uint16_t>(&indices[at]);
        // At 8 bits, index 40 gives red 40, green 255 - 40 = 215 and blue 280 % 256 = 24.
        const std::size_t rgb[] = {i, entries - 1 - i, i * 7 % entries};
        for (const std::size_t value : rgb) {
            // A colour sample is as wide as the index. Wide samples are stored low byte first, so
            // 0x1234 becomes 0x34, 0x12.
            if (page.bits == 8)
                colours.push_back(std::uint8_t(value));
            else
                colours.insert(colours.end(), {std::uint8_t(value), std::uint8_t(value >> 8)});
        }
    }
    return colours;
}

TEST(FrameFileReaderTest, ReadsTheColoursOfAPaletteAndItsIndicesWhereTheyAreGreyOrOfOneHue)
{
    const test::ScratchFolder folder;
    using test::ColourMap;
    struct PaletteCase {
        int bits;
        ColourMap map;
        bool colours;
    };
    // Only the map that really varies in colour makes an RGB frame. For a grey map or one of a
    // single hue, the frame keeps the indices as its samples.
    const PaletteCase kPalettes[] = {{8, ColourMap::Colours, true},
                                     {16, ColourMap::Colours, true},
                                     {8, ColourMap::Grey, false},
                                     {8, ColourMap::OneHue, false}};
    for (const auto& [bits, map, colours] : kPalettes) {
        SCOPED_TRACE(testing::Message() << bits << " " << int(map));
        const PlaneFile page{.bits = bits, .photometric = PHOTOMETRIC_PALETTE, .map = map};
        const std::filesystem::path path = folder / fmt::format("{}-{}.tif", bits, int(map));
        test::WritePlaneFile(path, {page, page});
        FrameFileReader reader;
        reader.Open(path);
        EXPECT_EQ(reader.InfoOf(1).interpretation, colours ? hxpcRGB : hxpcGray);
        // The depth is that of the index, also where the frame holds three colours for each one.
        EXPECT_EQ(reader.InfoOf(1).bitDepth, bits);
        const FrameShape shape{.width = page.width,
                               .height = page.height,
                               .samplesPerPixel = colours ? 3 : 1,
                               .bytesPerSample = bits / 8};
        EXPECT_EQ(reader.ShapeOf(1).Bytes(), shape.Bytes());
        Bytes pixels(shape.Bytes());
        reader.ReadFrame(1, shape, pixels);
        EXPECT_EQ(pixels, colours ? MappedColours(page, 1) : test::StoredSamples(page, 1));
        const HXU::tCHxRect<std::int32_t> area{3, 5, 20, 17};
        const std::size_t pixelBytes = std::size_t(shape.samplesPerPixel * shape.bytesPerSample);
        const std::size_t line = std::size_t(area.Width()) * pixelBytes;
        Bytes part(line * std::size_t(area.Height()));
        reader.ReadFrameArea(1, shape, area, part, line);
        const std::size_t frameRow = std::size_t(shape.width) * pixelBytes;
        // The first line of the area starts 5 rows and 3 pixels into the frame, and it is compared
        // with the whole frame read above.
        EXPECT_EQ(Bytes(part.begin(), part.begin() + std::ptrdiff_t(line)),
                  Bytes(pixels.begin() + std::ptrdiff_t(5 * frameRow + 3 * pixelBytes),
                        pixels.begin() + std::ptrdiff_t(5 * frameRow + 3 * pixelBytes + line)));
    }
}

TEST(FrameFileReaderTest, ReadsJpegsYCbCrAsTheRgbThatLibtiffGivesIt)
{
    const test::ScratchFolder folder;
    const std::filesystem::path path = folder / "ycbcr.tif";
    test::WriteSubsampledJpegFile(path);
    std::vector<std::uint32_t> rgba(40 * 24);
    {
        // The handle lives in a block of its own, so libtiff closes the file before the reader
        // opens it.
        const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(path.c_str(), "r"),
                                                               TIFFClose);
        // The orientation puts the top row first, as a frame has it; TIFFReadRGBAImage by itself
        // starts with the bottom row.
        ASSERT_TRUE(
            TIFFReadRGBAImageOriented(tiff.get(), 40, 24, rgba.data(), ORIENTATION_TOPLEFT, 0));
    }
    Bytes expected;
    // Each word packs four channels, and the alpha that libtiff fills in is left out.
    for (const std::uint32_t pixel : rgba)
        expected.insert(expected.end(),
                        {std::uint8_t(TIFFGetR(pixel)), std::uint8_t(TIFFGetG(pixel)),
                         std::uint8_t(TIFFGetB(pixel))});
    FrameFileReader reader;
    reader.Open(path);
    EXPECT_EQ(reader.InfoOf(0).interpretation, hxpcRGB);
    const FrameShape shape{.width = 40, .height = 24, .samplesPerPixel = 3};
    Bytes pixels(shape.Bytes());
    reader.ReadFrame(0, shape, pixels);
    EXPECT_EQ(pixels, expected);
}

TEST(FrameFileReaderTest, RaisesSignedSamplesByHalfTheirRange)
{
    const test::ScratchFolder folder;
    for (const int bits : {8, 16}) {
        const PlaneFile page{.bits = bits, .format = SAMPLEFORMAT_INT};
        const std::filesystem::path path = folder / fmt::format("signed{}.tif", bits);
        test::WritePlaneFile(path, {page});
        FrameFileReader reader;
        reader.Open(path);
        EXPECT_EQ(reader.SignedBitsOf(0), bits);
        // -2^(bits-1) becomes 0: the top bit of each sample turns over.
        Bytes expected = test::StoredSamples(page, 0);
        // The loop visits the high byte of each sample, which is byte 0 at 8 bits and byte 1 at
        // 16, where the low byte comes first. So -1, stored as 0xFFFF, becomes 0x7FFF, which is
        // 32767 = -1 + 32768.
        for (std::size_t at = std::size_t(bits / 8) - 1; at < expected.size(); at += bits / 8)
            expected[at] ^= 0x80;
        const FrameShape shape = ShapeOf(page);
        Bytes pixels(shape.Bytes());
        reader.ReadFrame(0, shape, pixels);
        EXPECT_EQ(pixels, expected) << bits;
        Bytes line(std::size_t(shape.width * shape.bytesPerSample));
        // Row 2 is read over its full width, which shows that an area is raised in the same way as
        // a whole frame.
        reader.ReadFrameArea(0, shape, {0, 2, shape.width - 1, 2}, line, line.size());
        EXPECT_EQ(line, Bytes(expected.begin() + std::ptrdiff_t(2 * line.size()),
                              expected.begin() + std::ptrdiff_t(3 * line.size())));
    }
}

TEST(FrameFileReaderTest, TellsASetFileOnlyTheDepthsThatItHas)
{
    const test::ScratchFolder folder;
    // 1-bit frames are read as bytes; 4 and 24 bits are no depth of a set file, which a reader
    // would refuse whole.
    const std::pair<int, int> depths[] = {{1, 8}, {8, 8}, {12, 12}, {16, 16}, {4, 0}, {24, 0}};
    // One reader opens the files in turn, so a refused page must not spoil the next Open.
    FrameFileReader reader;
    for (const auto& [bits, told] : depths) {
        const std::filesystem::path path = folder / fmt::format("{}.tif", bits);
        test::WritePlaneFile(path, {PlaneFile{.bits = bits}});
        reader.Open(path);
        // A told depth of 0 stands for a refusal.
        if (told == 0)
            EXPECT_ERROR(kSetOptionsNotSupported, reader.InfoOf(0)) << bits;
        else
            EXPECT_EQ(reader.InfoOf(0).bitDepth, told) << bits;
    }
}

TEST(FrameFileReaderTest, AStripThatDoesNotDecodeFailsTheRead)
{
    const test::ScratchFolder folder;
    const PlaneFile page{.bits = 16, .rowsPerStrip = 29, .compression = COMPRESSION_LZW};
    test::WritePlaneFile(folder / "lzw.tif", {page});
    // The strip follows the header; its codes become nonsense.
    Bytes bytes = ReadWholeFile(folder / "lzw.tif");
    // The 32 bytes after the 8-byte header are overwritten. The rest of the file stays as it was,
    // so Open still succeeds and the failure comes with the pixels.
    std::fill(bytes.begin() + 8, bytes.begin() + 40, 0xFF);
    File(folder / "lzw.tif", File::Mode::Create).Write(bytes);
    FrameFileReader reader;
    reader.Open(folder / "lzw.tif");
    Bytes pixels(ShapeOf(page).Bytes());
    // Bytes that cannot be decoded have an error of their own, apart from the one for a shape that
    // does not match.
    EXPECT_ERROR(kSetReadFailed, reader.ReadFrame(0, ShapeOf(page), pixels));
}

TEST(FrameFileReaderTest, FindsAFrameFileBesideTheSetOrInAnotherCase)
{
    const test::ScratchFolder folder;
    std::filesystem::create_directory(folder / "sets");
    test::WritePlaneFile(folder / "sets" / "Frames.TIF", {PlaneFile{}});
    // The empty last part ends the path with a separator, so it names the set's folder.
    const std::filesystem::path set = folder / "sets" / "";
    // The folder in the given path does not exist, so only the file name is left to go by. It is
    // found in the set's folder although its case differs, and the result carries the name as it
    // is on disk.
    EXPECT_EQ(ResolveFramePath(folder / "elsewhere" / "frames.tif", set), set / "Frames.TIF");
    EXPECT_EQ(ResolveFramePath(set / "Frames.TIF", set), set / "Frames.TIF");
    // Where nothing matches, the result is an empty path and not an error, and opening an empty
    // path is what then fails.
    EXPECT_EQ(ResolveFramePath(folder / "gone.tif", set), std::filesystem::path());
}

} // namespace
} // namespace hx::imagesets
