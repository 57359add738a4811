/*
 * Checks how ScanLevels finds the levels of an image pyramid in a chain of TIFF directories, and
 * how LayoutOf and CompressionClass judge what can be read from one. The chains are made up of
 * directory records, so no file is needed. A directory becomes a level when its two sides shrink
 * by about the same factor from the largest one; the tests probe the limits of that rule, the
 * order of the levels and the chains that count as no pyramid.
 */
#include "HxVLIFilesLib/pyramid/level_table.h"
#include "HxVLIFilesLib/pyramid/sample_layout.h"

#include <gmock/gmock.h>
#include <tiff.h>

namespace hx::vli {
namespace {

using testing::ElementsAre;
using testing::Field;
using testing::IsEmpty;

// Gives 8-bit RGB, as the level tests care about sizes and subfile types. A tile side of 0 stands
// for a directory without tiles.
tiff::DirectoryInfo Directory(std::uint32_t width, std::uint32_t length,
                              std::uint32_t subfileType = 0, std::uint32_t tile = 0)
{
    return {.subfileType = subfileType,
            .width = width,
            .length = length,
            .bitsPerSample = 8,
            .samplesPerPixel = 3,
            .photometric = PHOTOMETRIC_RGB,
            .tileWidth = tile,
            .tileLength = tile};
}

// The scale is the full width divided by the width of the level and is compared exactly. The
// directory is the index in the chain, which shows where a level came from after sorting.
auto Level(double scale, std::int32_t width, std::size_t directory)
{
    return AllOf(Field(&VLILevelRecord::scaleX, scale), Field(&VLILevelRecord::width, width),
                 Field(&VLILevelRecord::directory, directory));
}

TEST(LevelTableTest, SortsLevelsOfWholeEqualFactorsBehindTheLargest)
{
    const tiff::DirectoryInfo chain[] = {Directory(250, 125), Directory(1000, 500, 0, 256),
                                         Directory(500, 250),
                                         // Four times narrower but three times lower.
                                         Directory(250, 166)};
    // Scales 1, 2 and 4 put the directories in the order 1, 2, 0. The last directory drops out,
    // with 1000 / 250 = 4 across but 500 / 166 = 3.01 down.
    const LevelTable table = ScanLevels(chain, false, false);
    EXPECT_EQ(table.fullWidth, 1000);
    EXPECT_EQ(table.fullHeight, 500);
    EXPECT_TRUE(table.hasReducedLevels);
    EXPECT_THAT(table.levels, ElementsAre(Level(1, 1000, 1), Level(2, 500, 2), Level(4, 250, 0)));
    EXPECT_EQ(table.levels[0].tileWidth, 256);
    // Tiles of 256 need 4 columns for 1000 pixels and 2 rows for 500; partly filled ones count.
    EXPECT_EQ(table.levels[0].tileCount, 4 * 2);
}

TEST(LevelTableTest, KeepsReducedImagesOfAperioSlidesOut)
{
    // A thumbnail whose scales differ but share their whole part is a level.
    const tiff::DirectoryInfo chain[] = {Directory(2220, 2967, 0, 240), Directory(574, 768),
                                         Directory(600, 400, FILETYPE_REDUCEDIMAGE),
                                         Directory(555, 741, FILETYPE_REDUCEDIMAGE)};
    // The thumbnail has the scales 3.868 and 3.863, which share the 3, and stays. The 555 x 741
    // image would fit at 4 and 4.004 but is marked as reduced, so the Aperio flag keeps it out,
    // and the second call without the flag lets it in. The 600 x 400 image fails in both, with 3.7
    // across and 7.4 down.
    EXPECT_THAT(ScanLevels(chain, false, true).levels,
                ElementsAre(Level(1, 2220, 0), Level(2220.0 / 574, 574, 1)));
    EXPECT_THAT(
        ScanLevels(chain, false, false).levels,
        ElementsAre(Level(1, 2220, 0), Level(2220.0 / 574, 574, 1), Level(2220.0 / 555, 555, 3)));
}

struct RoundedLevelCase {
    const char* name;
    tiff::DirectoryInfo full;
    tiff::DirectoryInfo level;
    bool isLevel;
};

TEST(LevelTableTest, TakesLevelsWhoseSidesTheFactorDoesNotDivideRoundedEitherWay)
{
    const tiff::DirectoryInfo full = Directory(218, 729);
    // Half of 729 rows is 364.5, so 365 and 364 are both levels, with ratios of 1.997 and 2.003.
    // Their whole parts are 1 and 2, so comparing whole parts alone would lose the first. A
    // quarter of 218 x 729 is 54.5 x 182.25, which rounds up to 55 x 183. With 366 rows the level
    // is more than one rounding away.
    const RoundedLevelCase cases[] = {
        {"halved, odd side rounded up", full, Directory(109, 365), true},
        {"halved, odd side rounded down", full, Directory(109, 364), true},
        {"quartered, both rounded up", full, Directory(55, 183), true},
        {"halved, one row too many", full, Directory(109, 366), false},
        {"halved across, thirded down", full, Directory(109, 243), false},
        // 27 columns over 8 became 3: a ratio of 9 across and of 8.01 down.
        {"an eighth, the short side rounded down", Directory(27, 729), Directory(3, 91), true},
    };
    for (const RoundedLevelCase& test : cases) {
        const tiff::DirectoryInfo chain[] = {test.full, test.level};
        const LevelTable table = ScanLevels(chain, false, false);
        EXPECT_EQ(table.levels.size(), test.isLevel ? 2u : 1u) << test.name;
        if (test.isLevel) {
            // The scale stays the true ratio and is not rounded to 2 or 4. The constant holds for
            // the whole table because both full images have 729 rows.
            EXPECT_EQ(table.levels[1].scaleY, 729.0 / test.level.length) << test.name;
        }
    }
}

struct NoPyramidCase {
    const char* name;
    std::vector<tiff::DirectoryInfo> chain;
    bool bigTiff;
};

TEST(LevelTableTest, TellsFilesThatAreNoPyramid)
{
    // Two pages of the same largest size mean a sequence, even with a half-size image between
    // them. One directory is no pyramid in a classic file, but the same directory in a BigTIFF
    // file makes a table with one level, as the end of the test shows.
    const NoPyramidCase cases[] = {
        {"equal pages", {Directory(100, 50), Directory(50, 25), Directory(100, 50)}, false},
        {"one classic directory", {Directory(100, 50)}, false},
        {"a hundred directories", std::vector(100, Directory(100, 50, FILETYPE_PAGE)), true},
    };
    for (const NoPyramidCase& test : cases) {
        const LevelTable table = ScanLevels(test.chain, test.bigTiff, false);
        EXPECT_EQ(table.fullWidth, -1) << test.name;
        EXPECT_EQ(table.fullHeight, -1) << test.name;
        EXPECT_THAT(table.levels, IsEmpty()) << test.name;
        // Else a sequence would be called a pyramid that cannot be opened.
        EXPECT_FALSE(table.hasReducedLevels) << test.name;
    }
    const tiff::DirectoryInfo single[] = {Directory(100, 50)};
    const LevelTable big = ScanLevels(single, true, false);
    EXPECT_THAT(big.levels, ElementsAre(Level(1, 100, 0)));
    EXPECT_FALSE(big.hasReducedLevels);
}

TEST(LevelTableTest, CountsDirectoriesBeyondSixteenBits)
{
    // The count is 65,536 + 2, so a 16-bit counter would wrap round to 2 and take the long
    // sequence for a short chain.
    std::vector<tiff::DirectoryInfo> chain(65'538, Directory(100, 50, FILETYPE_PAGE));
    EXPECT_FALSE(ScanLevels(chain, true, false).IsPyramid());
}

// No value in the last field means that the layout has to be refused.
struct LayoutCase {
    std::uint16_t bits;
    std::uint16_t sampleFormat;
    std::uint16_t samples;
    std::uint16_t photometric;
    std::uint16_t compression;
    std::optional<LONG> normalisedBits;
};

TEST(SampleLayoutTest, NormalisesWidthsAndRefusesWhatIsNotRead)
{
    // Depths of 10 and 14 bits are widened to 12 and 16, but 1 and 9 are refused. One and three
    // samples pass, two and four do not, and YCbCr passes with JPEG but not with LZW.
    const LayoutCase cases[] = {
        {8, SAMPLEFORMAT_UINT, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, 8},
        {10, SAMPLEFORMAT_UINT, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 12},
        {14, SAMPLEFORMAT_UINT, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 16},
        {16, SAMPLEFORMAT_INT, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 16},
        {32, SAMPLEFORMAT_IEEEFP, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 32},
        {8, SAMPLEFORMAT_UINT, 3, PHOTOMETRIC_YCBCR, COMPRESSION_JPEG, 8},
        {1, SAMPLEFORMAT_UINT, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, std::nullopt},
        {9, SAMPLEFORMAT_UINT, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, std::nullopt},
        {8, SAMPLEFORMAT_UINT, 4, PHOTOMETRIC_RGB, COMPRESSION_NONE, std::nullopt},
        {8, SAMPLEFORMAT_UINT, 2, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, std::nullopt},
        {8, SAMPLEFORMAT_UINT, 3, PHOTOMETRIC_YCBCR, COMPRESSION_LZW, std::nullopt},
        {8, SAMPLEFORMAT_VOID, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, std::nullopt},
    };
    for (const LayoutCase& test : cases) {
        const std::optional<SampleLayout> layout = LayoutOf({.bitsPerSample = test.bits,
                                                             .samplesPerPixel = test.samples,
                                                             .photometric = test.photometric,
                                                             .sampleFormat = test.sampleFormat,
                                                             .compression = test.compression});
        // Must be an ASSERT: it ends the test on a mismatch, so the expected value can be
        // dereferenced below whenever there is a layout.
        ASSERT_EQ(layout.has_value(), test.normalisedBits.has_value()) << test.bits;
        if (layout) {
            EXPECT_EQ(layout->bits, *test.normalisedBits);
        }
    }
}

TEST(SampleLayoutTest, ClassifiesCompressions)
{
    // The predictor matters for LZW, where horizontal differencing is a class of its own. Deflate
    // is recognised but falls under hxscOTHER, which is not readable, while code 50000 is not
    // known at all.
    EXPECT_EQ(CompressionClass(COMPRESSION_LZW, PREDICTOR_HORIZONTAL), hxscLZWDiff);
    EXPECT_EQ(CompressionClass(COMPRESSION_LZW, PREDICTOR_NONE), hxscLZW);
    EXPECT_EQ(CompressionClass(COMPRESSION_ADOBE_DEFLATE, 0), hxscOTHER);
    EXPECT_EQ(CompressionClass(33005, 0), hxscJPEG2000);
    EXPECT_EQ(CompressionClass(50000, 0), kUnknownCompression);
    EXPECT_FALSE(IsReadable(hxscOTHER));
    EXPECT_TRUE(IsReadable(hxscJPEG2000));
}

} // namespace
} // namespace hx::vli
