// Tiled sets opened through the plug-in: a series of side-car tiles as a set, a montage as one
// document of tiles, from a tile's path or from a list of the tiles.

#include "common/values/arrays.h"
#include "imagesets/common/messages.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/set_location.h"
#include "interfaces/host/set_positions.h"
#include "platform/automation/safe_array.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "tests/imagesets/HxImageSetFileTifLib/plugin/set_fixture.h"
#include "tests/support/errors.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace hx::test {
namespace {

// Writes tiles, side-cars and a montage description into the scratch folder, then opens them
// through three interfaces of one plug-in object: `plugin` for sets, `documents` for a path and
// `listed` for a list of paths.
class TiledOpenTest : public TifSetTest {
protected:
    /// Tile `stem` of the pattern `index`, with its side-car at stage X `x` and Y `y`.
    PlaneFile WriteTile(std::string_view stem, int index, double x, double y = 3) const
    {
        // The index shifts the pattern, so tiles of equal size still differ in their pixels and a
        // test can tell which file a frame came from. Callers compare with directory 0, because
        // each tile is a file of one page.
        const PlaneFile page{.width = 8, .height = 6, .patternOffset = index};
        WritePlaneFile(folder / fmt::format("{}.tif", stem), {page});
        // The side-car shares the tile's stem, and its DataSize must follow the 8 x 6 of the page
        // above.
        const std::string text = fmt::format(
            "[SemImageFile]\r\nInstructName=S-4800\r\nPixelSize=12.5\r\nMagnification=1500\r\n"
            "StagePositionX={}\r\nStagePositionY={}\r\nDataSize=8x6\r\n",
            x, y);
        File(folder / fmt::format("{}.txt", stem), File::Mode::Create).Write(AsBytes(text));
        return page;
    }

    bool CanOpen(const std::filesystem::path& path) const
    {
        // Starts as false, so a call that leaves it alone counts as a refusal.
        bool result = false;
        plugin.CanOpen(PathText(path), result);
        return result;
    }

    /// Tiles Scan_0001 to Scan_0003 at stage X 100, 150 and 200, and a montage of four views.
    std::vector<PlaneFile> WriteMontage() const
    {
        std::vector<PlaneFile> pages;
        for (int i = 0; i < 3; ++i)
            pages.push_back(WriteTile(fmt::format("Scan_{:04}", i + 1), i, 100 + 50 * i));
        // Views are numbered from 1 as the tile files are, so View(2) belongs to Scan_0002. The
        // description's own name is what the tiles' names share before their number.
        const std::string montage =
            "[TsunagiInfo::CMiObject]\r\n[TsunagiInfo::CTsunagiInfo]\r\nszComment=Kidney\r\n"
            "ViewCount=3\r\ndXSize=1.6\r\ndXPitch=0.8\r\nView(1)=0 0\r\nView(2)=8 0\r\n"
            "View(3)=16 0\r\n";
        File(folder / "Scan_.ini", File::Mode::Create).Write(AsBytes(montage));
        return pages;
    }

    const api::MultipleDocumentFile documents = plugin.As<api::MultipleDocumentFile>();
    const api::MultipleDocumentFileEx listed = plugin.As<api::MultipleDocumentFileEx>();
};

TEST_F(TiledOpenTest, OpensASeriesOfSidecarTilesAsASetOfZPlanes)
{
    // Writes S_1_100, S_1_120 and S_1_140, all at one stage position, so only the number in the
    // name sets the planes apart.
    std::vector<PlaneFile> pages;
    for (int i = 0; i < 3; ++i)
        pages.push_back(WriteTile(fmt::format("S_1_{}", 100 + 20 * i), i, 40));
    // A text beside them that holds no side-car's section is none.
    File(folder / "readme.txt", File::Mode::Create).Write(AsBytes("Taken on Monday.\r\n"));
    const std::filesystem::path first = folder / "S_1_100.tif";
    EXPECT_TRUE(CanOpen(first));

    const api::ImageSets sets = Open(first);
    const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
    EXPECT_EQ(set.Name(), folder.Path().filename().u16string());
    EXPECT_EQ(set.ZPositions().PlaneCount(), 3);
    plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand);
    const api::Image image = set.FrameSource(SetLocation({})).Image();
    ASSERT_EQ(image.FrameCount(), 3);
    // Index 2 is S_1_140, written with pattern offset 2; a wrong order of the files would show
    // here.
    EXPECT_EQ(PixelBytes(image, 2), StoredSamples(pages[2], 0));
    const api::Frame frame = image.Frames({}).Item(1);
    // Z follows from the number in the file name: S_1_120 gives 120 / 1000 = 0.12. X is the
    // side-car's stage position, unscaled.
    EXPECT_DOUBLE_EQ(frame.Z(), 0.12);
    EXPECT_EQ(frame.X(), 40);
    EXPECT_FALSE(image.Attributes().HasValue(u"_HXTilingHintAutoTile", u""));
    EXPECT_TRUE(SameValue(image.Attributes().Value(u"Magnification", u""), Variant(1500.0)));
    const api::SpatialCalib calibration = image.SpatialCalibration();
    ASSERT_TRUE(calibration);
    // The side-car's PixelSize of 12.5 is expected a thousandth as large in micrometres: 12.5 /
    // 1000 = 0.0125.
    EXPECT_DOUBLE_EQ(calibration.ScaleX(), 0.0125);
    EXPECT_EQ(calibration.Unit(), hxluMicrometer);

    Variant kinds, indices;
    // Starts as true, so the check below passes only if the call itself writes false. The series
    // is a set and must not be offered as a document too.
    bool has = true;
    documents.GetDocumentInfo(PathText(first), kinds, indices, has);
    EXPECT_FALSE(has);
}

TEST_F(TiledOpenTest, OpensAMontageAsOneDocumentOfItsTiles)
{
    const std::vector<PlaneFile> pages = WriteMontage();
    const std::filesystem::path tile = folder / "Scan_0002.tif";
    // The reverse of the series: a montage's tile is refused as a set and offered as a document
    // instead.
    EXPECT_FALSE(CanOpen(tile));
    Variant kinds, indices;
    bool has = false;
    documents.GetDocumentInfo(PathText(tile), kinds, indices, has);
    ASSERT_TRUE(has);
    // A kind of 1 goes with OpenDocument and an image; the list test expects 2 for a series, which
    // opens as an image set.
    EXPECT_EQ(HXU::ToVector<LONG>(kinds), std::vector<LONG>{1});

    api::Image image;
    documents.OpenDocument(PathText(tile), Variant(LONG{0}), hxicfFramesOnDemand, image);
    ASSERT_TRUE(image);
    EXPECT_EQ(image.Name(), u"Kidney");
    EXPECT_TRUE(image.Visible());
    // The path names the second tile alone, yet the document holds all three, in the order of the
    // views.
    ASSERT_EQ(image.FrameCount(), 3);
    EXPECT_EQ(PixelBytes(image, 1), StoredSamples(pages[1], 0));
    // Frames count from 0 and views from 1, so frame 2 takes its X of 16 from View(3).
    EXPECT_EQ(image.Frames({}).Item(2).X(), 16);
    const api::Attributes hints = image.Attributes();
    // 0.8 um over pixels of 0.0125 um.
    EXPECT_TRUE(SameValue(hints.Value(u"_HXTilingHintXOverlap", u""), Variant(70.0)));
    EXPECT_TRUE(SameValue(hints.Value(u"_HXTilingHintFlipTopBottom", u""), Variant(LONG{1})));
    EXPECT_EQ(image.SpatialCalibration().Name(), u"Kidney");
}

TEST_F(TiledOpenTest, AMontageThatPlacesATileBeyondAnyPositionIsNone)
{
    // The tile then opens as the file that it is.
    const std::vector<PlaneFile> pages = WriteMontage();
    // 1e400 lies beyond the largest double, about 1.8e308, so no finite position can hold it. One
    // case has it in X and the other, negative, in Y.
    for (const char* views : {"View(1)=0 0\r\nView(2)=1e400 0\r\nView(3)=16 0",
                              "View(1)=0 0\r\nView(2)=8 0\r\nView(3)=16 -1e400"}) {
        SCOPED_TRACE(views);
        const std::string montage =
            fmt::format("[TsunagiInfo::CMiObject]\r\n[TsunagiInfo::CTsunagiInfo]\r\n"
                        "szComment=Kidney\r\nViewCount=3\r\ndXSize=1.6\r\ndXPitch=0.8\r\n{}\r\n",
                        views);
        File(folder / "Scan_.ini", File::Mode::Create).Write(AsBytes(montage));
        // Declared inside the loop, so that the second case can't pass on the image that the first
        // one opened.
        api::Image image;
        documents.OpenDocument(PathText(folder / "Scan_0002.tif"), Variant(LONG{0}),
                               hxicfFramesOnDemand, image);
        ASSERT_TRUE(image);
        EXPECT_EQ(image.FrameCount(), 1);
        // The one frame must be Scan_0002 itself, the path that was asked for, hence pages[1].
        EXPECT_EQ(PixelBytes(image, 0), StoredSamples(pages[1], 0));
    }
}

TEST_F(TiledOpenTest, OpensAMontageWhoseFirstTileIsMissingWithThatTileBlack)
{
    const std::vector<PlaneFile> pages = WriteMontage();
    // Only the image goes; its side-car and its line in the montage description stay.
    std::filesystem::remove(folder / "Scan_0001.tif");
    api::Image image;
    documents.OpenDocument(PathText(folder / "Scan_0002.tif"), Variant(LONG{0}),
                           hxicfFramesOnDemand, image);
    ASSERT_TRUE(image);
    ASSERT_EQ(image.FrameCount(), 3);
    // A tile of 8 x 6 samples at 8 bits is 48 bytes, all zero when black. The missing tile keeps
    // its place, so the third tile is still frame 2.
    EXPECT_EQ(PixelBytes(image, 0), Bytes(8 * 6, 0));
    EXPECT_EQ(PixelBytes(image, 2), StoredSamples(pages[2], 0));
}

TEST_F(TiledOpenTest, OpensAListOfTilesAsADocumentOrASet)
{
    // The pages are not kept, as this test checks kinds, positions and counts but no pixels.
    WriteMontage();
    std::vector<std::u16string> names;
    for (int i = 1; i <= 3; ++i)
        names.push_back(PathText(folder / fmt::format("Scan_{:04}.tif", i)));
    const Variant list = Variant(SafeArray::From(names));
    Variant kinds, indices;
    bool has = false;
    listed.GetDocumentInfo(list, kinds, indices, has);
    ASSERT_TRUE(has);
    EXPECT_EQ(HXU::ToVector<LONG>(kinds), std::vector<LONG>{1});
    api::Image image;
    listed.OpenDocument(list, Variant(LONG{0}), hxicfFramesOnDemand, image);
    ASSERT_TRUE(image);
    // Stage steps of 50 over a pitch of 0.8.
    EXPECT_DOUBLE_EQ(image.Frames({}).Item(2).X(), 200 * 0.016);
    api::ImageSet none;
    // A montage is an image document, so asking for it as an image set must leave the result null.
    listed.OpenDocumentImageSets(list, Variant(LONG{0}), 0, none);
    EXPECT_FALSE(none);

    // Without the description the folder holds no montage, and the tiles written next form a plain
    // series.
    std::filesystem::remove(folder / "Scan_.ini");
    for (int i = 0; i < 3; ++i)
        WriteTile(fmt::format("S_1_{}", 100 + 20 * i), i, 0);
    // S_1_120 is in the folder but not in the list, so the two planes expected below show that the
    // list alone decides which files are used.
    const Variant series = Variant(SafeArray::From(
        std::vector{PathText(folder / "S_1_100.tif"), PathText(folder / "S_1_140.tif")}));
    listed.GetDocumentInfo(series, kinds, indices, has);
    ASSERT_TRUE(has);
    EXPECT_EQ(HXU::ToVector<LONG>(kinds), std::vector<LONG>{2});
    api::ImageSet set;
    listed.OpenDocumentImageSets(series, Variant(LONG{0}), hxicfFramesOnDemand, set);
    ASSERT_TRUE(set);
    EXPECT_EQ(set.ImageCount(), 1);
    EXPECT_EQ(set.ZPositions().PlaneCount(), 2);

    // One tile makes no document. `has` is still true from the series, so the check needs the call
    // to write false, and opening the list anyway must report an error.
    const Variant single = Variant(SafeArray::From(std::vector{names.front()}));
    listed.GetDocumentInfo(single, kinds, indices, has);
    EXPECT_FALSE(has);
    EXPECT_REPORTED(imagesets::kCorruptSetHeader,
                    listed.OpenDocument(single, Variant(LONG{0}), 0, image));
}

TEST_F(TiledOpenTest, PlacesAListedTileThatStartsTheNextRowUnderTheFirst)
{
    // Two tiles of a row 50 apart, and the next row's first tile 30 below the first: stage steps
    // over the montage's pitch of 0.8.
    const std::pair<double, double> stages[] = {{100, 3}, {150, 3}, {100, 33}};
    std::vector<std::u16string> names;
    for (int i = 0; i < 3; ++i) {
        const std::string stem = fmt::format("Scan_{:04}", i + 1);
        WriteTile(stem, i, stages[i].first, stages[i].second);
        names.push_back(PathText(folder / (stem + ".tif")));
    }
    File(folder / "Scan_.ini", File::Mode::Create)
        .Write(AsBytes("[TsunagiInfo::CMiObject]\r\n[TsunagiInfo::CTsunagiInfo]\r\n"
                       "ViewCount=3\r\ndXSize=1.6\r\n"
                       "dXPitch=0.8\r\nView(1)=0 0\r\nView(2)=8 0\r\nView(3)=0 6\r\n"));
    api::Image image;
    listed.OpenDocument(Variant(SafeArray::From(names)), Variant(LONG{0}), hxicfFramesOnDemand,
                        image);
    ASSERT_TRUE(image);
    // The expected X values are 1.6, 2.4 and 1.6: the third tile returns to the first one's X.
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(image.Frames({}).Item(i).X(), stages[i].first * 0.016) << i;
}

} // namespace
} // namespace hx::test
