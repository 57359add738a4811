// Folder and tiled sets, from descriptions filled here as their source readers would fill them.

#include "HxStreamLib/formats/png/png_codec.h"
#include "common/errors/codes.h"
#include "common/host_access/extended_properties.h"
#include "common/values/arrays.h"
#include "imagesets/HxImageSetFileTifLib/plugin/folder_set.h"
#include "imagesets/HxImageSetFileTifLib/tiles/tile_decoding.h"
#include "imagesets/common/messages.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/host_members.types.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_location.h"
#include "interfaces/host/set_positions.h"
#include "platform/files/paths.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"
#include "tests/support/errors.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <cstring>

namespace hx::test {
namespace {

using namespace tifset;

// Gives each test a scratch folder, the opener plugin and the host's progress meter. Descriptions
// are filled by hand, so the tests reach image making without a source reader, and the pixel
// checks compare against the same PlaneFile that wrote each file.
class FolderSetTest : public HostTest {
protected:
    /// Frame f of channel c is the file "cF.tif", each a page of a pattern of its own.
    FolderSetDescription FolderOfFiles(int channels, int frames)
    {
        FolderSetDescription description{.isFolderSet = true, .setComment = u"2019 run"};
        description.filePath = PathText(folder.Path());
        description.tileFolder = folder.Path();
        description.channelCount = channels;
        description.framesPerChannel = frames;
        description.frameCount = channels * frames;
        description.tileWidth = page.width;
        description.tileHeight = page.height;
        description.tileBitsPerSample = 16;
        // Files are numbered channel by channel, so frame f of channel c is file c * frames + f.
        // With 3 channels of 2 frames, frame 1 of channel 2 is file 5. The name list has to keep
        // this order, since a frame finds its file by its place in it.
        for (int i = 0; i < channels * frames; ++i) {
            const std::string name = fmt::format("c{}.tif", i);
            WritePlaneFile(folder / name, {FileOf(i)});
            // The names are plain ASCII, so widening them byte by byte gives correct UTF-16.
            description.tileFileNames.push_back(std::u16string(name.begin(), name.end()));
        }
        return description;
    }

    /// The one page of file i.
    PlaneFile FileOf(int i) const
    {
        PlaneFile file = page;
        // The offset sets each file's pattern apart, so a frame read from the wrong file fails the
        // pixel comparison instead of passing by chance.
        file.patternOffset = i;
        return file;
    }

    api::ImageSet NewSet() const
    {
        return engine.CreateObject(u"HxImageSetLib.HxImageSets", engine, u"ImageSets")
            .As<api::ImageSets>()
            .Add(u"set");
    }

    // Wraps a copy of the description in a shared source and makes the images in the given set.
    // Passing {} as the set stands for making them without one.
    std::vector<api::Image> Create(const FolderSetDescription& description,
                                   const api::ImageSet& set)
    {
        const ImageMaking making{engine, engine.Raw(), plugin.Raw(), progress};
        return CreateFolderSetImages(making, std::make_shared<FolderSetSource>(description), set,
                                     0);
    }

    ScratchFolder folder;
    const PlaneFile page{.width = 6, .height = 4, .bits = 16};
    const api::ImageSetFile plugin =
        api::ImageSetFile::Create(u"HxImageSetFileTifLib.HxImageSetFileTif");
    HXU::CHxProgressMeter progress{engine.Progress()};
};

TEST_F(FolderSetTest, DescribesFoldersAndTiledSetsOnTheirSets)
{
    FolderSetDescription description{
        .isFolderSet = true, .setComment = u"run", .filePath = u"/data/run"};
    description.channelCount = 2;
    description.channelTints = {0, 0xFFFFFF};
    description.zCount = 7;
    // Both ends of the Z range are equal here, so it spans nothing and the folder set falls back
    // to plane numbers: 7 planes give the range 0 to 6.
    description.zRangeMin = description.zRangeMax = 3;
    description.frameCount = 14;
    const api::ImageSet folderSet = NewSet();
    FillTiledImageSet(folderSet, description);
    EXPECT_EQ(folderSet.Length(hxsdChannel, {}), 2);
    EXPECT_EQ(folderSet.Length(hxsdZ, {}), 7);
    EXPECT_EQ(folderSet.Channels().Item(0).Tint(), 0);
    EXPECT_EQ(folderSet.Channels().Item(1).Tint(), 0xFFFFFF);
    EXPECT_EQ(HXU::ToVector<double>(folderSet.ZPositions().Range()), (std::vector<double>{0, 6}));
    EXPECT_EQ(folderSet.CurrentLocation().Index(hxsdZ), 3);
    EXPECT_EQ(folderSet.FileName(), u"/data/run");

    // The same description without the folder flag. The channel dimension now has length 1
    // although channelCount is still 2, and the Z range, which has a real extent this time, is
    // taken over as 2.5 to 8.5.
    description.isFolderSet = false;
    description.zRangeMin = 2.5;
    description.zRangeMax = 8.5;
    const api::ImageSet tiledSet = NewSet();
    FillTiledImageSet(tiledSet, description);
    EXPECT_EQ(tiledSet.Length(hxsdChannel, {}), 1);
    EXPECT_EQ(HXU::ToVector<double>(tiledSet.ZPositions().Range()),
              (std::vector<double>{2.5, 8.5}));

    // With one channel and one plane there is nothing to step through, so the set gets neither
    // channel entries nor Z planes.
    description.channelCount = 1;
    description.zCount = 1;
    const api::ImageSet single = NewSet();
    FillTiledImageSet(single, description);
    EXPECT_EQ(single.Channels().Count(), 0);
    EXPECT_EQ(single.ZPositions().PlaneCount(), 0);
}

TEST_F(FolderSetTest, MakesAnImagePerChannelThatReadsEachFrameFromItsFile)
{
    FolderSetDescription description = FolderOfFiles(3, 2);
    // Two names for three channels: the third has to fall back to a name made from its number
    // counted from 1, "Channel 3", which then also appears in its description.
    description.channelNames = {u"DAPI", u"FITC"};
    description.firstTileStageX = 1.5;
    // Z positions and dates are listed per frame of a channel, not per file, so each channel uses
    // the same two entries. Frame 1 of channel 1 is file 3, yet it takes entry 1: Z 5 and date
    // 36527.
    description.zPositions = {4, 5};
    description.frameDates = {36526, 36527};
    description.semAcceleratingVoltage = 5;
    const api::ImageSet set = NewSet();
    const std::vector<api::Image> images = Create(description, set);

    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(set.ImageCount(), 3);
    EXPECT_EQ(images[2].Name(), u"Channel 3");
    EXPECT_EQ(images[2].Description(), u"Image for channel 'Channel 3' for set '2019 run'");
    // Channel 2, frame 1 is file 2 * 2 + 1 = 5. The last file is read before the first, so the
    // result cannot depend on reading frames in order.
    EXPECT_EQ(PixelBytes(images[2], 1), StoredSamples(FileOf(5), 0));
    EXPECT_EQ(PixelBytes(images[0], 0), StoredSamples(FileOf(0), 0));
    EXPECT_EQ(set.LoadedFrames(), 6);

    const api::Frame frame = images[1].Frames({}).Item(1);
    EXPECT_EQ(frame.X(), 1.5);
    EXPECT_EQ(frame.Z(), 5);
    EXPECT_EQ(frame.Time(), 36527);
    EXPECT_TRUE(images[1].Attributes().HasValue(u"AcceleratingVoltage", u""));
    // The description gives an accelerating voltage but no magnification, and a value that was not
    // given must leave no attribute behind.
    EXPECT_FALSE(images[1].Attributes().HasValue(u"Magnification", u""));

    // Without a set, only the first channel is made.
    EXPECT_EQ(Create(description, {}).size(), 1u);
}

TEST_F(FolderSetTest, GivesTileDocumentsTheirTilePositionsAndTilingHints)
{
    FolderSetDescription description = FolderOfFiles(1, 12);
    description.isFolderSet = false;
    description.isTiledSet = true;
    // Ten positions for twelve tiles. Frame 9 takes the last one, X 90, while frames 10 and 11 are
    // left without any position instead of being placed at 0.
    description.tileXPositions = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    description.tileYPositions = std::vector<double>(10, 7);
    // Only the Y overlap is given, so the X overlap hint has to be absent altogether, not present
    // with a value of zero.
    description.tileOverlapY = 12.5;
    const std::vector<api::Image> images = Create(description, {});
    ASSERT_EQ(images.size(), 1u);
    const api::Image tiles = images[0];
    EXPECT_EQ(tiles.Name(), u"2019 run");
    EXPECT_EQ(tiles.Description(), u"Image for set '2019 run'");
    EXPECT_EQ(tiles.Frames({}).Item(9).X(), 90);
    EXPECT_FALSE(tiles.Frames({}).Item(11).HasXY());
    const api::Attributes hints = tiles.Attributes();
    EXPECT_TRUE(SameValue(hints.Value(u"_HXTilingHintAutoTile", u""), Variant(LONG{1})));
    EXPECT_FALSE(hints.HasValue(u"_HXTilingHintXOverlap", u""));
    EXPECT_TRUE(SameValue(hints.Value(u"_HXTilingHintYOverlap", u""), Variant(12.5)));
    // A tile without a position still reads its pixels from its own file.
    EXPECT_EQ(PixelBytes(tiles, 11), StoredSamples(FileOf(11), 0));
}

TEST_F(FolderSetTest, OpensATiledSourceAsASetOfItsOwnOrAsOneDocument)
{
    FolderSetDescription description = FolderOfFiles(2, 3);
    description.isFolderSet = false;
    const ImageMaking making{engine, engine.Raw(), plugin.Raw(), progress};
    const auto source = std::make_shared<FolderSetSource>(description);
    const api::ImageSet set = OpenTiledSetImageSets(making, source, 0);
    EXPECT_EQ(set.Name(), u"2019 run");
    EXPECT_EQ(set.ImageCount(), 2);
    EXPECT_FALSE(set.Updating());
    // The set carries a reference to the plugin object that opened it. It is compared through
    // Unknown because COM identity holds for IUnknown, not for arbitrary interface pointers.
    const api::ObjMgrItem opener = HXU::GetExtendedPropertyItem(set.Raw(), hxhmImageSetFile);
    ASSERT_TRUE(opener);
    EXPECT_TRUE(api::Unknown(ObjectOf(opener.Value())) == plugin);

    // A set whose images cannot be made leaves no set behind.
    FolderSetDescription unmade = description;
    // A negative width makes image creation fail after the source itself was built. The change is
    // made on a copy because the description is used again below.
    unmade.tileWidth = -1;
    const auto sets = engine.CreateObject(u"HxImageSetLib.HxImageSets", engine, u"ImageSets")
                          .As<api::ImageSets>();
    // Counted after the first set was opened, so the comparison below concerns only what the
    // failed call adds.
    const LONG before = sets.Count();
    EXPECT_THROW(OpenTiledSetImageSets(making, std::make_shared<FolderSetSource>(unmade), 0),
                 Error);
    EXPECT_EQ(sets.Count(), before);

    // Opened as one document, the same six files give a single image of 3 frames, the frames of
    // one channel.
    description.isTiledSet = true;
    const api::Image tiles =
        CreateTileDocumentImage(making, std::make_shared<FolderSetSource>(description), 0);
    EXPECT_EQ(tiles.FrameCount(), 3);
    EXPECT_TRUE(tiles.Attributes().HasValue(u"_HXTilingHintAutoTile", u""));
}

TEST_F(FolderSetTest, LeavesAFrameWithoutItsFileBlackAndFailsOnOneThatTheFrameCannotHold)
{
    FolderSetDescription description{.isFolderSet = true, .setComment = u"grey"};
    description.tileFolder = folder.Path();
    description.framesPerChannel = description.frameCount = 4;
    description.tileWidth = 3;
    description.tileHeight = 2;
    description.tileImageKind = kTilePng;
    // One name for each case: a file that fits, a file that does not exist, no name at all, and a
    // file wider than the frame.
    description.tileFileNames = {u"a.png", u"absent.png", u"", u"wide.png"};
    for (const auto& [name, width] : {std::pair{"a.png", 3}, std::pair{"wide.png", 4}}) {
        stream::PngEncoder png(folder / name);
        png.Begin({width, 2, 1, 8}, 6);
        // The row holds enough bytes for the wider file; the 3 pixel wide one uses just the first
        // three.
        const Bytes row = {10, 20, 30, 40};
        png.WriteRow(row);
        png.WriteRow(row);
        png.Finish();
    }
    const api::Image image = Create(description, NewSet()).front();
    EXPECT_EQ(PixelBytes(image, 0), (Bytes{10, 20, 30, 10, 20, 30}));
    EXPECT_EQ(PixelBytes(image, 1), Bytes(6, 0));
    EXPECT_EQ(PixelBytes(image, 2), Bytes(6, 0));
    // Creating the image succeeded in spite of the wide file. The mismatch of 4 pixels against 3
    // comes up only when that frame's pixels are asked for, and it is reported as an error instead
    // of being cropped.
    EXPECT_ERROR(HXU::ReportedCode(imagesets::kCorruptSetData), PixelBytes(image, 3));
}

TEST_F(FolderSetTest, FramesAreBlackWhereTheirFilesGiveNothingInMemoryThatHeldOtherPixels)
{
    // Frames of a size whose memory the host reuses without clearing it for this storage.
    constexpr int kSide = 1536;
    FolderSetDescription description{.isFolderSet = true, .setComment = u"grey"};
    description.tileFolder = folder.Path();
    description.framesPerChannel = description.frameCount = 3;
    description.tileWidth = description.tileHeight = kSide;
    description.tileImageKind = kTilePng;
    description.tileFileNames = {u"small.png", u"absent.png", u""};
    // A picture of 2 by 1 pixels in a frame of 1536 by 1536: the file covers two pixels and the
    // rest of the frame has to be cleared.
    stream::PngEncoder png(folder / "small.png");
    png.Begin({2, 1, 1, 8}, 6);
    png.WriteRow(Bytes{10, 20});
    png.Finish();
    const api::Image image = Create(description, NewSet()).front();
    // Adds a fourth frame, index 3, for which the description has no file name.
    image.AppendFrames(1);

    // Fills an image of the same size with 7s and lets it go on return, so that its memory is free
    // to be handed to the next frame. A frame that is not cleared would then show 7s where black
    // is expected.
    const auto leaveOtherPixels = [&] {
        const api::Image other = NewImage(hxptGray8, kSide, kSide);
        const api::ImageData view = other.CreateDataAccess(Variant(), hxiiAllChannels, 0);
        for (int y = 0; y < kSide; ++y)
            std::memset(view.RowPointer(y, hxdaWrite), 7, kSide);
    };
    Bytes small(kSide * kSide, 0);
    small[0] = 10;
    small[1] = 20;
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        // Repeated before every read, since the read of the previous frame may have taken up the
        // memory left over earlier.
        leaveOtherPixels();
        EXPECT_EQ(PixelBytes(image, frame), frame == 0 ? small : Bytes(kSide * kSide, 0));
    }
}

TEST_F(FolderSetTest, ACancelEndsTheLoadAfterTheChannelInHand)
{
    const FolderSetDescription description = FolderOfFiles(3, 1);
    const api::ImageSet set = NewSet();
    int steps = 0;
    const ProgressRecorder recorder([&](const ProgressRecorder::Report& report) {
        // Steps alone are counted, because && leaves the counter untouched for other events.
        // Returning true at the second step asks for the cancel.
        return report.event == hxpeStepped && ++steps == 2;
    });
    EXPECT_ERROR(E_ABORT, Create(description, set));
    // The images of the first two channels stay in the set and the third is never made, so a
    // cancel does not undo finished channels.
    EXPECT_EQ(set.ImageCount(), 2);
}

} // namespace
} // namespace hx::test
