/*
 * Checks that frame sources which the host adds to a set after it was read reach the reader's own
 * record of that set. The test reads a document of two resolution levels, adds a level and two
 * frame sources through the host's interfaces, and then calls RefreshFrameIndex to bring the
 * record up to date. The frames from the file have to keep their numbers while the index grows
 * around them.
 */
#include "imagesets/HxImageSetFileHxsLib/reader/added_frames.h"

#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/set_positions.h"
#include "platform/automation/variant.h"
#include "platform/files/paths.h"
#include "tests/imagesets/HxImageSetFileHxsLib/plugin/set_document.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/mutations.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using namespace imagesets;

struct AddedFramesTest : HostTest {
    AddedFramesTest()
    {
        WritePlaneFile(folder / "c0.tif", std::vector<PlaneFile>(6, PlaneFile{}));
        // The size differs from that of the default planes, so an entry of 40 by 15 can only come
        // from this file.
        WritePlaneFile(folder / "wide.tif", {PlaneFile{.width = 40, .height = 15}});
    }

    ScratchFolder folder;
    FrameFileReader frames;
};

TEST_F(AddedFramesTest, FieldsOfALevelThatTheHostAddedAreReadFromTheirFiles)
{
    const std::filesystem::path path = folder / "slide.xml";
    const XmlDocument document = XmlDocument::FromBytes(BytesOf(kTwoLevelSet));
    const auto sets = engine.CreateObject(u"HxImageSetLib.HxImageSets", engine, u"ImageSets")
                          .As<api::ImageSets>();
    const auto plugin = api::ImageSetFile::Create(u"HxImageSetFileHxsLib.HxImageSetFileHxs");
    OpenedSets records;
    ReadSetFile(document.Root(), path, {.sets = sets}, std::nullopt,
                {.engine = engine, .plugin = plugin.Raw(), .parent = engine.Raw()}, records);
    OpenedSet& opened = *records.front();
    // A reference, not a copy, so the checks after the refresh see the updated record.
    const SetRecord& record = opened.record;
    // Two levels of two fields make four places, and the last of them is empty.
    ASSERT_EQ(record.FramesPerChannel(), 4);
    ASSERT_EQ(record.FindFrame(0, 3), nullptr);

    // A third level of one field, and a second field of the half-size level, which is placed
    // before it: only the field beyond the file's own is new.
    opened.resolutions.Add(0, 0, 0, 0, 0.25, 0.25, true).ScanPositions().SetXNumber(1);
    const std::u16string frameFile = PathText(folder / "c0.tif");
    opened.set.AddFrameSource(Variant(frameFile), 3,
                              SetLocation({{hxsdScanPosition, 1}, {hxsdUser1, 1}}));
    opened.set.AddFrameSource(Variant(PathText(folder / "wide.tif")), 0,
                              SetLocation({{hxsdScanPosition, 0}, {hxsdUser1, 2}}));
    RefreshFrameIndex(opened, frames);

    // Three levels of two fields make 3 * 2 = 6 places. The source added at User1 2 and scan
    // position 0 stands at 2 * 2 + 0 = 4.
    EXPECT_EQ(record.FramesPerChannel(), 6);
    ASSERT_EQ(record.Levels().size(), 3);
    EXPECT_EQ(record.Levels().front().xResolution, 0.25);
    // The frames of the file keep their places under the wider numbering.
    for (const auto& [frame, fileFrame] : {std::pair{0, 0}, {1, 1}, {2, 2}}) {
        const FrameSourceEntry* entry = record.FindFrame(0, frame);
        ASSERT_NE(entry, nullptr) << frame;
        EXPECT_EQ(entry->fileFrame, fileFrame);
    }
    EXPECT_EQ(record.FindFrame(0, 3), nullptr);
    const FrameSourceEntry* added = record.FindFrame(0, 4);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->filePath, folder / "wide.tif");
    EXPECT_EQ(added->fileSeries, 0);
    // AddFrameSource was given only a path, a frame and a location, so the size and depth must
    // have been read from the file.
    EXPECT_EQ(added->xSize, 40);
    EXPECT_EQ(added->ySize, 15);
    EXPECT_EQ(added->bitDepth, 8);
    EXPECT_EQ(record.FindFrame(0, 5), nullptr);
}

} // namespace
} // namespace hx::test
