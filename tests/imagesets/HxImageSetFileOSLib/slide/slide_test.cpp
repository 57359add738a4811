/*
 * Checks how slides are described, recognised and read, below the plugin that presents them. The
 * description tests feed made-up facts to DescribeSlide and need no file. The tests of OpenedSlide
 * write TIFF slides, read regions back and compare them with the writer's samples or with what
 * OpenSlide says itself. The signature tests hold a quick check of a file against OpenSlide: it
 * may let through what OpenSlide refuses, but must not refuse what OpenSlide would serve.
 */
#include "imagesets/HxImageSetFileOSLib/slide/opened_slide.h"
#include "imagesets/HxImageSetFileOSLib/slide/slide_signature.h"
#include "imagesets/common/messages.h"
#include "platform/files/file.h"
#include "tests/HxVLIFilesLib/support/pyramid_writer.h"
#include "tests/support/errors.h"
#include "tests/support/folders.h"
#include "tests/support/mutations.h"
#include "tests/support/samples.h"

#include <gmock/gmock.h>
#include <openslide.h>
#include <tiffio.h>

#include <functional>
#include <limits>
#include <map>

namespace hx::slides {
namespace {

using testing::ElementsAre;
using testing::Optional;

// What a pretended slide answers when it is asked for its facts. A test names just the fields that
// matter to it; the rest describe a slide of 10000 x 8000 with two levels, and expected numbers
// such as 8000 come from here.
struct Answers {
    std::int64_t width = 10000;
    std::int64_t height = 8000;
    // One downsample for a level, the full resolution first. They need not ascend: a test uses 1,
    // 4, 3.
    std::vector<double> downsamples{1, 4};
    std::map<std::string, std::string> properties;
    // Left empty, the sides of a level have to be worked out from its downsample; filled, they say
    // where OpenSlide ends the level.
    std::vector<std::pair<std::int64_t, std::int64_t>> levelSizes;
};

// The facts hold a lookup that refers to `answers`, which is sound because the description is
// finished before this function returns.
SlideSetRecord Describe(const Answers& answers)
{
    const SlideFacts facts{answers.width, answers.height, answers.downsamples, answers.levelSizes,
                           [&](const char* name) -> std::optional<std::string> {
                               const auto found = answers.properties.find(name);
                               // A property that the slide lacks is reported as no value, which
                               // differs from a property with a useless value such as "0" or "-1".
                               if (found == answers.properties.end())
                                   return std::nullopt;
                               return found->second;
                           }};
    return DescribeSlide("/slides/case.mrxs", "case", facts);
}

// The scales are compared exactly, without tolerance. Tests therefore write them as the division
// itself, such as 1001.0 / 250, and not as a rounded decimal.
auto Level(std::int32_t width, std::int32_t height, double scaleX, double scaleY)
{
    return AllOf(testing::Field(&SlideLevelRecord::width, width),
                 testing::Field(&SlideLevelRecord::height, height),
                 testing::Field(&SlideLevelRecord::scaleX, scaleX),
                 testing::Field(&SlideLevelRecord::scaleY, scaleY));
}

TEST(SlideDescriptionTest, TakesTheBoundsOrElseLevelZero)
{
    // Without bounds the whole level counts, and the edges are inclusive: a width of 1001 ends at
    // 1000. The second level rounds to the nearest, 250.25 and 249.75 both to 250, and its scales
    // are then taken from the rounded sides, 4.004 across instead of 4.
    const SlideSetRecord whole = Describe({.width = 1001, .height = 999, .downsamples = {1, 4}});
    EXPECT_EQ(whole.boundsLeft, 0);
    EXPECT_EQ(whole.boundsRight, 1000);
    EXPECT_EQ(whole.boundsBottom, 998);
    EXPECT_THAT(whole.levels,
                ElementsAre(Level(1001, 999, 1, 1), Level(250, 250, 1001.0 / 250, 999.0 / 250)));
    EXPECT_EQ(whole.levelCount, 2);
    EXPECT_EQ(whole.pixelSizeX, 1);

    // Each property is judged by itself. The height of 0 is unusable and gives way to the 8000 of
    // level zero, while the width of 5000 stands and ends at 1000 + 5000 - 1 = 5999. Likewise the
    // pixel size across is taken and the negative one down becomes 1. The third level is 5000 / 3
    // = 1666.7, rounded to 1667.
    const SlideSetRecord bounded = Describe({.downsamples = {1, 4, 3},
                                             .properties = {{"openslide.bounds-x", "1000"},
                                                            {"openslide.bounds-y", "500"},
                                                            {"openslide.bounds-width", "5000"},
                                                            {"openslide.bounds-height", "0"},
                                                            {"openslide.mpp-x", "0.25"},
                                                            {"openslide.mpp-y", "-1"}}});
    EXPECT_EQ(bounded.boundsLeft, 1000);
    EXPECT_EQ(bounded.boundsRight, 5999);
    EXPECT_EQ(bounded.boundsTop, 500);
    EXPECT_EQ(bounded.boundsHeight, 8000);
    EXPECT_THAT(bounded.levels, ElementsAre(Level(5000, 8000, 1, 1), Level(1250, 2000, 4, 4),
                                            Level(1667, 2667, 5000.0 / 1667, 8000.0 / 2667)));
    EXPECT_EQ(bounded.pixelSizeX, 0.25);
    EXPECT_EQ(bounded.pixelSizeY, 1);
}

TEST(SlideDescriptionTest, EndsALevelWhereOpenSlidesEnds)
{
    // Halved exactly, with the odd sides rounded down: 500.5 to the nearest would be one more.
    const SlideSetRecord halved = Describe({.width = 1001,
                                            .height = 701,
                                            .downsamples = {1, 2},
                                            .levelSizes = {{1001, 701}, {500, 350}}});
    EXPECT_THAT(halved.levels,
                ElementsAre(Level(1001, 701, 1, 1), Level(500, 350, 1001.0 / 500, 701.0 / 350)));
    // Bounds that begin within the level end where it ends, less what lies before them.
    const SlideSetRecord bounded = Describe({.width = 1275,
                                             .height = 796,
                                             .downsamples = {1, 2},
                                             .properties = {{"openslide.bounds-x", "255"},
                                                            {"openslide.bounds-y", "199"},
                                                            {"openslide.bounds-width", "1020"},
                                                            {"openslide.bounds-height", "597"}},
                                             .levelSizes = {{1275, 796}, {637, 398}}});
    // The bounds end exactly at the slide's corner, 255 + 1020 = 1275 and 199 + 597 = 796. In the
    // second level 255 / 2 = 127.5 columns and 99.5 rows lie before them, which leaves 509.5 of
    // 637 and 298.5 of 398; the expected sides are 510 and 299.
    EXPECT_THAT(bounded.levels[1], Level(510, 299, 1020.0 / 510, 597.0 / 299));
    // Bounds that run past OpenSlide's levels, as the camera positions of a MIRAX slide may, keep
    // the full resolution at their size and the levels at the bounds over their downsample.
    const SlideSetRecord beyond = Describe({.width = 1170,
                                            .height = 700,
                                            .downsamples = {1, 2},
                                            .properties = {{"openslide.bounds-x", "1"},
                                                           {"openslide.bounds-y", "2"},
                                                           {"openslide.bounds-width", "1174"},
                                                           {"openslide.bounds-height", "703"}},
                                            .levelSizes = {{1170, 700}, {585, 350}}});
    // The bounds end at 1 + 1174 = 1175 and 2 + 703 = 705, past 1170 x 700. The second level is
    // 1174 / 2 = 587 by 703 / 2 = 351.5, rounded to 352, although OpenSlide's own level has 585 x
    // 350.
    EXPECT_THAT(beyond.levels,
                ElementsAre(Level(1174, 703, 1, 1), Level(587, 352, 1174.0 / 587, 703.0 / 352)));
}

TEST(SlideDescriptionTest, RefusesBoundsThatEndBeyond32Bits)
{
    // The first case ends at 2147483000 + 5000 - 1 = 2147487999, above the largest 32-bit number,
    // 2147483647. The second gives no height, so the 8000 of level zero is added and takes it over
    // the limit as well.
    const std::map<std::string, std::string> cases[] = {
        {{"openslide.bounds-x", "2147483000"}, {"openslide.bounds-width", "5000"}},
        {{"openslide.bounds-y", "2147482000"}},
    };
    for (const auto& properties : cases)
        EXPECT_ERROR(imagesets::kCorruptSetData, Describe({.properties = properties}));
    // 2147473648 + 10000 - 1 is 2147483647 exactly, the last edge that is still accepted.
    const SlideSetRecord last = Describe({.properties = {{"openslide.bounds-x", "2147473648"}}});
    EXPECT_EQ(last.boundsRight, INT32_MAX);
}

TEST(SlideDescriptionTest, TheLevelsEndBeforeOneOfNoDownsample)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // A downsample below 1 would enlarge the slide and counts as none, like those that are not
    // finite or not positive. The good 16 behind it is dropped as well: the list is cut at the
    // first bad level, so level numbers stay those of OpenSlide.
    for (const double downsample : {kNaN, kInfinity, 0.0, 0.5, -2.0})
        EXPECT_THAT(Describe({.downsamples = {1, downsample, 16}}).levels,
                    ElementsAre(Level(10000, 8000, 1, 1)))
            << downsample;
    // Cutting at the first level leaves nothing to show, so this is an error and not an empty
    // list.
    EXPECT_ERROR(imagesets::kCorruptSetData, Describe({.downsamples = {kNaN, 4}}));
}

TEST(SlideDescriptionTest, TitlesAreTheNameWithoutItsLastExtension)
{
    EXPECT_THAT(SlideTitle("/slides/case.12.mrxs"), Optional(std::string("case.12")));
    EXPECT_THAT(SlideTitle("case.mrxs"), Optional(std::string("case")));
    // The dot is looked for in the whole path. One in a folder's name yields an empty title, while
    // a path with no dot yields no title at all; callers must tell the two apart.
    EXPECT_THAT(SlideTitle("/slides.d/case"), Optional(std::string()));
    EXPECT_EQ(SlideTitle("/slides/case"), std::nullopt);
}

TEST(SlideDescriptionTest, ServesFiveVendorsByTheirExactNames)
{
    for (const char* vendor : {"mirax", "philips", "sakura", "trestle", "ventana"})
        EXPECT_TRUE(IsServedVendor(vendor)) << vendor;
    // The last name differs from a served one in its capital letter alone, so the comparison has
    // to respect case.
    for (const char* vendor : {"aperio", "hamamatsu", "leica", "generic-tiff", "Trestle"})
        EXPECT_FALSE(IsServedVendor(vendor)) << vendor;
}

/// A Trestle slide of two levels whose samples follow from their places.
const vli::test::PyramidSpec kTrestle{.widths = {768, 384},
                                      .heights = {512, 256},
                                      .tile = 256,
                                      .description = "Background Color=FF0000;White Balance=1",
                                      .software = "MedScan"};

// Gives a test a fresh slide at `path`. Tests that need another kind of slide write it to the same
// path before they open it.
class OpenedSlideTest : public testing::Test {
protected:
    OpenedSlideTest() { vli::test::WritePyramid(path, kTrestle); }

    std::vector<std::uint8_t> Read(OpenedSlide& slide, std::size_t level, std::int32_t left,
                                   std::int32_t top, std::int32_t right, std::int32_t bottom)
    {
        // Both edges belong to the region, hence the added ones: 250 to 269 are 20 columns.
        // ReadRegion fills the caller's buffer with three bytes a pixel and is not told its size,
        // so the buffer has to match the region.
        std::vector<std::uint8_t> pixels(3 * std::size_t(right - left + 1) * (bottom - top + 1));
        slide.ReadRegion(level, left, top, right, bottom, pixels.data());
        return pixels;
    }

    const hx::test::ScratchFolder folder;
    const std::filesystem::path path = folder / "slide.tif";
};

TEST_F(OpenedSlideTest, ReadsRegionsOfEachLevelAndFillsTheOutsideWithTheBackground)
{
    const std::shared_ptr<OpenedSlide> slide = OpenedSlide::Open(path.string());
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->Set().title, "slide");
    EXPECT_EQ(slide->Set().levelCount, 2);
    for (const std::size_t level : {0u, 1u}) {
        // Columns 250 to 269 cross the tile edge at 256 in both levels, so the region is put
        // together from two tiles.
        const std::vector<std::uint8_t> pixels = Read(*slide, level, 250, 10, 269, 29);
        for (std::uint32_t y = 0; y < 20; ++y) {
            for (std::uint32_t x = 0; x < 20; ++x) {
                for (std::uint16_t s = 0; s < 3; ++s) {
                    ASSERT_EQ(pixels[3 * (20 * y + x) + s],
                              vli::test::SampleAt(kTrestle, level, 250 + x, 10 + y, s))
                        << level << ": " << x << ", " << y;
                }
            }
        }
    }
    // Past the right edge OpenSlide has nothing, which is the slide's background colour.
    EXPECT_THAT(Read(*slide, 1, 384, 0, 384, 0), ElementsAre(0xFF, 0, 0));
    // The buffer for conversion is kept between reads. A read of 4 x 4 pixels after one of 20 x 20
    // fits into it, so its capacity must neither grow nor shrink.
    const std::size_t capacity = slide->ConversionCapacity();
    Read(*slide, 0, 0, 0, 3, 3);
    EXPECT_EQ(slide->ConversionCapacity(), capacity);
}

/// A Ventana slide: a label that carries the scanner's XMP packet, then levels that OpenSlide
/// reduces by their magnifications, 40 over 20 exactly, whatever their sides were rounded to.
void WriteVentanaSlide(const std::filesystem::path& path)
{
    // The 8 in the mode makes libtiff write a BigTIFF file.
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(path.c_str(), "w8"), TIFFClose);
    const std::string xmp = R"(<iScan Magnification="40" ScanRes="0.25"/>)";
    // The order is that of the directories in the file. The magnifications give downsamples of 40
    // / 20 = 2 and 40 / 10 = 4, while the sides alone would give 1001 / 500 = 2.002.
    const struct {
        std::uint32_t width, height;
        const char* description;
    } kDirectories[] = {{30, 10, "Label Image"},
                        {1001, 701, "level=0 mag=40 quality=90"},
                        {500, 350, "level=1 mag=20 quality=90"},
                        {250, 175, "level=2 mag=10 quality=90"}};
    for (const auto& directory : kDirectories) {
        TIFF* t = tiff.get();
        vli::test::DescribeRgb8(t, directory.width, directory.height);
        TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, directory.description);
        // The label is told by its width of 30, which no level has. It is written as a single
        // strip of 3 x 30 x 10 = 900 bytes; the levels are tiled.
        const bool label = directory.width == 30;
        if (label) {
            // This function takes its values as variable arguments, so the length must be cast to
            // the 32 bits that libtiff reads for this tag.
            TIFFSetField(t, TIFFTAG_XMLPACKET, std::uint32_t(xmp.size()), xmp.data());
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, directory.height);
        } else {
            TIFFSetField(t, TIFFTAG_TILEWIDTH, 64);
            TIFFSetField(t, TIFFTAG_TILELENGTH, 64);
        }
        // Counted after the tile sizes are set, because libtiff derives the number of tiles from
        // them.
        const std::uint32_t blocks = label ? 1 : TIFFNumberOfTiles(t);
        const std::vector<std::uint8_t> block(label ? 3 * 30 * 10 : 3 * 64 * 64, 0x80);
        for (std::uint32_t i = 0; i < blocks; ++i) {
            if (label)
                TIFFWriteEncodedStrip(t, i, const_cast<std::uint8_t*>(block.data()),
                                      tmsize_t(block.size()));
            else
                TIFFWriteEncodedTile(t, i, const_cast<std::uint8_t*>(block.data()),
                                     tmsize_t(block.size()));
        }
        TIFFWriteDirectory(t);
    }
}

TEST_F(OpenedSlideTest, HasTheLevelsOfOpenSlideWhateverTheirRatios)
{
    const std::function<void()> kWriters[] = {
        // Levels whose sides were divided by other ratios across and down, as scanners round
        // them, of a downsample between the two.
        [&] {
            // The last level has the ratios 4001 / 664 = 6.0256 and 3001 / 498 = 6.0261, so one
            // common downsample matches neither side exactly and a wrong rounding would show as a
            // side off by one.
            vli::test::WritePyramid(path, {.widths = {4001, 2000, 664},
                                           .heights = {3001, 1500, 498},
                                           .tile = 256,
                                           .description = "Objective Power=20",
                                           .software = "MedScan"});
        },
        // Levels of whole downsamples whose odd sides were rounded down.
        [&] { WriteVentanaSlide(path); },
    };
    for (const auto& write : kWriters) {
        write();
        const std::shared_ptr<OpenedSlide> slide = OpenedSlide::Open(path.string());
        ASSERT_TRUE(slide);
        // A second handle, opened without OpenedSlide, supplies the expected sizes, so the test
        // does not compare the class with itself.
        openslide_t* const independent = openslide_open(path.c_str());
        ASSERT_NE(independent, nullptr);
        // Must come before the loop, which indexes three levels without a check of its own.
        ASSERT_EQ(slide->Set().levels.size(), 3u);
        for (std::int32_t level = 0; level < 3; ++level) {
            std::int64_t width = 0, height = 0;
            openslide_get_level_dimensions(independent, level, &width, &height);
            EXPECT_EQ(slide->Set().levels[std::size_t(level)].width, width) << level;
            EXPECT_EQ(slide->Set().levels[std::size_t(level)].height, height) << level;
        }
        openslide_close(independent);
    }
}

TEST_F(OpenedSlideTest, OpensItsSlideAgainAfterItWasClosed)
{
    const std::shared_ptr<OpenedSlide> slide = OpenedSlide::Open(path.string());
    ASSERT_TRUE(slide);
    // The object outlives its handle: after this it still knows its file, and the next read has to
    // open it again without help from the caller.
    slide->Close();
    EXPECT_THAT(Read(*slide, 0, 1, 1, 1, 1),
                ElementsAre(vli::test::SampleAt(kTrestle, 0, 1, 1, 0),
                            vli::test::SampleAt(kTrestle, 0, 1, 1, 1),
                            vli::test::SampleAt(kTrestle, 0, 1, 1, 2)));
    EXPECT_TRUE(slide->IsOpen());
}

TEST_F(OpenedSlideTest, FailsAReadThatOpenSlideCannotDoAndClosesTheSlide)
{
    // A compressed tile is needed here: zeros in place of a JPEG stream cannot be decoded, whereas
    // in an uncompressed tile they would be read as black pixels.
    vli::test::PyramidSpec spec = kTrestle;
    spec.compression = COMPRESSION_JPEG;
    vli::test::WritePyramid(path, spec);
    const std::shared_ptr<OpenedSlide> slide = OpenedSlide::Open(path.string());
    ASSERT_TRUE(slide);
    {
        // The first tile is no JPEG stream any more.
        std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
        // The place and length of the tile come from the file's own directory, so the zeros cover
        // exactly that tile and leave the directories whole. The damage is done after the slide
        // was opened, which leaves the failure to the read.
        const std::uint64_t offset = TIFFGetStrileOffset(tiff.get(), 0);
        const std::uint64_t size = TIFFGetStrileByteCount(tiff.get(), 0);
        File(path, File::Mode::Update).WriteAt(offset, Bytes(size, 0));
    }
    EXPECT_ERROR(E_FAIL, Read(*slide, 0, 0, 0, 9, 9));
    // An error in OpenSlide sticks to its handle and makes later calls on it fail as well. Closing
    // the slide lets the next read start with a new handle.
    EXPECT_FALSE(slide->IsOpen());
}

TEST_F(OpenedSlideTest, RefusesASlideWhoseTilesItsFileCannotHold)
{
    // Here LZW and tiles of 128 are used, so the bytes that a tile takes in the file do not follow
    // from its sides.
    const vli::test::PyramidSpec spec{.widths = {768, 384},
                                      .heights = {512, 256},
                                      .compression = COMPRESSION_LZW,
                                      .tile = 128,
                                      .description = "Objective Power=20",
                                      .software = "MedScan"};
    // OpenSlide would make room for four gigabytes of bytes, or 17 of pixels, before it read the
    // tile.
    const struct {
        std::function<void()> damage;
        const char* reason;
    } kDamages[] = {
        {[&] { vli::test::ClaimTileBytes(path, 1, 2, 0xFFFFFFFF); },
         "A tile of the slide claims more bytes than its file holds."},
        {[&] {
             // 65520 is a multiple of 16, as TIFF demands of tile sides, so the size is formally
             // valid. At four bytes a pixel such a tile would take 65520 x 65520 x 4 bytes, about
             // 17 gigabytes.
             vli::test::SetTagValue(path, 0, TIFFTAG_TILEWIDTH, 65520);
             vli::test::SetTagValue(path, 0, TIFFTAG_TILELENGTH, 65520);
         },
         "A tile of the slide is larger than its file can fill."},
    };
    for (const auto& [damage, reason] : kDamages) {
        // Written anew for each case, so that one damage is not judged together with the one
        // before it.
        vli::test::WritePyramid(path, spec);
        damage();
        // Both cases share one error code, so the text is compared too; otherwise either check
        // could stand in for the other.
        EXPECT_EQ(hx::test::DetailOfFailure(imagesets::kCorruptSetData,
                                            [&] { OpenedSlide::Open(path.string()); }),
                  reason);
    }
    // A claim that the file can hold is OpenSlide's to read.
    vli::test::WritePyramid(path, spec);
    // The claim differs from what was written, yet opening succeeds: the check weighs a claim
    // against the file and does not decode the tile.
    vli::test::ClaimTileBytes(path, 1, 2, 4096);
    EXPECT_TRUE(OpenedSlide::Open(path.string()));
}

TEST_F(OpenedSlideTest, RefusesASlideOfAServedVendorThatOpenSlideCannotOpenWithItsReason)
{
    // OpenSlide knows a Philips slide by its software and the root of its description, then finds
    // no image of the whole slide in it.
    vli::test::WritePyramid(
        path, {.widths = {128, 64},
               .heights = {96, 48},
               .tile = 32,
               .description = R"(<?xml version="1.0"?><DataObject ObjectType="DPUfsImport"/>)",
               .software = "Philips DP v1.0"});
    // The wording belongs to OpenSlide, so a part of it is enough. It shows that the library's own
    // reason reaches the caller.
    EXPECT_THAT(hx::test::DetailOfFailure(imagesets::kCorruptSetData,
                                          [&] { OpenedSlide::Open(path.string()); }),
                testing::HasSubstr("WSI"));
}

/// Whether OpenSlide itself opens the file as a slide of a served vendor.
bool OpenSlideServes(const std::filesystem::path& path)
{
    // Null means that OpenSlide recognises no vendor, and has to be tested before the name is
    // compared.
    const char* vendor = openslide_detect_vendor(path.c_str());
    if (!vendor || !IsServedVendor(vendor))
        return false;
    openslide_t* slide = openslide_open(path.c_str());
    // OpenSlide may return a handle that is already in a state of error, so a handle alone does
    // not prove that the slide opened. Such a handle still has to be closed, which is why the
    // closing below depends on the handle and not on `healthy`.
    const bool healthy = slide && !openslide_get_error(slide);
    if (slide)
        openslide_close(slide);
    return healthy;
}

// One file for the signature check. The name is the file's name on disk, so its extension takes
// part in the test.
struct SignatureCase {
    const char* name;
    std::function<void(const std::filesystem::path&)> write;
    // True promises nothing more than that the file is worth giving to OpenSlide.
    bool mayBeSlide;
};

void WriteText(const std::filesystem::path& path, std::string_view text)
{
    File(path, File::Mode::Create).WriteAt(0, AsBytes(text));
}

// A tile side of 0 asks for strips. The software tag is the same either way, so between tiled and
// stripped files the layout alone decides.
vli::test::PyramidSpec TrestleLevels(std::uint32_t tile, bool bigTiff)
{
    return {.widths = {128, 64},
            .heights = {96, 48},
            .tile = tile,
            .bigTiff = bigTiff,
            .description = "Objective Power=20",
            .software = "MedScan"};
}

TEST(SlideSignatureTest, RefusesOnlyFilesThatOpenSlideRefusesToo)
{
    const auto pyramid = [](std::uint32_t tile, bool bigTiff) {
        // The writers run long after the outer call has returned, so they hold copies of its
        // arguments.
        return [=](const std::filesystem::path& path) {
            vli::test::WritePyramid(path, TrestleLevels(tile, bigTiff));
        };
    };
    // Tiled TIFF files that OpenSlide takes for slides of other vendors, and those of the vendors
    // that it knows by their first directory, as the software that wrote it or an XMP packet.
    const auto levels = [](std::string description, std::string software, std::string xmp) {
        return [=](const std::filesystem::path& path) {
            vli::test::WritePyramid(path, {.widths = {128, 64},
                                           .heights = {96, 48},
                                           .tile = 32,
                                           .description = description,
                                           .software = software,
                                           .xmp = xmp});
        };
    };
    // The copy holds a view and not the characters. That works because the texts below are
    // literals, which last as long as the program.
    const auto text = [](std::string_view content) {
        return [=](const std::filesystem::path& path) { WriteText(path, content); };
    };
    // The binary texts state their length, as a plain literal would end at its first zero byte.
    // The lone header points to byte 8, which is where its file ends; the other points to
    // 0x7F000000, far outside. For .MRXS the extension suffices in capitals too, whatever the
    // content. The two TIFF files that are tiled but name no software, or another one, are refused
    // although their structure is sound.
    const SignatureCase cases[] = {
        {"tiled.tif", pyramid(32, false), true},
        {"tiled-big.tif", pyramid(32, true), true},
        {"plain pyramid.tif", levels("", "", ""), false},
        {"aperio.svs",
         levels("Aperio Image Library v10.0.51\r\n128x96 (32x32) JPEG/RGB Q=30", "", ""), false},
        {"other software.tif", levels("", "tifffile.py", ""), false},
        {"philips.tiff", levels("", "Philips DP v1.0", ""), true},
        {"ventana.tif", levels("level=0 mag=40", "", R"(<iScan Magnification="40"/>)"), true},
        {"strips.tif", pyramid(0, false), false},
        {"strips-big.tif", pyramid(0, true), false},
        {"a header alone.tif", text({"II*\0\x08\0\0\0", 8}), false},
        {"a header that leads outside.tif", text({"MM\0*\x7F\0\0\0", 8}), false},
        {"slide.MRXS", text("whatever it holds"), true},
        {"slide.svslide", text({"SQLite format 3\0", 16}), true},
        {"no slide.svs", text("no slide"), false},
        {"empty.tif", text(""), false},
    };
    const hx::test::ScratchFolder folder;
    for (const SignatureCase& signatureCase : cases) {
        const std::filesystem::path path = folder / signatureCase.name;
        signatureCase.write(path);
        EXPECT_EQ(MayBeServedSlide(path), signatureCase.mayBeSlide) << signatureCase.name;
        // The comparison goes one way. A wrong refusal would hide a slide from the user, while a
        // file let through by mistake, such as the text named slide.MRXS, is still turned down
        // when OpenSlide opens it.
        if (!signatureCase.mayBeSlide) {
            EXPECT_FALSE(OpenSlideServes(path)) << signatureCase.name;
        }
    }
    // A folder and a missing file are answered with false and not with an exception.
    EXPECT_FALSE(MayBeServedSlide(folder.Path()));
    EXPECT_FALSE(MayBeServedSlide(folder / "missing.tif"));
}

TEST(SlideSignatureTest, RefusesNoSampleThatOpenSlideServes)
{
    SKIP_WITHOUT_SAMPLES();
    for (const std::string& name : hx::test::SampleNames()) {
        const std::filesystem::path path = hx::test::Sample(name);
        // Files that pass the check are not compared, since passing promises nothing. For real
        // slides this catches a signature rule that is too strict.
        if (!MayBeServedSlide(path)) {
            EXPECT_FALSE(OpenSlideServes(path)) << name;
        }
    }
}

TEST(OpenedSlideSamplesTest, RefusesSlidesOfOtherVendors)
{
    SKIP_WITHOUT_SAMPLES();
    // Another vendor's slide yields a null pointer and no error, unlike a slide of a served vendor
    // that cannot be opened, which fails with OpenSlide's reason.
    for (const char* name : {"slide/small-region.svs", "slide/aperio-j2k-33005.svs",
                             "slide/hamamatsu-fluorescence.ndpi", "slide/generic-pyramid.tiff"})
        EXPECT_EQ(OpenedSlide::Open(hx::test::Sample(name).string()), nullptr) << name;
}

TEST(OpenedSlideSamplesTest, SurvivesDamagedSlides)
{
    const hx::test::ScratchFolder folder;
    vli::test::WritePyramid(folder / "intact.tif", {.widths = {128, 64},
                                                    .heights = {96, 48},
                                                    .tile = 32,
                                                    .description = "Objective Power=20",
                                                    .software = "MedScan"});
    const Bytes intact = ReadWholeFile(folder / "intact.tif");
    // The callback gets altered bytes and has to come through whatever they are: no slide, an
    // error or odd pixels are all acceptable, so nothing is asserted about the result.
    hx::test::ExpectSurvivesDamage({intact}, [&](const Bytes& bytes) {
        const std::filesystem::path path = folder / "damaged.tif";
        File(path, File::Mode::Create).WriteAt(0, bytes);
        const std::shared_ptr<OpenedSlide> slide = OpenedSlide::Open(path.string());
        if (!slide)
            return;
        // Room for 64 x 64 pixels, the most that is read from a level below. The same buffer
        // serves the levels in turn.
        std::vector<std::uint8_t> pixels(3 * 64 * 64);
        for (std::size_t level = 0; level < slide->Set().levels.size(); ++level) {
            const SlideLevelRecord& record = slide->Set().levels[level];
            // The sides come from a damaged file and may be of any size, so they are cut to 64
            // before the region is read. The edges are inclusive: a level of 64 x 48 is read from
            // 0, 0 to 63, 47.
            slide->ReadRegion(level, 0, 0, std::min(record.width, 64) - 1,
                              std::min(record.height, 64) - 1, pixels.data());
        }
    });
}

} // namespace
} // namespace hx::slides
