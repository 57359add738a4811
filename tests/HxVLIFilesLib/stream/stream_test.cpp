/*
 * Checks the stream that reads pyramidal TIFF files, both as a whole image with its metadata and
 * as storage that delivers regions of a level. A test writes a file or takes a sample, opens the
 * stream on it, and then either reads the image or asks the stream for its storage interface.
 * Storage has to be opened first, then queried, which widens the region to whole tiles and picks
 * the level, and read last with the values the query returned. Other tests patch tags of a written
 * file to reach damaged or unusual directories. Expected pixels come from the writer's formula.
 */
#include "HxVLIFilesLib/core/messages.h"
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_storage.h"
#include "interfaces/host/object_link.h"
#include "interfaces/host/pixel_type.h"
#include "platform/automation/date.h"
#include "platform/files/file.h"
#include "platform/text/encoding.h"
#include "tests/HxVLIFilesLib/support/pyramid_writer.h"
#include "tests/support/host.h"
#include "tests/support/mutations.h"
#include "tests/support/samples.h"

#include <gmock/gmock.h>
#include <tiffio.h>

#include <cstring>

namespace hx::vli {
namespace {

using testing::HasSubstr;
using StreamTest = hx::test::HostTest;

constexpr std::u16string_view kProgId = u"HxVLIFilesLib.HxStreamVLITIF";

// Creates the stream by its registered name, still without a file, for the tests that look at
// failures of opening.
api::Stream NewStream()
{
    return api::Stream::Create(kProgId);
}

// Opens through the wrapper and hands back just the stream. Tests that expect a failing HRESULT
// call the raw interface instead.
api::Stream OpenStream(const std::filesystem::path& path)
{
    const api::Stream stream = NewStream();
    stream.Open(Variant(path.u16string()));
    return stream;
}

/// A region of the first frame, as asked for and then as the storage widens it to the tiles of the
/// level that fits its scale.
struct Region {
    // The corners are inclusive pixels of the full frame, and the scales say how many of those go
    // into one delivered pixel. Width and height are results, 0 until the query fills them.
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
    double scaleX = 1;
    double scaleY = 1;
    LONG width = 0;
    LONG height = 0;

    /// Asks the storage of an image whose last pixel is (`lastX`, `lastY`) for the region.
    bool Query(const api::ImageStorage& storage, LONG lastX, LONG lastY)
    {
        // A local variable, because the call takes the count as something it may change, while
        // these tests ask for a single frame.
        LONG frames = 1;
        // Corners, scales and size are passed as members of this object, so the answer replaces
        // the question. A second query on the same region would start from the widened values.
        return storage.QueryRegion(0, frames, left, top, right, bottom, 1, 0, 0, lastX, lastY,
                                   scaleX, scaleY, width, height);
    }

    /// Reads the region's RGB samples into `pixels`, sized for them.
    void Read(const api::ImageStorage& storage, std::vector<std::uint8_t>& pixels) const
    {
        // Three bytes for each pixel of the widened size. The query has to come first: with the
        // initial width and height of 0 the buffer would be empty.
        pixels.resize(std::size_t(3 * width * height));
        storage.ReadRegion(pixels.data(), 0, 1, left, top, right, bottom, scaleX, scaleY);
    }
};

/// Each RGB sample of a region of `width` x `height` read from the top left of the level is the
/// one that the pyramid was written with.
void ExpectSamplesOfLevel(const std::vector<std::uint8_t>& pixels, LONG width, LONG height,
                          const test::PyramidSpec& spec, std::size_t level)
{
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            for (std::uint16_t s = 0; s < 3; ++s) {
                // The pixels are interleaved without padding: in a region 192 wide, the green
                // sample of (5, 2) is at 3 * (2 * 192 + 5) + 1 = 1168.
                ASSERT_EQ(pixels[3 * (y * width + x) + s], test::SampleAt(spec, level, x, y, s))
                    << x << ", " << y;
            }
        }
    }
}

TEST_F(StreamTest, OpensAnAperioSlideIntoAnImageWithItsFacts)
{
    SKIP_WITHOUT_SAMPLES();
    const std::filesystem::path path = hx::test::Sample("slide/small-region.svs");
    const api::Stream stream = OpenStream(path);
    // The size of the stream is that of the full-resolution frame, the same that the image reports
    // further down.
    EXPECT_EQ(stream.Width(), 2220);
    EXPECT_EQ(stream.Height(), 2967);
    // RGB counts as one channel here: the image read from the same stream has the pixel type RGB8.
    EXPECT_EQ(stream.Channels(), 1);
    EXPECT_TRUE(stream.IsOpen());
    // This value marks a file that can be read as a pyramid. The sequence and the Deflate files in
    // the tests below give no flags instead.
    EXPECT_EQ(stream.Flags(), hxsfFlagReserved);
    EXPECT_EQ(stream.FileName(), u"small-region.svs");
    EXPECT_EQ(stream.FullPathName(), path.u16string());

    const api::Image image = stream.Read(0);
    EXPECT_EQ(image.Width(), 2220);
    EXPECT_EQ(image.Height(), 2967);
    EXPECT_EQ(image.PixelType().TypeCode(), hxptRGB8);
    EXPECT_THAT(ToUtf8(image.Description()), HasSubstr("Aperio Image Library"));
    EXPECT_EQ(image.Date(-3), *DateFromCalendar({2009, 12, 29, 9, 59, 15}));
    // The magnification is a number here and not text, so it is converted to double before the
    // comparison.
    EXPECT_EQ(image.Attributes().Value(u"Magnification").As<double>(), 20);
    const api::SpatialCalib calibration = image.SpatialCalibration();
    // Stops the test if there is no calibration, since the checks after it call methods on the
    // object.
    ASSERT_TRUE(calibration);
    EXPECT_DOUBLE_EQ(calibration.ScaleX(), 0.499);
    EXPECT_EQ(calibration.Unit(), hxluMicrometer);
    // The calibration takes its name from the file, without the folder.
    EXPECT_EQ(calibration.Name(), u"small-region.svs");
}

TEST_F(StreamTest, DeliversTileAlignedRegionsOfTheLevelThatFitsTheScale)
{
    const hx::test::ScratchFolder folder;
    const test::PyramidSpec spec{.compression = COMPRESSION_LZW};
    test::WritePyramid(folder / "pyramid.tif", spec);
    const api::Stream stream = OpenStream(folder / "pyramid.tif");
    // The same object serves as stream and as storage, so the storage needs no path of its own.
    const auto storage = stream.As<api::ImageStorage>();
    EXPECT_EQ(storage.GetCapabilities(), 0x67);
    ASSERT_TRUE(storage.Open());

    // Asked at 3, the level reduced by 2 is the coarsest that is still fine enough.
    Region region{.left = 100, .top = 100, .right = 299, .bottom = 299, .scaleX = 3, .scaleY = 3};
    // The last two arguments are the last pixel of the 600 by 400 frame, 599 and 399, and not its
    // size.
    ASSERT_TRUE(region.Query(storage, 599, 399));
    // The query answers with the scale of the level it chose, 2 instead of the 3 that was asked
    // for. The caller has to do the rest of the scaling itself.
    EXPECT_EQ(region.scaleX, 2);
    // Level pixels 50 to 149 widen to the tiles 0 to 191.
    EXPECT_EQ(region.width, 192);
    // With tiles of 64, row 149 lies in the third tile, which ends at row 191. The level has 200
    // rows, so its edge does not cut the area.
    EXPECT_EQ(region.height, 192);

    std::vector<std::uint8_t> pixels;
    region.Read(storage, pixels);
    // The widened area begins at tile 0, so the first delivered pixel is the top left one of level
    // 1, as the helper requires.
    ExpectSamplesOfLevel(pixels, region.width, region.height, spec, 1);
}

/// A pyramid whose reduced level claims tiles wider than any level: only its tag knows them.
void WriteLevelOfATileTooWide(const std::filesystem::path& path)
{
    // The deleter closes the file when the function ends, so it is complete before a stream opens
    // it.
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(path.c_str(), "w"), TIFFClose);
    const auto directory = [&](std::uint32_t width, std::uint32_t height, std::uint32_t tileWidth,
                               std::uint32_t subfileType) {
        TIFF* t = tiff.get();
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, subfileType);
        test::DescribeRgb8(t, width, height);
        TIFFSetField(t, TIFFTAG_TILEWIDTH, tileWidth);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
        // A tile of 16 by 16 takes 3 * 16 * 16 = 768 bytes. The wide one is capped at 1024, so the
        // huge width exists as a claim in the tag and is never allocated here.
        std::vector<std::uint8_t> tile(std::min<std::size_t>(3 * 16 * tileWidth, 1024), 7);
        // Raw writing skips libtiff's encoder, which would want data for the whole claimed tile.
        // The full frame has 8 * 2 = 16 tiles, the reduced level a single one.
        for (std::uint32_t i = 0; i < TIFFNumberOfTiles(t); ++i)
            TIFFWriteRawTile(t, i, tile.data(), tmsize_t(tile.size()));
        // Finishes this directory and starts an empty one, which is why each call sets its tags
        // from scratch.
        TIFFWriteDirectory(t);
    };
    directory(128, 32, 16, 0);
    // Half of 128 by 32 both ways, marked as a reduced image, so it counts as a level of the first
    // directory.
    directory(64, 16, 0x7FFFFFF0, FILETYPE_REDUCEDIMAGE);
}

TEST_F(StreamTest, AlignsRegionsToTilesWiderThanTheirLevelAndRefusesToReadThem)
{
    const hx::test::ScratchFolder folder;
    WriteLevelOfATileTooWide(folder / "pyramid.tif");
    const auto storage = OpenStream(folder / "pyramid.tif").As<api::ImageStorage>();
    ASSERT_TRUE(storage.Open());

    Region region{.left = 40, .top = 4, .right = 119, .bottom = 13, .scaleX = 2, .scaleY = 2};
    // Asking for the region has to work even though reading it will not: no tile is decoded yet.
    ASSERT_TRUE(region.Query(storage, 127, 31));
    // The one tile across ends far beyond the level, whose edge ends the area.
    EXPECT_EQ(region.scaleX, 2);
    EXPECT_EQ(region.width, 64);
    // The level is as high as its one row of tiles, so the rows 2 to 6 that were asked for widen
    // to all 16.
    EXPECT_EQ(region.height, 16);
    std::vector<std::uint8_t> pixels;
    // The failure surfaces as an error with its own code, before a buffer of the claimed tile size
    // is needed by the test.
    EXPECT_ERROR(OwnCode(kReadingFailed), region.Read(storage, pixels));
}

TEST_F(StreamTest, ReadsTheTilesOfADirectoryThatRepeatsItsTileSizeAsLibtiffDecodesThem)
{
    const hx::test::ScratchFolder folder;
    const test::PyramidSpec spec{.widths = {128, 64}, .heights = {96, 48}};
    test::WritePyramid(folder / "pyramid.tif", spec);
    // libtiff takes the first of two entries, and decodes tiles of 64 by 64 into the room made for
    // each: tiles of 16 by 16 would have been overrun.
    for (const std::uint16_t tag : {TIFFTAG_TILEWIDTH, TIFFTAG_TILELENGTH})
        test::RepeatTag(folder / "pyramid.tif", 0, tag, 16);
    // The stream is opened after both tags have been repeated, so it sees the patched first
    // directory.
    const auto storage = OpenStream(folder / "pyramid.tif").As<api::ImageStorage>();
    ASSERT_TRUE(storage.Open());

    // Left and top stay 0 and the scales stay 1, which asks for the whole full-resolution level.
    Region region{.right = 127, .bottom = 95};
    ASSERT_TRUE(region.Query(storage, 127, 95));
    ASSERT_EQ(region.width, 128);
    // Two rows of 64-pixel tiles would reach 128, but the level ends at 96 and so does the region.
    ASSERT_EQ(region.height, 96);
    std::vector<std::uint8_t> pixels;
    region.Read(storage, pixels);
    ExpectSamplesOfLevel(pixels, region.width, region.height, spec, 0);
}

TEST_F(StreamTest, TellsWhatItCannotOpenOrRead)
{
    const hx::test::ScratchFolder folder;
    File(folder / "text.tif", File::Mode::Create).WriteAt(0, hx::test::BytesOf("no TIFF file"));
    test::WritePyramid(folder / "pages.tif", {.widths = {64, 64}, .heights = {32, 32}});
    const api::Stream stream = NewStream();
    IHxStream* raw = stream.Raw();
    // The mode is refused as not implemented, and not because the file is missing.
    EXPECT_EQ(raw->Open(Variant(u"any.tif"), hxfmFileMode(2)), E_NOTIMPL);
    // A number is no path, so the argument itself is refused.
    EXPECT_EQ(raw->Open(Variant(12), hxSTREAM_READ), E_INVALIDARG);
    EXPECT_EQ(raw->Open(Variant((folder / "text.tif").u16string()), hxSTREAM_READ),
              OwnCode(kSourceInvalid));
    IHxImage* image = nullptr;
    // After the failed attempts the stream still counts as not open, and reading says so with a
    // code of its own.
    EXPECT_EQ(raw->Read(0, &image), E_ACCESSDENIED);

    // Pages of one size are a sequence, which has no size as a pyramid.
    EXPECT_EQ(raw->Open(Variant((folder / "pages.tif").u16string()), hxSTREAM_READ), S_OK);
    // Opening succeeds for a sequence, so a caller has to look for -1 or the missing flag before
    // it uses the size.
    EXPECT_EQ(stream.Width(), -1);
    EXPECT_EQ(stream.Flags(), hxsfNoFlags);
    EXPECT_EQ(raw->Read(0, &image), OwnCode(kOptionsUnsupported));
    EXPECT_EQ(image, nullptr);

    BSTR unused = nullptr;
    // The method is refused before its null pointer matters: the result is E_NOTIMPL and not
    // E_POINTER.
    EXPECT_EQ(raw->get_Source(nullptr), E_NOTIMPL);
    EXPECT_EQ(raw->put_Width(5), E_NOTIMPL);
    EXPECT_EQ(raw->GetCompressionName(3, nullptr), HXU::ReportedCode(E_INVALIDARG));
    // The string returned belongs to the caller, which is why it is freed below.
    EXPECT_EQ(raw->GetCompressionName(hxscJPEG2000, &unused), S_OK);
    EXPECT_EQ(View(unused), u"JPEG 2000");
    SysFreeString(unused);
    // A code without a name is answered with a text and not with a failure.
    EXPECT_EQ(stream.GetCompressionName(42), u"Unknown");
}

TEST_F(StreamTest, RefusesToReadAFileOfDeflateTiles)
{
    SKIP_WITHOUT_SAMPLES();
    // A pyramid or not, Deflate is not read, so no file of it is called one with levels.
    for (const char* name : {"slide/pyramid.tif", "slide/generic-pyramid.tiff"}) {
        // Opening has to succeed for these files: the refusal comes with reading.
        const api::Stream stream = OpenStream(hx::test::Sample(name));
        EXPECT_EQ(stream.Flags(), hxsfNoFlags) << name;
        IHxImage* image = nullptr;
        EXPECT_EQ(stream.Raw()->Read(0, &image), OwnCode(kOptionsUnsupported)) << name;
        EXPECT_EQ(image, nullptr) << name;
    }
}

TEST_F(StreamTest, GivesTheImageTheTextsAndDateOfTheFirstDirectory)
{
    const hx::test::ScratchFolder folder;
    test::WritePyramid(folder / "pyramid.tif", {.description = "A slide"});
    {
        // The inner scope closes the file before the stream opens it, so the rewritten directory
        // is on disk by then.
        std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(
            TIFFOpen((folder / "pyramid.tif").c_str(), "r+"), TIFFClose);
        TIFFSetField(tiff.get(), TIFFTAG_DOCUMENTNAME, "Liver");
        TIFFSetField(tiff.get(), TIFFTAG_ARTIST, "A. Scanner");
        TIFFSetField(tiff.get(), TIFFTAG_COPYRIGHT, "Free");
        TIFFSetField(tiff.get(), TIFFTAG_SOFTWARE, "Acquirer 2");
        TIFFSetField(tiff.get(), TIFFTAG_DATETIME, "2012:03:04 05:06:07");
        // Puts the changed directory in place of the old one. Plain closing is not relied on to
        // keep it as the first.
        TIFFRewriteDirectory(tiff.get());
    }
    const api::Image image = OpenStream(folder / "pyramid.tif").Read(0);
    EXPECT_EQ(image.Description(), u"A slide");
    EXPECT_EQ(image.Title(), u"Liver");
    EXPECT_EQ(image.Artist(), u"A. Scanner");
    EXPECT_EQ(image.As<api::HasObject>().LookupValue(11691).As<std::u16string>(), u"Free");
    EXPECT_EQ(image.Attributes().Value(u"Software").As<std::u16string>(), u"Acquirer 2");
    const DATE taken = *DateFromCalendar({2012, 3, 4, 5, 6, 7});
    EXPECT_EQ(image.Date(-3), taken);
    // Both time indices give the moment of capture from the file, not the time of opening.
    EXPECT_EQ(image.Date(0), taken);
    // A description of fewer than ten characters says nothing of magnification.
    EXPECT_FALSE(image.Attributes().HasValue(u"Magnification"));
}

TEST_F(StreamTest, GivesResolutionAsDotsPerInchAndHighResolutionAsACalibration)
{
    const hx::test::ScratchFolder folder;
    struct ResolutionCase {
        float resolution;
        std::uint16_t unit;
        LONG dotsPerInch;
        // 0 marks a resolution too low for a calibration. Otherwise it is 25400 divided by dots
        // per inch, or 10000 divided by dots per centimetre: 25400 / 40000 = 0.635 and 10000 /
        // 20000 = 0.5.
        double micrometresPerPixel;
    };
    const ResolutionCase cases[] = {
        {300, RESUNIT_INCH, 300, 0},
        {40000, RESUNIT_INCH, 40000, 0.635},
        {20000, RESUNIT_CENTIMETER, 50800, 0.5},
        // Beyond what a LONG holds.
        {4e9F, RESUNIT_INCH, INT32_MAX, 25400 / 4e9},
        {1e9F, RESUNIT_CENTIMETER, INT32_MAX, 1e-5},
    };
    for (const ResolutionCase& test : cases) {
        // Written anew for each case, so no tag of the case before remains. The loop variable has
        // the name of the namespace, but a name before the double colon is never looked up as a
        // variable.
        test::WritePyramid(folder / "pyramid.tif", {});
        {
            std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(
                TIFFOpen((folder / "pyramid.tif").c_str(), "r+"), TIFFClose);
            TIFFSetField(tiff.get(), TIFFTAG_XRESOLUTION, test.resolution);
            TIFFSetField(tiff.get(), TIFFTAG_YRESOLUTION, test.resolution);
            TIFFSetField(tiff.get(), TIFFTAG_RESOLUTIONUNIT, test.unit);
            TIFFRewriteDirectory(tiff.get());
        }
        const api::Image image = OpenStream(folder / "pyramid.tif").Read(0);
        // Centimetres are converted: 20000 * 2.54 = 50800. For 1e9 the product is 2.54e9, above
        // 2147483647, so the value stops at the largest LONG instead of wrapping round.
        EXPECT_EQ(image.DotsPerInchX(), test.dotsPerInch) << test.resolution;
        const api::SpatialCalib calibration = image.SpatialCalibration();
        if (test.micrometresPerPixel == 0) {
            // Passes without a calibration as well as with one in another unit, since just the
            // micrometre scale is ruled out.
            EXPECT_FALSE(calibration && calibration.Unit() == hxluMicrometer) << test.resolution;
            continue;
        }
        ASSERT_TRUE(calibration);
        // The tolerance allows for the resolution being stored as a float, and is still far below
        // the smallest expected scale, 6.35e-6.
        EXPECT_NEAR(calibration.ScaleX(), test.micrometresPerPixel, 1e-9) << test.resolution;
        EXPECT_EQ(calibration.Unit(), hxluMicrometer);
    }
}

} // namespace
} // namespace hx::vli
