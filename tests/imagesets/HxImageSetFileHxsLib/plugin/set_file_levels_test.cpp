// A set whose frames are the tiles of three resolution levels opens as one large image, whose
// views read each level from the tile files that meet them.

#include "common/errors/codes.h"
#include "common/host_access/application.h"
#include "common/values/arrays.h"
#include "imagesets/common/messages.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_storage.h"
#include "interfaces/host/set_positions.h"
#include "interfaces/host/set_resolutions.h"
#include "platform/automation/bstr.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"
#include "tests/support/errors.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"
#include "tests/support/mutations.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <limits>

namespace hx::test {
namespace {

constexpr std::u16string_view kPlugin = u"HxImageSetFileHxsLib.HxImageSetFileHxs";

// A tile is given by its top left corner, in pixels of its own level and not of the native image,
// and by the page that its file holds.
struct TileFile {
    int left;
    int top;
    PlaneFile page;
};

/// One level: its resolution, how its scan positions place its tiles, and the tiles.
struct LevelFiles {
    // A fraction of the native size: 0.5 is half size. The host's calls take the inverse, so this
    // level is asked for with a scale of 2.
    double resolution;
    int width;
    int height;
    // The fixture uses 1 for a regular grid, 17 for tiles placed one by one and 0 for a single
    // frame.
    int scanType;
    int xNumber;
    int yNumber;
    // The nominal size of a tile in the grid. The page of a tile at the right or lower edge may be
    // smaller.
    int xExtent;
    int yExtent;
    std::vector<TileFile> tiles;
};

// Makes a page of 16-bit samples. The tiles of the fixture get different pattern numbers, so that
// pixels read from the wrong file do not pass for the right ones. Pages in TIFF tiles are stored
// plain and the others with LZW, so both ways of storing are read.
PlaneFile Tile(int width, int height, int pattern, bool tiled = false)
{
    return {.width = width,
            .height = height,
            .bits = 16,
            .tiled = tiled,
            .compression = tiled ? COMPRESSION_NONE : COMPRESSION_LZW,
            .patternOffset = pattern};
}

/// 300 x 200 pixels on a regular grid of 128 x 128, with narrower tiles at the edges, stored in
/// TIFF tiles; half size in four tiles placed one by one with gaps; quarter size in one frame.
std::vector<LevelFiles> Levels()
{
    std::vector<LevelFiles> levels;
    // The reference is used only until the next push_back, which may move the elements of the
    // vector and leave it dangling.
    LevelFiles& full = levels.emplace_back(LevelFiles{1.0, 300, 200, 1, 3, 2, 128, 128, {}});
    // Row by row, so that the tile at column x and row y has index 3 y + x, which is also its
    // pattern number. The last column is 300 - 2 x 128 = 44 wide and the last row 200 - 128 = 72
    // high.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            full.tiles.push_back(
                {128 * x, 128 * y, Tile(x == 2 ? 44 : 128, y == 1 ? 72 : 128, 3 * y + x, true)});
    levels.push_back({0.5,
                      150,
                      100,
                      17,
                      4,
                      1,
                      64,
                      48,
                      {{0, 0, Tile(64, 48, 10)},
                       {70, 0, Tile(64, 48, 11)},
                       {0, 50, Tile(64, 48, 12)},
                       {80, 52, Tile(64, 48, 13)}}});
    levels.push_back({0.25, 75, 50, 0, 1, 1, 75, 50, {{0, 0, Tile(75, 50, 20)}}});
    return levels;
}

// Writes the levels as one set: dimension 0 counts the tiles within a level and dimension 1 the
// levels. The index j of a tile is at once its place in the level, its location in the set and
// part of its file name, so the three cannot drift apart.
std::string LevelsDocument(const std::vector<LevelFiles>& levels)
{
    std::string resolutions;
    std::string sources;
    for (std::size_t l = 0; l < levels.size(); ++l) {
        const LevelFiles& level = levels[l];
        std::string locations;
        for (std::size_t j = 0; j < level.tiles.size(); ++j) {
            const TileFile& tile = level.tiles[j];
            locations +=
                fmt::format(R"(<ScanLocation locationIndex="{}" xPosition="{}" yPosition="{}"/>)",
                            j, tile.left, tile.top);
            // Tile 3 of level 1 gets the locations 3 and 1 and the file "t1_3.tif". The fixture's
            // constructor builds the same names when it writes the files.
            sources += fmt::format(
                R"(<SourceData><Location dimIndex="0" location="{}"/><Location dimIndex="1" )"
                R"(location="{}"/><FrameSource filePath="t{}_{}.tif" fileFrame="0" xSize="{}" )"
                R"(ySize="{}" dataType="1" interpretation="1" bitDepth="16"/></SourceData>)",
                j, l, l, j, tile.page.width, tile.page.height);
        }
        // The placeholder {0} stands twice, since the levels are scaled alike in both directions.
        // Some tests search for this exact text to replace a resolution.
        resolutions += fmt::format(
            R"(<Resolution xResolution="{0}" yResolution="{0}" xPosition="0" yPosition="0" )"
            R"(xExtent="{1}" yExtent="{2}"><ScanPositions scanType="{3}" xNumber="{4}" )"
            R"(yNumber="{5}" xExtent="{6}" yExtent="{7}">{8}</ScanPositions></Resolution>)",
            level.resolution, level.width, level.height, level.scanType, level.xNumber,
            level.yNumber, level.xExtent, level.yExtent, locations);
    }
    // The lengths 6 and 3 and the native size are fixed here and not taken from the argument: 6 is
    // the largest number of tiles in a level of Levels() and 3 its number of levels. A change
    // there has to be repeated here.
    return fmt::format(
        R"(<?xml version="1.0" encoding="UTF-8"?><ImageSets fileID="Tervane Image Sets" )"
        R"(fileVersion="1"><ImageSet name="slide"><Dimensions><Dimension )"
        R"(dimType="ScanPositions" dimLength="6"/><Dimension dimType="UserDefined1" )"
        R"(dimLength="3"/></Dimensions><Resolutions nativeWidth="300" nativeHeight="200" )"
        R"(xUnitsPerPixel="0.25" yUnitsPerPixel="0.25" units="um">{}</Resolutions>)"
        R"(<ImageData>{}</ImageData></ImageSet></ImageSets>)",
        resolutions, sources);
}

/// The whole level, its tiles in their places and 0 where none lies.
std::vector<double> Assembled(const LevelFiles& level)
{
    // The vector starts out as zeros, which is what a view must show where no tile lies.
    std::vector<double> pixels(std::size_t(level.width * level.height));
    for (const TileFile& tile : level.tiles) {
        const std::vector<std::uint8_t> stored = StoredSamples(tile.page, 0);
        for (int y = 0; y < tile.page.height && tile.top + y < level.height; ++y)
            for (int x = 0; x < tile.page.width && tile.left + x < level.width; ++x)
                pixels[std::size_t((tile.top + y) * level.width + tile.left + x)] =
                    Load<std::uint16_t>(stored.data() + 2 * (y * tile.page.width + x));
    }
    return pixels;
}

// The edges of the area are inclusive, as in the host's rectangles: {127, 127, 128, 128} gives 2 x
// 2 samples. The width is that of the whole level, needed to step from line to line, and the area
// must lie within the level.
std::vector<double> Cut(const std::vector<double>& whole, int width, const LONGRECT& area)
{
    std::vector<double> part;
    for (LONG y = area.top; y <= area.bottom; ++y)
        for (LONG x = area.left; x <= area.right; ++x)
            part.push_back(whole[std::size_t(y * width + x)]);
    return part;
}

// Writes a file for each tile and the document that names them. Tests that need other content
// write over these files before they call Open, which reads the document anew each time.
struct SetFileLevelsTest : HostTest {
    SetFileLevelsTest()
    {
        for (std::size_t l = 0; l < levels.size(); ++l)
            for (std::size_t j = 0; j < levels[l].tiles.size(); ++j)
                WritePlaneFile(folder / fmt::format("t{}_{}.tif", l, j), {levels[l].tiles[j].page});
        File(path, File::Mode::Create).Write(BytesOf(LevelsDocument(levels)));
        plugin.SetParent(engine);
    }

    api::Image Open() const
    {
        api::Image image;
        plugin.As<api::MultipleDocumentFile>().OpenDocument(PathText(path), Variant(LONG{0}), 0,
                                                            image);
        return image;
    }

    // The order of these members counts: the path is built from the folder, so the folder comes
    // first. It is also destroyed last, after the plugin.
    const ScratchFolder folder;
    const std::vector<LevelFiles> levels = Levels();
    const std::filesystem::path path = folder / "slide.xml";
    const api::ImageSetFile plugin = api::ImageSetFile::Create(kPlugin);
};

TEST_F(SetFileLevelsTest, OpensTheDocumentAsOneImageOfItsNativeSizeThatListsItsLevels)
{
    Variant kinds;
    Variant indices;
    bool has = false;
    plugin.As<api::MultipleDocumentFile>().GetDocumentInfo(PathText(path), kinds, indices, has);
    ASSERT_TRUE(has);
    // A probe counts the fields of the dimensions, not those that the set file names.
    EXPECT_EQ(HXU::ToVector<LONG>(kinds), (std::vector<LONG>{1}));

    const api::Image image = Open();
    ASSERT_TRUE(image);
    EXPECT_EQ(image.Width(), 300);
    EXPECT_EQ(image.Height(), 200);
    EXPECT_EQ(image.FrameCount(), 1);
    const auto extended = image.As<api::ImageEx>();
    // Compares the masked flags with the mask itself, so all of its bits must be set, while other
    // flags may be present or not.
    EXPECT_EQ(extended.CreationFlags() & 0x44A, 0x44A);
    // Finest first: scales, sizes and tiles; the level of one frame has no tiles.
    EXPECT_EQ(HXU::ToVector<double>(extended.DoCommand(hxiscfResolutionLevels, Variant())),
              (std::vector<double>{1, 1, 300, 200, 128, 128, 2, 2, 150, 100, 64, 48, 4, 4, 75, 50,
                                   0, 0}));
    // The finest level no finer than asked for, else the coarsest.
    for (const auto& [asked, delivered] :
         {std::pair{1.0, 1.0}, {1.5, 2.0}, {1 / 0.3, 4.0}, {10.0, 4.0}}) {
        // The levels have scales 1, 2 and 4. For 1.5 the level of scale 1 would be finer than
        // asked, so 2 is delivered; 1 / 0.3 is about 3.33 and gives 4; nothing reaches 10, so the
        // coarsest answers.
        const Variant level =
            extended.DoCommand(hxiscfLevelForScale, HXU::MakeArray({asked, asked}));
        EXPECT_EQ(HXU::ToVector<double>(level).front(), delivered) << asked;
    }
    const api::SpatialCalib calibration = image.SpatialCalibration();
    ASSERT_TRUE(calibration);
    EXPECT_EQ(calibration.ScaleX(), 0.25);
    EXPECT_EQ(calibration.Unit(), hxluMicrometer);
    EXPECT_EQ(calibration.Name(), u"slide");
}

TEST_F(SetFileLevelsTest, EveryViewEqualsTheSameCutOfItsWholeLevel)
{
    const api::Image image = Open();
    ASSERT_TRUE(image);
    // The areas are in pixels of their level. They include each level whole, the one point where
    // four tiles of the grid meet, and the strip from column 65 to 69 of the half-size level,
    // which lies wholly in the gap between the tiles and must read as 0.
    const struct {
        std::size_t level;
        LONGRECT area;
    } kViews[] = {
        {0, {0, 0, 299, 199}},     {0, {100, 50, 229, 149}}, {0, {250, 120, 299, 199}},
        {0, {127, 127, 128, 128}}, {1, {0, 0, 149, 99}},     {1, {60, 40, 90, 60}},
        {1, {65, 0, 69, 99}},      {2, {0, 0, 74, 49}},      {2, {10, 20, 30, 21}},
    };
    for (const auto& view : kViews) {
        const LevelFiles& level = levels[view.level];
        const auto ratio = LONG(std::lround(1 / level.resolution));
        // A view is asked for in native pixels. Each level pixel stands for ratio x ratio of them,
        // and since the right and lower edges are inclusive, they extend to the last native pixel
        // of the last level pixel: columns 60 to 90 at ratio 2 become 120 to 181, which is 62
        // native columns for 31 samples.
        const LONGRECT area{view.area.left * ratio, view.area.top * ratio,
                            view.area.right * ratio + ratio - 1,
                            view.area.bottom * ratio + ratio - 1};
        const api::ImageData data = image.As<api::ImageEx>().CreateScaledDataAccess(
            Variant(), hxiiAllChannels, 0, HXU::MakeRecord(area),
            HXU::MakeArray({double(ratio), double(ratio)}), 0, hxvfNone);
        EXPECT_EQ(Samples(data), Cut(Assembled(level), level.width, view.area))
            << view.level << ": " << view.area.left << ", " << view.area.top;
    }
}

// The level is added to the set behind an image that is already open, and that image must list and
// read it without being opened again.
TEST_F(SetFileLevelsTest, ALevelThatTheHostAddsIsListedAndReadFromItsFrame)
{
    const api::Image image = Open();
    ASSERT_TRUE(image);
    const auto extended = image.As<api::ImageEx>();
    const auto set = api::ImageSet::TryQuery(ObjectOf(extended.DoCommand(hxiscfOwner, Variant())));
    ASSERT_TRUE(set);
    const auto resolutions =
        api::SetResolutions::TryQuery(ObjectOf(set.UserPositions(1).CustomValue()));
    ASSERT_TRUE(resolutions);
    // An eighth of the native size: 300 / 8 = 37.5 is rounded up to 38, and 200 / 8 = 25.
    resolutions.Add(0, 0, 38, 25, 0.125, 0.125, true);
    const LevelFiles added{0.125, 38, 25, 0, 1, 1, 38, 25, {{0, 0, Tile(38, 25, 30)}}};
    WritePlaneFile(folder / "t3_0.tif", {added.tiles[0].page});
    // Levels 0 to 2 are taken by the document, so the frame of the new one goes to user position
    // 3, at the first scan position.
    set.AddFrameSource(Variant(PathText(folder / "t3_0.tif")), 0,
                       SetLocation({{hxsdScanPosition, 0}, {hxsdUser1, 3}}));

    const std::vector<double> levels =
        HXU::ToVector<double>(extended.DoCommand(hxiscfResolutionLevels, Variant()));
    // Six numbers for each of four levels. The check has to end the test on failure, as the next
    // line steps back six elements from the end.
    ASSERT_EQ(levels.size(), 24);
    EXPECT_EQ(std::vector<double>(levels.end() - 6, levels.end()),
              (std::vector<double>{8, 8, 38, 25, 0, 0}));
    const api::ImageData data = extended.CreateScaledDataAccess(
        Variant(), hxiiAllChannels, 0, HXU::MakeRecord(LONGRECT{0, 0, 299, 199}),
        HXU::MakeArray({8.0, 8.0}), 0, hxvfNone);
    EXPECT_EQ(Samples(data), Cut(Assembled(added), 38, {0, 0, 37, 24}));
}

TEST_F(SetFileLevelsTest, AnImageLargerThanTheHostsShareOfMemoryIsNeverLoadedWhole)
{
    // The same image, 300 x 200 pixels of two bytes or 120,000 bytes in all, is opened on both
    // sides of the threshold. Only the host's setting differs between the two calls.
    EXPECT_FALSE(Open().As<api::ImageEx>().CreationFlags() & hxicfNeverLoadWhole);
    HXU::SetHostSetting(u"", u"Images", u"LargeImageViewerMemoryThreshold", Variant(1e-9));
    EXPECT_TRUE(Open().As<api::ImageEx>().CreationFlags() & hxicfNeverLoadWhole);
    // Raises the setting again after the check. A failed EXPECT does not leave the test, so this
    // line is reached even then.
    HXU::SetHostSetting(u"", u"Images", u"LargeImageViewerMemoryThreshold", Variant(35.0));
}

TEST_F(SetFileLevelsTest, ATileFileOfAnotherSizeThanItsSourceFailsTheRead)
{
    // The file is now 100 wide, while the document still says 128. The area read below, columns 0
    // to 99, exists in full in the file, so the read fails because the sizes disagree and not for
    // want of pixels. Opening succeeds, since the mismatch shows only when the tile is read.
    WritePlaneFile(folder / "t0_0.tif", {Tile(100, 128, 0)});
    const api::Image image = Open();
    ASSERT_TRUE(image);
    const api::ImageData data = image.As<api::ImageEx>().CreateScaledDataAccess(
        Variant(), hxiiAllChannels, 0, HXU::MakeRecord(LONGRECT{0, 0, 99, 99}),
        HXU::MakeArray({1.0, 1.0}), 0, hxvfNone);
    // Every read fails, not only the first.
    for (int read = 0; read < 2; ++read)
        EXPECT_ERROR(HXU::ReportedCode(imagesets::kCorruptSetData), Samples(data));
}

TEST_F(SetFileLevelsTest, ALevelOfAResolutionOfNoSizeIsPassedOver)
{
    // As a level without a resolution is: the image lists the other two.
    for (const char* resolution : {"nan", "inf", "0", "-0.5"}) {
        SCOPED_TRACE(resolution);
        // Starts from the intact document in each round, so one bad resolution does not carry over
        // to the next.
        std::string document = LevelsDocument(levels);
        const std::string half = R"(xResolution="0.5" yResolution="0.5")";
        document.replace(document.find(half), half.size(),
                         fmt::format(R"(xResolution="{0}" yResolution="{0}")", resolution));
        File(path, File::Mode::Create).Write(BytesOf(document));
        const api::Image image = Open();
        ASSERT_TRUE(image);
        const std::vector<double> listed = HXU::ToVector<double>(
            image.As<api::ImageEx>().DoCommand(hxiscfResolutionLevels, Variant()));
        // Twelve numbers are two levels of six: the full size and the quarter size, with the
        // half-size level between them gone.
        EXPECT_EQ(listed, (std::vector<double>{1, 1, 300, 200, 128, 128, 4, 4, 75, 50, 0, 0}));
    }
    // One too fine for the native size to be held at it is sized by its frame.
    std::string document = LevelsDocument(levels);
    const std::string half = R"(xResolution="0.5" yResolution="0.5")";
    // Only the horizontal resolution is changed. Its scale of 1 / 1e300 makes the level the
    // finest, so it is listed first, and with no usable size to derive from the native one it
    // takes the 64 x 48 of its frame.
    document.replace(document.find(half), half.size(), R"(xResolution="1e300" yResolution="0.5")");
    File(path, File::Mode::Create).Write(BytesOf(document));
    const std::vector<double> listed = HXU::ToVector<double>(
        Open().As<api::ImageEx>().DoCommand(hxiscfResolutionLevels, Variant()));
    ASSERT_EQ(listed.size(), 18U);
    EXPECT_EQ(std::vector<double>(listed.begin(), listed.begin() + 4),
              (std::vector<double>{1e-300, 2, 64, 48}));
}

// The files t0_0.tif and t0_1.tif serve as the constructor wrote them; only the document moves the
// second one under the first. The view starts at column 100, so it holds 28 columns of tile and
// then 172 of zeros.
TEST_F(SetFileLevelsTest, TilesAsWideAsALevelCanBeAreReadInTheirColumn)
{
    // A grid of one column of two tiles, each as wide as any level can be: the full resolution is
    // the first two tiles of the fixture, one above the other, and 0 beside them.
    std::vector<LevelFiles> column = levels;
    LevelFiles& full = column[0];
    full.xNumber = 1;
    // The largest 32-bit value, so that adding anything to this width no longer fits in 32 bits.
    full.xExtent = std::numeric_limits<std::int32_t>::max();
    full.tiles.resize(2);
    full.tiles[1].left = 0;
    full.tiles[1].top = 128;
    File(path, File::Mode::Create).Write(BytesOf(LevelsDocument(column)));
    const api::Image image = Open();
    ASSERT_TRUE(image);
    const api::ImageData data = image.As<api::ImageEx>().CreateScaledDataAccess(
        Variant(), hxiiAllChannels, 0, HXU::MakeRecord(LONGRECT{100, 100, 299, 199}),
        HXU::MakeArray({1.0, 1.0}), 0, hxvfNone);
    EXPECT_EQ(Samples(data), Cut(Assembled(full), 300, {100, 100, 299, 199}));
}

TEST_F(SetFileLevelsTest, ATileOfASizeThatEndsPastAnyLevelOrOfNoneFailsTheRead)
{
    // The tile t1_3 starts at column 80 of its level, so with a width of 2147483647 its right end
    // lies past the 32-bit range, and that counts as corrupt data. A width below zero is reported
    // as a corrupt header instead.
    const std::pair<const char*, HRESULT> cases[] = {{"2147483647", imagesets::kCorruptSetData},
                                                     {"-2147483648", imagesets::kCorruptSetHeader},
                                                     {"-1", imagesets::kCorruptSetHeader}};
    for (const auto& [width, code] : cases) {
        SCOPED_TRACE(width);
        std::string document = LevelsDocument(levels);
        const std::string tile = R"(filePath="t1_3.tif" fileFrame="0" xSize="64")";
        document.replace(document.find(tile), tile.size(),
                         fmt::format(R"(filePath="t1_3.tif" fileFrame="0" xSize="{}")", width));
        File(path, File::Mode::Create).Write(BytesOf(document));
        const api::Image image = Open();
        ASSERT_TRUE(image);
        // Scale 2 over the whole native area reads the half-size level, which the changed tile
        // belongs to. The image opens in each case, so the error has to come from this read.
        const api::ImageData data = image.As<api::ImageEx>().CreateScaledDataAccess(
            Variant(), hxiiAllChannels, 0, HXU::MakeRecord(LONGRECT{0, 0, 299, 199}),
            HXU::MakeArray({2.0, 2.0}), 0, hxvfNone);
        EXPECT_ERROR(HXU::ReportedCode(code), Samples(data));
    }
}

TEST_F(SetFileLevelsTest, SurvivesDamagedLevelDocumentsAndTileFiles)
{
    // A damaged document may give no image, which is an accepted outcome. If there is one, all
    // three levels are read; the samples are dropped, since for damaged input only getting through
    // counts. Errors are not caught in here but pass to ExpectSurvivesDamage.
    const auto readViews = [&] {
        const api::Image image = Open();
        if (!image)
            return;
        for (const double ratio : {1.0, 2.0, 4.0})
            Samples(image.As<api::ImageEx>().CreateScaledDataAccess(
                Variant(), hxiiAllChannels, 0, HXU::MakeRecord(LONGRECT{0, 0, 299, 199}),
                HXU::MakeArray({ratio, ratio}), 0, hxvfNone));
    };
    ExpectSurvivesDamage({BytesOf(LevelsDocument(levels))}, [&](const Bytes& bytes) {
        // The File is a temporary that ends with this statement, so it is gone before the plugin
        // opens the path.
        File(path, File::Mode::Create).Write(bytes);
        readViews();
    });
    // The last damaged document is still on disk. The intact one has to be back before the tiles
    // are damaged, or their reads might never be reached.
    File(path, File::Mode::Create).Write(BytesOf(LevelsDocument(levels)));
    // A tile stored in TIFF tiles, and one compressed with LZW.
    for (const char* tile : {"t0_1.tif", "t1_0.tif"}) {
        const Bytes intact = ReadWholeFile(folder / tile);
        ExpectSurvivesDamage({intact}, [&](const Bytes& bytes) {
            File(folder / tile, File::Mode::Create).Write(bytes);
            readViews();
        });
        // Puts the tile back, so that the next round damages one file only.
        File(folder / tile, File::Mode::Create).Write(intact);
    }
}

} // namespace
} // namespace hx::test
