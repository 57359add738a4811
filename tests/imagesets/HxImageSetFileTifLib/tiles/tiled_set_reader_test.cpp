// Tiled sets written by hand: tiles with side-cars, with and without a montage, and tagged TIFF
// tiles, found from one tile or from a list.

#include "imagesets/HxImageSetFileTifLib/tiles/tiled_set_reader.h"
#include "platform/files/file.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"
#include "tests/support/folders.h"
#include "tests/support/mutations.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <cmath>

namespace hx::test {
namespace {

using namespace tifset;
using testing::DoubleEq;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pointwise;

// The reader is given this size twice, in the TIFF page and as "8x6" in a side-car's DataSize. The
// expected overlaps of tagged tiles build on it too: 8 pixels of 0.5 um make a tile 4 um wide.
constexpr int kWidth = 8;
constexpr int kHeight = 6;

/// 2016-03-07 at 00:00 as an automation date.
constexpr double kSeventhOfMarch = 42436;

// Tests call this again on the same path to replace what an earlier step wrote, so a montage or
// side-car can change under the same tiles.
void WriteText(const std::filesystem::path& path, std::string_view text)
{
    File(path, File::Mode::Create).Write(AsBytes(text));
}

// The defaults describe a tile at the stage origin whose size agrees with the TIFF that WriteTile
// puts beside it, so a test sets just the values it is about.
struct Sidecar {
    double x = 0;
    double y = 0;
    int hour = 10;
    std::string dataSize = fmt::format("{}x{}", kWidth, kHeight);
};

// The hour is padded to two digits, so 9 is written as 09:00:00. PixelSize=800 comes back from a
// read as 0.8 um.
std::string SemText(const Sidecar& sidecar)
{
    return fmt::format("[SemImageFile]\r\nInstructName=S-4800\r\nPixelSize=800\r\n"
                       "Magnification=1500\r\nStagePositionX={}\r\nStagePositionY={}\r\n"
                       "DataSize={}\r\nDate=2016/03/07\r\nTime={:02}:00:00\r\n",
                       sidecar.x, sidecar.y, sidecar.dataSize, sidecar.hour);
}

/// A montage of `views`, 1000 wide at a pitch of 900: 100 um over pixels of 0.8 um.
std::string MontageText(int views, std::string_view comment = "Mosaic-")
{
    std::string text = fmt::format("[TsunagiInfo::CMiObject]\r\nVersion=3\r\n"
                                   "[TsunagiInfo::CTsunagiInfo]\r\nszComment={}\r\nViewCount={}\r\n"
                                   "dXSize=1000\r\ndYSize=500\r\ndXPitch=900\r\ndYPitch=600\r\n",
                                   comment, views);
    // Views count from 1. View 1 lies at 0 and -12.5, view 3 at 1800 and -37.5. The Y values
    // follow no pitch, so a position worked out from dYPitch would not match them.
    for (int i = 1; i <= views; ++i)
        text += fmt::format("View({})={} {}\r\n", i, 900 * (i - 1), -12.5 * i);
    return text;
}

// GoogleTest builds a new fixture for each test, so no test sees another's tiles. Within a test
// the files stay, and later steps work on what earlier ones left.
class TiledSetReaderTest : public testing::Test {
protected:
    /// A TIFF tile and its side-car.
    void WriteTile(std::string_view stem, const Sidecar& sidecar = {}) const
    {
        WritePlaneFile(folder / fmt::format("{}.tif", stem),
                       {{.width = kWidth, .height = kHeight}});
        WriteText(folder / fmt::format("{}.txt", stem), SemText(sidecar));
    }

    /// Three tiles Scan_0001 to Scan_0003, at 10:00, 09:00 and 11:00.
    void WriteScanTiles() const
    {
        // The earliest hour belongs to the second tile, so a start date taken from the first frame
        // would differ from the earliest one.
        const int hours[] = {10, 9, 11};
        for (int i = 0; i < 3; ++i)
            WriteTile(fmt::format("Scan_{:04}", i + 1), {.x = 100.0 * i, .hour = hours[i]});
    }

    // Joins the name to the folder without looking for it, so it also serves for tiles that are
    // never written.
    std::filesystem::path Tile(std::string_view name) const { return folder / name; }

    ScratchFolder folder;
};

// The tiles' stages stand at 0, 100 and 200 while the montage places its views at 0, 900 and 1800,
// so the expected positions show which of the two was used.
TEST_F(TiledSetReaderTest, PlacesSidecarTilesByTheMontageWithTheLongestFittingStem)
{
    WriteScanTiles();
    WriteText(folder / "Scan_.ini", MontageText(3));
    // A shorter stem, and one of another case, would count other numbers of tiles.
    WriteText(folder / "Scan.ini", MontageText(5));
    // With its six characters this stem would beat the five of "Scan_" if case did not count.
    WriteText(folder / "scan_0.ini", MontageText(7));

    // With false the call just tells whether there is a set and of which kind; the list of files
    // stays empty until a read with true.
    const std::optional<TiledSet> probed = OpenTiledSet(Tile("Scan_0002.tif"), false);
    ASSERT_TRUE(probed);
    EXPECT_TRUE(probed->isTiledSet);
    EXPECT_THAT(probed->fileNames, IsEmpty());

    // The set is opened from its middle tile and must still begin with Scan_0001.
    const std::optional<TiledSet> set = OpenTiledSet(Tile("Scan_0002.tif"), true);
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->isTiledSet);
    // The montage says "Mosaic-"; the hyphen at its end is dropped.
    EXPECT_EQ(set->comment, u"Mosaic");
    EXPECT_THAT(set->fileNames, ElementsAre(u"Scan_0001.tif", u"Scan_0002.tif", u"Scan_0003.tif"));
    EXPECT_THAT(set->xPositions, ElementsAre(0, 900, 1800));
    EXPECT_THAT(set->yPositions, ElementsAre(-12.5, -25, -37.5));
    // 100 / 0.8 is 125 pixels, taken up to 130; 500 < 600 overlaps nothing.
    EXPECT_EQ(set->overlapX, 130);
    EXPECT_EQ(set->overlapY, 0);
    EXPECT_TRUE(set->flipTopBottom);
    EXPECT_EQ(std::tie(set->frameCount, set->zCount), std::make_tuple(3, 1));
    EXPECT_THAT(set->settings.pixelSize, testing::Optional(DoubleEq(0.8)));
    EXPECT_EQ(set->settings.magnification, 1500);
    // The stage is that of the set's first tile. The tile passed in, Scan_0002, has its stage X at
    // 100.
    EXPECT_EQ(std::tie(set->firstStageX, set->firstStageY), std::make_tuple(0.0, 0.0));
    EXPECT_THAT(set->frameDates,
                Pointwise(DoubleEq(), {kSeventhOfMarch + 10 / 24.0, kSeventhOfMarch + 9 / 24.0,
                                       kSeventhOfMarch + 11 / 24.0}));
    // The start is the earliest of the frame dates, here the second frame's 09:00, and not the
    // date of the first frame.
    EXPECT_DOUBLE_EQ(set->startDate, kSeventhOfMarch + 9 / 24.0);
}

// The count of views is checked by the probe already, but their positions are not read until the
// full read, so one montage can pass the first and fail the second.
TEST_F(TiledSetReaderTest, RefusesAMontageThatDoesNotCountOrPlaceItsTiles)
{
    WriteScanTiles();
    WriteText(folder / "Scan_.ini", MontageText(4));
    EXPECT_FALSE(OpenTiledSet(Tile("Scan_0001.tif"), false));

    std::string unplaced = MontageText(3);
    // The eight characters of the key are replaced by the key, a line break and "X=". View(2) is
    // left empty and its two numbers move to another key, while ViewCount still says 3.
    unplaced.replace(unplaced.find("View(2)="), 8, "View(2)=\r\nX=");
    WriteText(folder / "Scan_.ini", unplaced);
    EXPECT_TRUE(OpenTiledSet(Tile("Scan_0001.tif"), false));
    EXPECT_FALSE(OpenTiledSet(Tile("Scan_0001.tif"), true));

    // A file that is no montage's leaves the tiles a series, which these names do not number.
    WriteText(folder / "Scan_.ini", "[TsunagiInfo::CTsunagiInfo]\r\nViewCount=3\r\n");
    // The count of 3 fits the tiles, but the text lacks the CMiObject section with which
    // MontageText begins.
    EXPECT_FALSE(OpenTiledSet(Tile("Scan_0001.tif"), false));
}

// The last number of a name is its Z in thousandths, so S_1_120 lies at 0.12. The numbers must
// step by more than one to be taken so; the next test shows names that count 100, 101, 102.
TEST_F(TiledSetReaderTest, NumbersASeriesWithoutMontageByTheStepOfItsNames)
{
    for (int z : {100, 120, 140})
        WriteTile(fmt::format("S_1_{}", z), {.x = 5, .y = 7});
    EXPECT_TRUE(OpenTiledSet(Tile("S_1_100.tif"), false));
    const std::optional<TiledSet> set = OpenTiledSet(Tile("S_1_120.tif"), true);
    ASSERT_TRUE(set);
    EXPECT_FALSE(set->isTiledSet);
    EXPECT_THAT(set->zPositions, Pointwise(DoubleEq(), {0.1, 0.12, 0.14}));
    // In a series each tile is a plane of its own, so there are as many Z as frames. A montage of
    // three tiles has three frames and one Z.
    EXPECT_EQ(std::tie(set->frameCount, set->zCount), std::make_tuple(3, 3));
    // The range stays at zero though the positions run from 0.1 to 0.14, so it cannot be used in
    // their place.
    EXPECT_EQ(std::tie(set->zRangeMin, set->zRangeMax), std::make_tuple(0.0, 0.0));
    EXPECT_EQ(std::tie(set->firstStageX, set->firstStageY), std::make_tuple(5.0, 7.0));
    // There is no montage to supply a comment, so the name of the folder stands in for it.
    EXPECT_EQ(set->comment, folder.Path().filename().u16string());
}

// The read is more lenient than the probe: it also opens tiles that the probe turns down, but then
// gives them no Z positions. A refused probe therefore does not foretell a refused read.
TEST_F(TiledSetReaderTest, TellsWhichSidecarSeriesMakeSets)
{
    struct Case {
        std::vector<std::string> stems;
        bool probed;
        bool read;
    };
    const Case cases[] = {
        // Names that only count up make no series; a read still takes them, without Z.
        {{"S_1_100", "S_1_101", "S_1_102"}, false, true},
        {{"S_1_100", "S_1_120"}, false, true},
        // One number alone starts nothing.
        {{"S100", "S120", "S140"}, false, false},
    };
    for (const Case& c : cases) {
        // Each case needs a folder of its own. The first two both hold S_1_100, and tiles left by
        // one would join the set of the next.
        const ScratchFolder scratch;
        for (const std::string& stem : c.stems) {
            WritePlaneFile(scratch / (stem + ".tif"), {{.width = kWidth, .height = kHeight}});
            WriteText(scratch / (stem + ".txt"), SemText({}));
        }
        const std::filesystem::path first = scratch / (c.stems.front() + ".tif");
        EXPECT_EQ(OpenTiledSet(first, false).has_value(), c.probed) << c.stems.front();
        const std::optional<TiledSet> read = OpenTiledSet(first, true);
        ASSERT_EQ(read.has_value(), c.read) << c.stems.front();
        // A case that expects a refusal also gets past the assertion above, with nothing in `read`
        // to look into.
        if (read) {
            EXPECT_EQ(read->frameCount, int(c.stems.size()));
            EXPECT_THAT(read->zPositions, IsEmpty());
        }
    }
}

// The side-cars decide which frames there are, and the TIFF files do not: a text without a tile
// adds a frame, and a tile whose text is no side-car adds none.
TEST_F(TiledSetReaderTest, KeepsAFrameWhoseTileIsMissingAndRefusesAWrongSize)
{
    for (int z : {100, 120})
        WriteTile(fmt::format("S_1_{}", z));
    // Only the text is written. The set below names S_1_140.tif all the same, a name made from the
    // side-car's stem.
    WriteText(folder / "S_1_140.txt", SemText({}));
    const std::optional<TiledSet> set = OpenTiledSet(Tile("S_1_100.tif"), true);
    ASSERT_TRUE(set);
    EXPECT_THAT(set->fileNames, ElementsAre(u"S_1_100.tif", u"S_1_120.tif", u"S_1_140.tif"));

    // One side-car that disagrees, 8x7 among 8x6, refuses the whole set and does not merely drop
    // its own frame.
    WriteText(folder / "S_1_140.txt", SemText({.dataSize = "8x7"}));
    EXPECT_FALSE(OpenTiledSet(Tile("S_1_100.tif"), true));
    // A text without the side-car's section is none, and is passed over.
    WriteText(folder / "S_1_140.txt", "no key file");
    // Two frames are enough for a read, so the set opens with the two that remain.
    const std::optional<TiledSet> two = OpenTiledSet(Tile("S_1_100.tif"), true);
    ASSERT_TRUE(two);
    EXPECT_THAT(two->fileNames, ElementsAre(u"S_1_100.tif", u"S_1_120.tif"));
}

TEST_F(TiledSetReaderTest, RefusesFirstTilesOfOtherKinds)
{
    WriteScanTiles();
    for (const char* name : {"Scan_0001", "Scan_0001.png", "Scan_0001.tiff", "absent.tif"})
        EXPECT_FALSE(OpenTiledSet(Tile(name), false)) << name;
}

TEST(PixelOverlapTest, GoesUpToTheNextTenUnlessATenthOfAPixelOver)
{
    const std::pair<double, double> cases[] = {{120, 120},   {120.05, 120}, {120.5, 130},
                                               {123.4, 130}, {5, 10},       {0.05, 0}};
    // Halving and then dividing by 0.5 is exact in binary, so the function sees the very pixel
    // count of the table.
    for (const auto& [pixels, overlap] : cases)
        EXPECT_EQ(PixelOverlap(pixels * 0.5, 0.5), overlap) << pixels;
    // A pixel size of zero gives no overlap, and neither does a quotient that overflows a double,
    // as 1e300 / 1e-300 does below.
    EXPECT_EQ(PixelOverlap(100, 0), 0);
    EXPECT_EQ(PixelOverlap(1e300, 1e-300), 0);
}

/// A transmission microscope's description, with its pixels of 0.5 um.
std::string TemText(double x, double y, std::string_view date = "2016/03/07")
{
    // The key AcceralatingVoltage is looked up as it is spelt here; the placement test expects its
    // 200000 back.
    return fmt::format("[TemImageFile]\r\nMagnification=20000\r\nCalibration=1000\r\n"
                       "AcceralatingVoltage=200000\r\nStagePositionX={}\r\nStagePositionY={}\r\n"
                       "Date={}\r\nTime=08:00:00\r\n",
                       x, y, date);
}

// The settings go into tag 65500 and the description into the page's own field. By default a tile
// has one page and a description that puts it at the stage origin.
struct TaggedTile {
    std::string settings;
    std::string description = TemText(0, 0);
    int pages = 1;
    std::string dateTime = {};
};

/// Settings that place a tile at stage X `x` and Y `y`, in tenths.
std::string StageSettings(double x, double y)
{
    // Each value is padded with blanks to 15 characters, and no line break parts the first from
    // the second key. The frames entry has to come first, since a stage key at the very start of
    // the text is not counted.
    return fmt::format("AMF frames X=    3\nFldImgPropReserveDbl1={:<15}"
                       "FldImgPropReserveDbl2={:<15}",
                       x, y);
}

void WriteTaggedTile(const std::filesystem::path& path, const TaggedTile& tile)
{
    PlaneFile page{.width = kWidth,
                   .height = kHeight,
                   .tags = {TextTag(65500, tile.settings)},
                   .dateTime = tile.dateTime,
                   .description = tile.description};
    // The pages are copies of one another, so a tile of two pages differs from its neighbours in
    // the page count alone.
    WritePlaneFile(path, std::vector<PlaneFile>(std::size_t(tile.pages), page));
}

TEST_F(TiledSetReaderTest, PlacesTaggedTilesByTheirStageAndFindsTheOverlapFromItsSteps)
{
    for (int i = 0; i < 3; ++i)
        WriteTaggedTile(folder / fmt::format("Tile{:04}.tif", i + 1),
                        {.settings = StageSettings(150.0 * i, 40)});
    // This file shares the folder but not the stem "Tile", so its width of 9 must not disturb the
    // set.
    WritePlaneFile(folder / "Other0001.tif", {{.width = 9}});

    EXPECT_TRUE(OpenTiledSet(Tile("Tile0003.tif"), false));
    const std::optional<TiledSet> set = OpenTiledSet(Tile("Tile0003.tif"), true);
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->isTiledSet);
    EXPECT_THAT(set->fileNames, ElementsAre(u"Tile0001.tif", u"Tile0002.tif", u"Tile0003.tif"));
    // The settings hold tenths: 150 becomes 15 and the Y of 40 becomes 4.
    EXPECT_THAT(set->xPositions, ElementsAre(0, 15, 30));
    EXPECT_THAT(set->yPositions, ElementsAre(4, 4, 4));
    // Tiles of 8 x 0.5 um that step by 15 um differ by 22 pixels, which is taken up to 30.
    EXPECT_THAT(set->settings.pixelSize, testing::Optional(DoubleEq(0.5)));
    EXPECT_EQ(set->settings.acceleratingVoltage, 200000);
    EXPECT_EQ(set->overlapX, 30);
    // The tiles do not step in Y, so there is nothing to derive an overlap from.
    EXPECT_EQ(set->overlapY, 0);
    // Tiles with side-cars, by contrast, are flipped.
    EXPECT_FALSE(set->flipTopBottom);
    EXPECT_EQ(std::tie(set->frameCount, set->zCount), std::make_tuple(3, 1));
    EXPECT_DOUBLE_EQ(set->startDate, kSeventhOfMarch + 8 / 24.0);
}

TEST_F(TiledSetReaderTest, TakesAPositionOrDateThatATaggedTileLacksFromItsDescription)
{
    // Names of digits alone take every TIFF file of the folder.
    for (int i = 0; i < 3; ++i) {
        // The settings carry no stage keys, so the position has to come from the description. The
        // leading x keeps the frames entry off the start of the text, and the next keys follow
        // with no line break between.
        WriteTaggedTile(folder / fmt::format("{:04}.tif", i + 1),
                        {.settings = "xAMF frames X=    3AMF frames Y=1    AMF overlap X=12.75",
                         .description = TemText(0, 20.0 * i, "7.3.2016"),
                         .dateTime = "2017:01:02 03:04:05"});
    }
    const std::optional<TiledSet> set = OpenTiledSet(Tile("0001.tif"), true);
    ASSERT_TRUE(set);
    // Unlike the settings, the description gives its stage in whole units: 20 stays 20 and is not
    // divided by ten.
    EXPECT_THAT(set->yPositions, ElementsAre(0, 20, 40));
    // Supplied, the one overlap stops the search of both.
    EXPECT_EQ(set->overlapX, 12.75);
    // The steps of 20 um in Y are 40 pixels against a height of 6, so a search would have found an
    // overlap here.
    EXPECT_EQ(set->overlapY, 0);
    // Day 42737 is 2 January 2017, and 03:04:05 is 11045 of 86400 seconds. The date is thus the
    // page's dateTime and not the dotted one of the description.
    EXPECT_THAT(set->frameDates, Pointwise(DoubleEq(), std::vector<double>(3, 42737.12783564815)));
}

// 1e400 is more than a double can hold. Such a number must count as missing, since an infinity
// would spread into the positions and overlaps worked out from it.
TEST_F(TiledSetReaderTest, ATaggedTileSettingBeyondADoubleIsNone)
{
    // An overlap of 1e400 is none, so the steps give it; a stage of 1e400 places no tile.
    for (int i = 0; i < 3; ++i)
        WriteTaggedTile(folder / fmt::format("Tile{:04}.tif", i + 1),
                        {.settings = StageSettings(150.0 * i, 40) + "AMF overlap X=1e400"});
    const std::optional<TiledSet> set = OpenTiledSet(Tile("Tile0001.tif"), true);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->overlapX, 30);
    WriteTaggedTile(folder / "Tile0002.tif",
                    {.settings = "AMF frames X=    3\nFldImgPropReserveDbl1=1e400          "
                                 "FldImgPropReserveDbl2=40             "});
    const std::optional<TiledSet> placed = OpenTiledSet(Tile("Tile0001.tif"), true);
    ASSERT_TRUE(placed);
    // Just finiteness is asked for; where the second tile ends up is left open.
    for (const double x : placed->xPositions)
        EXPECT_TRUE(std::isfinite(x)) << x;
}

TEST_F(TiledSetReaderTest, RefusesTaggedTilesThatDoNotMoveOrDoNotMatch)
{
    struct Case {
        const char* what;
        TaggedTile second;
    };
    // Each second tile breaks one condition against a plain first tile at 0, 0: it does not move,
    // has another number of pages, or has a description without the microscope's section.
    const Case cases[] = {
        {"still", {.settings = StageSettings(0, 0)}},
        {"two pages", {.settings = StageSettings(50, 0), .pages = 2}},
        {"no description", {.settings = StageSettings(50, 0), .description = "plain"}},
    };
    for (const Case& c : cases) {
        const ScratchFolder scratch;
        WriteTaggedTile(scratch / "T1.tif", {.settings = StageSettings(0, 0)});
        WriteTaggedTile(scratch / "T2.tif", c.second);
        EXPECT_FALSE(OpenTiledSet(scratch / "T1.tif", false)) << c.what;
    }
    // A settings text that begins with its key does not count it.
    WriteTaggedTile(folder / "T1.tif", {.settings = "FldImgPropReserveDbl1=5"});
    EXPECT_FALSE(OpenTiledSet(folder / "T1.tif", false));
}

// A list has no view numbers to go by, so stage units are scaled to pixels: the montage pitch over
// the stage step. 800 / 50 gives 16 in X, and 600 / 30 gives 20 in Y, whose sign is turned.
TEST_F(TiledSetReaderTest, ScalesTheStagePositionsOfAListToTheMontagePitch)
{
    const std::pair<double, double> stages[] = {{100, 10}, {150, 10}, {200, 40}};
    std::vector<std::filesystem::path> names;
    for (int i = 0; i < 3; ++i) {
        const std::string stem = fmt::format("Scan_{:04}", i + 1);
        WriteTile(stem, {.x = stages[i].first, .y = stages[i].second});
        names.push_back(Tile(stem + ".tif"));
        // The side-cars may stand in the list beside their tiles. They add no frames: six names
        // give three.
        names.push_back(Tile(stem + ".txt"));
    }
    // Four views for three listed tiles are accepted, as a list may be a part of the montage. Two
    // views, at the end of this test, are too few.
    std::string montage = MontageText(4);
    montage.replace(montage.find("dXPitch=900"), 11, "dXPitch=800");
    WriteText(folder / "Scan_.ini", montage);

    // A read needs no probe before it.
    const std::optional<TiledSet> set = OpenTiledSetFromList(names, true);
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->isTiledSet);
    EXPECT_EQ(set->frameCount, 3);
    EXPECT_THAT(set->xPositions, ElementsAre(1600, 2400, 3200));
    // The Y of 10 and 40 times -20.
    EXPECT_THAT(set->yPositions, ElementsAre(-200, -200, -800));
    EXPECT_EQ(std::tie(set->firstStageX, set->firstStageY), std::make_tuple(100.0, 10.0));
    EXPECT_TRUE(OpenTiledSetFromList(names, false));

    // Steps in X alone scale Y as X.
    const std::vector<std::filesystem::path> row = {names[0], names[2]};
    // Both tiles have a stage Y of 10, so there is no step to set against dYPitch and the 16 of X
    // is used: 10 * -16.
    EXPECT_THAT(OpenTiledSetFromList(row, true)->yPositions, ElementsAre(-160, -160));

    WriteText(folder / "Scan_.ini", MontageText(2));
    EXPECT_FALSE(OpenTiledSetFromList(names, false));
}

// At the end of a row the stage goes back, by 50 or by 100, and that step must not set the scale.
// Nor must the wobble: 600 over half a unit would give 1200 in place of 20.
TEST_F(TiledSetReaderTest, ScalesAListedGridByTheStepAlongItsRows)
{
    // Rows of two and of three tiles 50 apart, the next row starting 30 below the first tile,
    // and a row whose stage wobbles by half a unit: at a pitch of 800 and 600 each step is 16 and
    // 20 to a stage unit.
    const std::vector<std::pair<double, double>> grids[] = {
        {{100, 10}, {150, 10}, {100, 40}},
        {{100, 10}, {150, 10}, {200, 10}, {100, 40}},
        {{100, 10}, {150, 10.5}, {200, 10}, {100, 40}},
    };
    std::string montage = MontageText(4);
    montage.replace(montage.find("dXPitch=900"), 11, "dXPitch=800");
    WriteText(folder / "Scan_.ini", montage);
    for (const auto& stages : grids) {
        std::vector<std::filesystem::path> names;
        std::vector<double> x, y;
        for (std::size_t i = 0; i < stages.size(); ++i) {
            const std::string stem = fmt::format("Scan_{:04}", i + 1);
            // Later grids overwrite the tiles of earlier ones. Tiles left over do no harm, since
            // the reader is given a list and not the folder.
            WriteTile(stem, {.x = stages[i].first, .y = stages[i].second});
            names.push_back(Tile(stem + ".tif"));
            x.push_back(stages[i].first * 16);
            // The wobbling tile keeps its own height, 10.5 * -20 = -210, and is not drawn onto its
            // row.
            y.push_back(stages[i].second * -20);
        }
        const std::optional<TiledSet> set = OpenTiledSetFromList(names, true);
        ASSERT_TRUE(set) << stages.size();
        // Compared without tolerance: the products can be represented exactly, so the reader's
        // scale has to be exact too.
        EXPECT_EQ(set->xPositions, x) << stages.size();
        EXPECT_EQ(set->yPositions, y) << stages.size();
    }
}

TEST_F(TiledSetReaderTest, TakesOnlyListsOfSeveralTilesOfOneKind)
{
    for (int z : {100, 120})
        WriteTile(fmt::format("S_1_{}", z));
    // This tile has the right size and a name like the others', but no side-car is written for it.
    WritePlaneFile(folder / "S_1_900.tif", {{.width = kWidth, .height = kHeight}});
    const ScratchFolder elsewhere;
    const std::vector<std::vector<std::filesystem::path>> refused = {
        {Tile("S_1_100.tif")},
        {Tile("S_1_100.tif"), Tile("S_1_120.bmp")},
        {Tile("S_1_100.txt"), Tile("S_1_120.txt")},
        {Tile("S_1_100.tif"), elsewhere / "S_1_120.tif"},
        // A tile without side-car.
        {Tile("S_1_100.tif"), Tile("S_1_900.tif")},
    };
    for (const auto& names : refused)
        EXPECT_FALSE(OpenTiledSetFromList(names, false)) << names.back();

    // Two tiles are enough for a probe of a list, in either order, whereas a probe from one tile
    // refuses a folder that holds just these two numbers.
    const std::optional<TiledSet> series =
        OpenTiledSetFromList({Tile("S_1_120.tif"), Tile("S_1_100.tif")}, false);
    ASSERT_TRUE(series);
    EXPECT_FALSE(series->isTiledSet);
    EXPECT_EQ(series->zCount, 2);
}

TEST_F(TiledSetReaderTest, ListsTaggedTilesAndRefusesSidecarsAmongThem)
{
    std::vector<std::filesystem::path> names;
    for (int i = 0; i < 2; ++i) {
        names.push_back(Tile(fmt::format("T{}.tif", i)));
        WriteTaggedTile(names.back(), {.settings = StageSettings(150.0 * i, 0)});
    }
    const std::optional<TiledSet> set = OpenTiledSetFromList(names, true);
    ASSERT_TRUE(set);
    EXPECT_THAT(set->xPositions, ElementsAre(0, 15));
    // The text has a microscope's section and the stem of a listed tile, yet it is refused:
    // side-cars are welcome in a list of side-car tiles, not among tagged ones.
    WriteText(Tile("T1.txt"), "[TemImageFile]\r\n");
    names.push_back(Tile("T1.txt"));
    EXPECT_FALSE(OpenTiledSetFromList(names, false));
}

TEST_F(TiledSetReaderTest, SurvivesDamagedSidecarsMontagesAndSettings)
{
    WriteScanTiles();
    const std::string montage = MontageText(3);
    const std::filesystem::path sidecar = folder / "Scan_0002.txt";
    const Bytes intact = ReadWholeFile(sidecar);
    ExpectSurvivesDamage({intact, BytesOf(montage)}, [&](const Bytes& bytes) {
        // The second byte tells the samples apart, "[T" for the montage and "[S" for the side-car.
        // The size is tested first because a damaged text may be too short to index. If that byte
        // itself is damaged, the text merely lands in the other file.
        const bool isMontage = bytes.size() > 2 && bytes[1] == 'T';
        File(isMontage ? folder / "Scan_.ini" : sidecar, File::Mode::Create).Write(bytes);
        AllowRefusal([&] { OpenTiledSet(Tile("Scan_0001.tif"), true); });
    });
    const ScratchFolder tagged;
    WriteTaggedTile(tagged / "T1.tif", {.settings = StageSettings(0, 0)});
    // The overlap comes last, so its number runs up to the very end of the text.
    const std::string settings = StageSettings(150, 3) + "AMF overlap Y=4.5";
    ExpectSurvivesDamage({BytesOf(settings), BytesOf(TemText(1, 2))}, [&](const Bytes& bytes) {
        const std::string text(bytes.begin(), bytes.end());
        const bool isDescription = text.starts_with("[T");
        // One of the two texts is damaged and the other intact, so that the reader gets as far as
        // the damaged one.
        WriteTaggedTile(tagged / "T2.tif",
                        {.settings = isDescription ? StageSettings(150, 3) : text,
                         .description = isDescription ? text : TemText(1, 2)});
        AllowRefusal([&] { OpenTiledSet(tagged / "T1.tif", true); });
    });
}

} // namespace
} // namespace hx::test
