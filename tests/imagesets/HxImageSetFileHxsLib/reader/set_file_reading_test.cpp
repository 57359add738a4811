/*
 * Opens set files that are put together as text, to pin down how the plug-in treats unusual or
 * damaged ones: frames without a place, a position beyond the frames, sets that cannot be read,
 * gaps in a tile grid. Some tests then save the set and check the text, because the plug-in must
 * be able to open what it wrote itself. The small functions at the top build the XML, and the
 * fixture writes it to a scratch folder against which relative frame paths are resolved.
 */
#include "common/errors/codes.h"
#include "imagesets/common/messages.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/set_templates.h"
#include "platform/automation/bstr.h"
#include "platform/automation/variant.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "tests/imagesets/plugin_fixture.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"
#include "tests/support/mutations.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace hx::test {
namespace {

using namespace imagesets;

// The location goes in as ready-made XML before the frame source, and an empty text gives a frame
// without a place. Size and depth are fixed, so the tests differ only in where a frame stands and
// which file and frame it names.
std::string SourceData(std::string_view location, std::string_view file, int frame)
{
    return fmt::format(R"(<SourceData>{}<FrameSource filePath="{}" fileFrame="{}" xSize="37" )"
                       R"(ySize="29" dataType="1" interpretation="1" bitDepth="8"/></SourceData>)",
                       location, file, frame);
}

// Wraps the sets in the root element with its identification and version; the sets are inserted as
// they are, so damaged ones can be passed too.
std::string SetFile(std::string_view sets)
{
    return fmt::format(R"(<ImageSets fileID="Tervane Image Sets" fileVersion="1">{}</ImageSets>)",
                       sets);
}

struct SetFileReadingTest : SetPluginTest {
    SetFileReadingTest() : SetPluginTest(u"HxImageSetFileHxsLib.HxImageSetFileHxs") {}

    std::filesystem::path Write(const std::string& text) const
    {
        // The name is fixed, so each call replaces the file of the call before. A test that needs
        // two documents has to open the first before it writes the second.
        return WriteFile("sets.xml", BytesOf(text));
    }

    /// What a set file's only set is saved as; the saved file must open again.
    std::string SaveAgain(const std::string& text) const
    {
        const api::ImageSetFile plugin = NewPlugin();
        api::ImageSets sets;
        plugin.Open(PathText(Write(text)), sets);
        const std::filesystem::path saved = folder / "saved.xml";
        const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
        plugin.Save(Variant(ComPtr<IUnknown>(set.Raw())), PathText(saved), Variant(), 0x100000);
        api::ImageSets again;
        // Nothing is read from this collection: the call is there to fail the test if a fresh
        // plug-in cannot open the saved file.
        NewPlugin().Open(PathText(saved), again);
        return std::string(AsText(ReadWholeFile(saved)));
    }
};

TEST_F(SetFileReadingTest, AFrameWithoutALocationIsTheSetsOnlyOneOrNone)
{
    // Among frames that have their places, one without a place belongs to none of them.
    const std::string stack = SetFile(
        R"(<ImageSet name="stack"><Dimensions><Dimension dimType="ZPositions" dimLength="2"/>)"
        R"(</Dimensions><ImageData>)" +
        SourceData(R"(<Location dimIndex="0" location="0"/>)", "z.tif", 0) +
        SourceData(R"(<Location dimIndex="0" location="1"/>)", "z.tif", 1) +
        SourceData("", "stray.tif", 7) + "</ImageData></ImageSet>");
    const api::ImageSetFile plugin = NewPlugin();
    api::ImageSets sets;
    plugin.Open(PathText(Write(stack)), sets);
    const api::ImageSet set = sets.Item(Variant(0));
    // The text lists three sources and two remain. Had the one without a place been put at index
    // 0, the origin would name stray.tif and frame 7.
    EXPECT_EQ(set.FrameSources().Count(), 2);
    const api::FrameSource origin = set.FrameSource(SetLocation({{hxsdZ, 0}}));
    EXPECT_EQ(ToPath(origin.FilePath()), folder / "z.tif");
    EXPECT_EQ(origin.FileFrame(), 0);

    // A set of one frame is written without any, and its frame stands at the origin.
    const std::string single = SetFile(R"(<ImageSet name="one"><Dimensions/><ImageData>)" +
                                       SourceData("", "one.tif", 3) + "</ImageData></ImageSet>");
    api::ImageSets others;
    plugin.Open(PathText(Write(single)), others);
    const api::FrameSource only =
        others.Item(Variant(others.Count() - 1)).FrameSource(SetLocation({}));
    // Stops the test before the lines below use a frame source that is not there.
    ASSERT_TRUE(only);
    EXPECT_EQ(ToPath(only.FilePath()), folder / "one.tif");
    EXPECT_EQ(only.FileFrame(), 3);
}

TEST_F(SetFileReadingTest, APlaceBeyondTheFramesLeavesTheSetAtItsFirstIndexThere)
{
    // Two channels of a stack of two; the file stands at channel 1 and at a plane the stack lacks.
    std::string sources;
    // The dimension indexes follow the order of the Dimension elements, so 0 is the channel and 1
    // the plane. The file frame is 2 * c + z: channel 1, plane 0 is frame 2.
    for (int c = 0; c < 2; ++c)
        for (int z = 0; z < 2; ++z)
            sources += SourceData(fmt::format(R"(<Location dimIndex="0" location="{}"/>)"
                                              R"(<Location dimIndex="1" location="{}"/>)",
                                              c, z),
                                  "f.tif", 2 * c + z);
    const std::string text =
        SetFile(R"(<ImageSet name="s"><Dimensions><Dimension dimType="Channels" dimLength="2"/>)"
                R"(<Dimension dimType="ZPositions" dimLength="2"/></Dimensions><ImageData>)" +
                sources +
                R"(</ImageData><CurrentLocation><Location dimIndex="0" location="1"/>)"
                R"(<Location dimIndex="1" location="7"/></CurrentLocation></ImageSet>)");
    api::ImageSets sets;
    NewPlugin().Open(PathText(Write(text)), sets);
    const api::ImageSetLocations current = sets.Item(Variant(0)).CurrentLocation();
    // Only the dimension that is out of range is reset. Plane 7 of a stack of two becomes 0, not
    // the nearest plane 1, and channel 1 stays as the file gave it.
    EXPECT_EQ(std::pair(current.Index(hxsdChannel), current.Index(hxsdZ)), std::pair(1, 0));

    // A stack whose file lists no frame stands at its origin.
    const std::string empty =
        SetFile(R"(<ImageSet name="e"><Dimensions><Dimension dimType="ZPositions" dimLength="4"/>)"
                R"(</Dimensions><CurrentLocation><Location dimIndex="0" location="3"/>)"
                R"(</CurrentLocation></ImageSet>)");
    api::ImageSets others;
    NewPlugin().Open(PathText(Write(empty)), others);
    // Index 3 is within the length of 4, but with no frame listed there is none to stand at, so
    // the position falls back to 0.
    EXPECT_EQ(others.Item(Variant(0)).CurrentLocation().Index(hxsdZ), 0);
}

TEST_F(SetFileReadingTest, AProbeTakesAFileAsOpeningItDoesWhereAnySetThatReadsDecides)
{
    const std::string good = R"(<ImageSet name="good"/>)";
    // A frame count of 0 is what makes this set unreadable.
    const std::string bad = R"(<ImageSet name="bad" frameCount="0"/>)";
    // One readable set is enough, whether it comes first or last; the error is returned only when
    // no set can be read.
    const std::pair<std::string, HRESULT> cases[] = {
        {bad + good, S_OK},
        {good + bad, S_OK},
        {bad + bad, HXU::ReportedCode(kCorruptSetHeader)},
    };
    for (const auto& [sets, expected] : cases) {
        const Bstr path(PathText(Write(SetFile(sets))));
        VARIANT_BOOL answer = VARIANT_FALSE;
        // The probe and the opening each get a new plug-in, so neither can reuse what the other
        // found. Both must return the same code, and the answer must be true exactly when that
        // code is S_OK.
        EXPECT_EQ(NewPlugin().Raw()->CanOpen(path.Get(), &answer), expected) << sets;
        EXPECT_EQ(answer == VARIANT_TRUE, expected == S_OK) << sets;
        IHxImageSets* opened = nullptr;
        EXPECT_EQ(NewPlugin().Raw()->Open(path.Get(), &opened), expected) << sets;
        // The raw call hands over a reference that the test has to release; after a failure the
        // pointer may still be null.
        if (opened)
            opened->Release();
    }
}

TEST_F(SetFileReadingTest, EveryTemplateIsReadAndTheLastOneDecides)
{
    const std::string good = R"(<ImageSet name="good"/>)";
    const std::string bad = R"(<ImageSet name="bad" imageCount="-1"/>)";
    const auto info = NewPlugin().As<api::ImageSetFileInfo>();
    api::ImageSetTemplates read;
    // An unreadable template is passed over when a good one follows it. In the reverse order
    // below, the same two give an error, unlike sets, where the order makes no difference.
    info.OpenTemplates(PathText(Write(SetFile(bad + good))), read);
    ASSERT_EQ(read.Count(), 1);
    EXPECT_EQ(read.Item(0).Name(), u"good");
    api::ImageSetTemplates failed;
    EXPECT_ERROR(HXU::ReportedCode(kCorruptSetHeader),
                 info.OpenTemplates(PathText(Write(SetFile(good + bad))), failed));
}

TEST_F(SetFileReadingTest, ATileGridWithAGapInItsLocationsOpensAgainOnceSaved)
{
    // The grid is two tiles wide and one high, but its locations are numbered 0 and 2, so the
    // highest index is beyond the number of tiles.
    const std::string levels = SetFile(
        R"(<ImageSet name="slide"><Resolutions nativeWidth="74" nativeHeight="29">)"
        R"(<Resolution xResolution="1" yResolution="1"><ScanPositions scanType="1" xNumber="2" )"
        R"(yNumber="1" xExtent="37" yExtent="29">)"
        R"(<ScanLocation locationIndex="0" xPosition="0" yPosition="0"/>)"
        R"(<ScanLocation locationIndex="2" xPosition="37" yPosition="0"/>)"
        R"(</ScanPositions></Resolution></Resolutions><ImageData>)" +
        SourceData("", "one.tif", 0) + "</ImageData></ImageSet>");
    const std::string saved = SaveAgain(levels);
    // Index 1 would appear if the save filled the gap with a location or renumbered 2 to close it;
    // the file must do neither.
    EXPECT_THAT(saved, testing::Not(testing::HasSubstr(R"(locationIndex="1")")));
    EXPECT_THAT(saved, testing::HasSubstr(R"(locationIndex="2")"));
}

TEST_F(SetFileReadingTest, ASetOfOnePlaneOrOfNoneOpensAgainOnceSaved)
{
    // The same counts are expected for a set of one frame and for an empty one. The empty set
    // cannot be written with a frame count of 0, since the reader takes that as a corrupt header.
    const std::string counts = R"(dimensionCount="1" imageCount="0" frameCount="1")";
    const std::string one =
        SaveAgain(SetFile(R"(<ImageSet name="one"><ImageData>)" + SourceData("", "one.tif", 0) +
                          "</ImageData></ImageSet>"));
    EXPECT_THAT(one, testing::HasSubstr(counts));
    const std::string none = SaveAgain(SetFile(R"(<ImageSet name="none"/>)"));
    EXPECT_THAT(none, testing::HasSubstr(counts));
    // This attribute is what tells the empty set from the set of one frame, as their counts are
    // equal.
    EXPECT_THAT(none, testing::HasSubstr(R"(isEmpty="true")"));
}

TEST_F(SetFileReadingTest, AFrameFoundBesideTheSetFileIsSavedAsTheFileFound)
{
    // Named relative to another folder than the set file's, as a set file moved with its frames
    // may name them.
    const std::filesystem::path frame = WriteFile("f.tif", BytesOf("II*"));
    // The document names run1/f.tif, but the file lies directly beside the document, where the
    // plug-in is expected to find it.
    const api::ImageSetFile plugin = NewPlugin();
    api::ImageSets sets;
    plugin.Open(
        PathText(Write(SetFile(R"(<ImageSet name="one"><ImageData>)" +
                               SourceData("", "run1/f.tif", 0) + "</ImageData></ImageSet>"))),
        sets);
    // Saving into a subfolder puts the frame outside the folder of the new set file, so its name
    // cannot be written relative to that folder and the full path is expected.
    std::filesystem::create_directory(folder / "moved");
    const std::filesystem::path saved = folder / "moved" / "saved.xml";
    plugin.Save(Variant(ComPtr<IUnknown>(sets.Item(Variant(sets.Count() - 1)).Raw())),
                PathText(saved), Variant(), 0x100000);
    EXPECT_THAT(std::string(AsText(ReadWholeFile(saved))),
                testing::HasSubstr(fmt::format(R"(filePath="{}")", frame.string())));
}

TEST_F(SetFileReadingTest, AnImageOfADepthThatSetFilesDoNotKnowIsSavedAsDeepAsItsSamples)
{
    // The pixel type has 14 significant bits, which are kept in samples of 16 bits.
    const api::ImageSet set =
        MakeImageSet({NewImage(Variant(MakePixelType(hxpsUnsigned, hxpcGray, 14, 1).Raw()), 4, 3)});
    const std::filesystem::path path = folder / "camera.xml";
    NewPlugin().Save(Variant(ComPtr<IUnknown>(set.Raw())), PathText(path), Variant(), 0x100000);
    // The file gives the size of the sample, 16, in place of the 14 bits of the pixel type.
    EXPECT_THAT(std::string(AsText(ReadWholeFile(path))), testing::HasSubstr(R"(bitDepth="16")"));
    api::ImageSets sets;
    NewPlugin().Open(PathText(path), sets);
    // Opening the file shows that the depth written is one that the reader accepts.
    EXPECT_EQ(sets.Item(Variant(sets.Count() - 1)).Name(), set.Name());
}

} // namespace
} // namespace hx::test
