/*
 * Checks what the TIFF set plugin promises its host: error codes and texts, which files it claims,
 * what loading makes of a set, and how it behaves on damaged data or a cancel. The usual path
 * writes a TIFF with WritePlaneFile, opens it into a collection of sets, loads a set, and compares
 * pixels read through the images with the stored samples. Open has to come before LoadImageSet,
 * which takes only sets from the last Open. Single documents go through the MultipleDocumentFile
 * interface instead. Frames are read on demand, so a bad frame can surface long after a successful
 * load.
 */
#include "common/values/arrays.h"
#include "imagesets/common/messages.h"
#include "interfaces/HxStreamLib/tiff_tags.types.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_classes.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/images.h"
#include "platform/automation/error_info.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "tests/imagesets/HxImageSetFileTifLib/plugin/set_fixture.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"
#include "tests/support/mutations.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <tiffio.h>

#include <fstream>

namespace hx::test {
namespace {

using namespace imagesets;

using ContractTest = TifSetTest;

/// The text that a failing call reports.
std::string ReasonOf(const std::function<void()>& call)
{
    // An empty text means that the call did not throw an Error, so a check for the start of a
    // message then fails. Exceptions of other types pass through.
    try {
        call();
    } catch (const Error& error) {
        return error.Detail();
    }
    return {};
}

TEST_F(ContractTest, ReportsItsRefusalsWithTheirTexts)
{
    const auto missing = PathText(folder / "absent.tif");
    api::ImageSets sets;
    EXPECT_REPORTED(kInvalidSourcePath, plugin.Open(missing, sets));
    EXPECT_THAT(ReasonOf([&] { plugin.Open(missing, sets); }),
                testing::StartsWith("The source file path provided is invalid."));
    // A refused Open leaves the caller's collection unset.
    EXPECT_FALSE(sets);

    EXPECT_REPORTED(kSetNotSupported, plugin.Save(Variant(), missing, Variant(), 0));
    EXPECT_THAT(ReasonOf([&] { plugin.Save(Variant(), missing, Variant(), 0); }),
                testing::StartsWith("This file format or functionality is not supported."));
    EXPECT_EQ(HXU::ReportedCode(kInvalidSourcePath), HRESULT(0x8440CB22));

    // Neither an empty value nor a number is an image set, so both are refused as arguments before
    // any question of which set it is.
    EXPECT_REPORTED(E_INVALIDARG, plugin.LoadImageSet(Variant(), hxicfFramesOnDemand));
    EXPECT_REPORTED(E_INVALIDARG, plugin.LoadImageSet(Variant(LONG{3}), hxicfFramesOnDemand));
}

TEST_F(ContractTest, ANullParentLeavesThePluginWithoutOne)
{
    // The file is valid, so the failure of Open below can only come from the lack of a parent.
    WritePlaneFile(folder / "set.tif", ThreeChannelSet().Pages());
    // The call fails and takes effect all the same: the parent that was set before is gone.
    EXPECT_REPORTED(E_POINTER, plugin.SetParent(nullptr));
    api::ImageSets sets;
    EXPECT_REPORTED(E_POINTER, plugin.Open(PathText(folder / "set.tif"), sets));
    EXPECT_FALSE(sets);
}

TEST_F(ContractTest, LoadsOnlyTheSetsOfItsLastOpen)
{
    const ThreeChannelSet file;
    WritePlaneFile(folder / "a.tif", file.Pages());
    WritePlaneFile(folder / "b.tif", file.Pages());
    const api::ImageSets first = Open(folder / "a.tif");
    // Adding to a collection hands nothing back.
    api::ImageSets same = first;
    // The existing collection is passed in and grows, so item 0 stems from a.tif and item 1 from
    // b.tif.
    plugin.Open(PathText(folder / "b.tif"), same);
    EXPECT_TRUE(same == first);
    ASSERT_EQ(first.Count(), 2);

    const api::ImageSet a = first.Item(Variant(LONG{0}));
    const api::ImageSet b = first.Item(Variant(LONG{1}));
    // The second Open replaced the file that the plugin serves, so the set of a.tif is foreign to
    // it even though both sit in one collection.
    EXPECT_REPORTED(kForeignImageSet, plugin.LoadImageSet(Variant(a.Raw()), hxicfFramesOnDemand));
    EXPECT_THAT(ReasonOf([&] { plugin.LoadImageSet(Variant(a.Raw()), hxicfFramesOnDemand); }),
                testing::StartsWith("The image set provided is not the set opened by this File "
                                    "instance."));

    // Without frames on demand only the loaded size is told.
    plugin.LoadImageSet(Variant(b.Raw()), 0);
    EXPECT_EQ(b.ImageCount(), 0);
    EXPECT_EQ(b.LoadedFrames(), -1);

    // The name of the set is compared without regard to case, and a collection gives its first.
    WritePlaneFile(folder / "upper.tif", file.Pages());
    const api::ImageSets own = Open(folder / "upper.tif");
    own.Item(Variant(LONG{0})).SetFileName(PathText(folder / "UPPER.TIF"));
    // The whole collection is passed here instead of a set.
    plugin.LoadImageSet(Variant(own.Raw()), hxicfFramesOnDemand | hxicfHidden);
    const api::ImageSet loaded = own.Item(Variant(LONG{0}));
    ASSERT_EQ(loaded.ImageCount(), 3);
    EXPECT_FALSE(loaded.FrameSource(SetLocation({{hxsdChannel, 0}})).Image().Visible());
    // 3 channels of 10 frames each; at 16 * 12 * 2 = 384 bytes a frame that makes 11520 bytes.
    EXPECT_EQ(loaded.LoadedFrames(), 30);
    EXPECT_EQ(loaded.LoadedBytes(), 30 * 16 * 12 * 2);
}

TEST_F(ContractTest, LoadsAFolderSetWithoutImagesUnlessFramesAreOnDemand)
{
    for (int i = 1; i <= 4; ++i)
        WritePlaneFile(folder / fmt::format("t{}.tif", i), {{.width = 6}});
    // The folder is opened in place of a file, and its four files become the four frames of one
    // image.
    const api::ImageSet set = Open(folder.Path()).Item(Variant(LONG{0}));
    plugin.LoadImageSet(Variant(set.Raw()), hxicfHidden);
    EXPECT_EQ(set.ImageCount(), 0);
    EXPECT_EQ(set.LoadedFrames(), -1);
    // The set can be loaded again after a load that made no images.
    plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand | hxicfHidden);
    EXPECT_EQ(set.ImageCount(), 1);
    EXPECT_EQ(set.LoadedFrames(), 4);
}

TEST_F(ContractTest, ProbesAcceptOnlyDescribedFilesOfSeveralPages)
{
    const ThreeChannelSet file;
    std::vector<PlaneFile> described = file.Pages();
    WritePlaneFile(folder / "set.tif", described);
    // This file has a description but just one page, and plain.tif has two pages but lacks the
    // description, so each fails one of the two conditions.
    WritePlaneFile(folder / "one.tif", {described.front()});
    WritePlaneFile(folder / "plain.tif", {file.page, file.page});
    const auto canOpen = [&](const char* name) {
        // Starting from true makes sure that a false was written by the plugin.
        bool result = true;
        plugin.CanOpen(PathText(folder / name), result);
        return result;
    };
    EXPECT_TRUE(canOpen("set.tif"));
    EXPECT_FALSE(canOpen("one.tif"));
    EXPECT_FALSE(canOpen("plain.tif"));
    EXPECT_FALSE(canOpen("absent.tif"));

    const auto documents = plugin.As<api::MultipleDocumentFile>();
    Variant kinds, indices;
    bool has = false;
    // The division is the reverse of CanOpen: the single page is offered as a document, while the
    // set reports none here.
    documents.GetDocumentInfo(PathText(folder / "one.tif"), kinds, indices, has);
    EXPECT_TRUE(has);
    EXPECT_EQ(HXU::ToVector<LONG>(kinds), std::vector<LONG>{1});
    EXPECT_EQ(HXU::ToVector<LONG>(indices), std::vector<LONG>{0});
    documents.GetDocumentInfo(PathText(folder / "set.tif"), kinds, indices, has);
    EXPECT_FALSE(has);
    documents.GetDocumentInfo(PathText(folder / "absent.tif"), kinds, indices, has);
    EXPECT_FALSE(has);
}

TEST_F(ContractTest, OpensADocumentAsTheImagesOfItsChannels)
{
    const ThreeChannelSet file;
    WritePlaneFile(folder / "7cells.tif", file.Pages());
    const auto documents = plugin.As<api::MultipleDocumentFile>();
    api::Image image;
    documents.OpenDocument(PathText(folder / "7cells.tif"), Variant(LONG{0}), hxicfFramesOnDemand,
                           image);
    ASSERT_TRUE(image);
    EXPECT_EQ(image.Name(), u"7cells");
    EXPECT_EQ(image.Description(), u"Image for set '7cells'");
    EXPECT_TRUE(image.Visible());
    EXPECT_EQ(image.FrameCount(), 10);
    // Frame 3 of the image is page 3 of the file, so the opened image shows the first channel.
    EXPECT_EQ(PixelBytes(image, 3), StoredSamples(file.page, 3));
    api::Image none;
    // Without frames on demand the call succeeds and hands back no image.
    documents.OpenDocument(PathText(folder / "7cells.tif"), Variant(LONG{0}), 0, none);
    EXPECT_FALSE(none);
}

TEST_F(ContractTest, AFrameThatCannotBeDecodedFailsTheViewOfIt)
{
    ThreeChannelSet file;
    // Overwritten bytes have to make decoding fail. In uncompressed pages they would merely be
    // read as other sample values.
    file.page.compression = COMPRESSION_ADOBE_DEFLATE;
    WritePlaneFile(folder / "set.tif", file.Pages());
    std::uint64_t strip = 0;
    {
        // The inner block closes the TIFF before the same file is opened for writing.
        const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(
            TIFFOpen((folder / "set.tif").c_str(), "r"), TIFFClose);
        // Each channel has 10 pages, so directory 24 is frame 4 of channel 2.
        TIFFSetDirectory(tiff.get(), 24);
        strip = TIFFGetStrileOffset(tiff.get(), 0);
    }
    {
        std::fstream bytes(folder / "set.tif", std::ios::in | std::ios::out | std::ios::binary);
        // Skipping one byte puts the damage on the second header byte of the zlib stream and on
        // the data after it.
        bytes.seekp(std::streamoff(strip + 1));
        bytes.write("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
    }
    const api::ImageSet set = Open(folder / "set.tif").Item(Variant(LONG{0}));
    // Opening and loading succeed in spite of the damaged page, because its pixels are not decoded
    // yet.
    plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand);
    const api::Image tritc = set.FrameSource(SetLocation({{hxsdChannel, 2}})).Image();
    // The storage fails with 0x8C40CB23, which the host reports in its own form.
    EXPECT_REPORTED(kSetReadFailed, PixelBytes(tritc, 4));
    // Page 2 * 10 + 3 = 23 is the neighbour of the damaged one and still reads correctly.
    EXPECT_EQ(PixelBytes(tritc, 3), StoredSamples(file.page, 23));
}

/// Overwrites bytes of the first strip of a directory, so that it no longer decodes.
void DamageFirstStrip(const std::filesystem::path& path, int directory)
{
    // The offset has to be looked up while the TIFF is open, and the TIFF closed before the bytes
    // are written. The page should be compressed, as raw samples would still decode.
    std::uint64_t strip = 0;
    {
        const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(path.c_str(), "r"),
                                                               TIFFClose);
        TIFFSetDirectory(tiff.get(), tdir_t(directory));
        strip = TIFFGetStrileOffset(tiff.get(), 0);
    }
    std::fstream bytes(path, std::ios::in | std::ios::out | std::ios::binary);
    bytes.seekp(std::streamoff(strip + 1));
    bytes.write("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
}

TEST_F(ContractTest, AFloatingPointImageReadsNoFrameBeforeItIsShown)
{
    PlaneFile page{.width = 6, .height = 4, .bits = 32, .format = SAMPLEFORMAT_IEEEFP};
    page.compression = COMPRESSION_ADOBE_DEFLATE;
    const auto path = folder / "float.tif";
    WritePlaneFile(path, {page, page, page});
    // If opening looked at the pixels of the first frame, this damage would make OpenDocument
    // fail.
    DamageFirstStrip(path, 0);
    const auto documents = plugin.As<api::MultipleDocumentFile>();
    api::Image image;
    documents.OpenDocument(PathText(path), Variant(LONG{0}), hxicfFramesOnDemand, image);
    ASSERT_TRUE(image);
    EXPECT_EQ(PixelBytes(image, 1), StoredSamples(page, 1));
    EXPECT_REPORTED(kSetReadFailed, PixelBytes(image, 0));

    // Display levels of floating-point samples are parts of the range that the pixels span: an
    // image whose first frame cannot give it is not made at all.
    const Bytes levels{0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0};
    page.tags.push_back({hxttDISPRANGETAG, TIFF_BYTE, levels});
    // Writing the file anew also restores its first strip, so the damage has to be repeated.
    WritePlaneFile(path, {page, page});
    DamageFirstStrip(path, 0);
    // Comparing the host's image count before and after shows that the failed call leaves no
    // half-made image behind.
    const LONG images = engine.Images().Count();
    api::Image none;
    EXPECT_REPORTED(kSetReadFailed, documents.OpenDocument(PathText(path), Variant(LONG{0}),
                                                           hxicfFramesOnDemand, none));
    EXPECT_FALSE(none);
    EXPECT_EQ(engine.Images().Count(), images);
}

TEST_F(ContractTest, ColoursOfNoHostModelMakeNoImage)
{
    ThreeChannelSet file;
    // Four 8-bit samples per pixel with separated photometry are CMYK. Open accepts such a file,
    // and the refusal comes only when its images are to be made.
    file.page.bits = 8;
    file.page.samples = 4;
    file.page.photometric = PHOTOMETRIC_SEPARATED;
    WritePlaneFile(folder / "cmyk.tif", file.Pages());
    const api::ImageSet set = Open(folder / "cmyk.tif").Item(Variant(LONG{0}));
    EXPECT_REPORTED(kSetOptionsNotSupported,
                    plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand));
    EXPECT_EQ(set.ImageCount(), 0);
}

TEST_F(ContractTest, ACancelEndsTheLoadWithTheImagesMadeSoFar)
{
    const ThreeChannelSet file;
    WritePlaneFile(folder / "set.tif", file.Pages());
    const api::ImageSet set = Open(folder / "set.tif").Item(Variant(LONG{0}));
    int steps = 0;
    const ProgressRecorder progress([&](const ProgressRecorder::Report& report) {
        // Returning true asks for the cancel. The counter rises on step events alone, because the
        // comparison before it is evaluated first.
        return report.event == hxpeStepped && ++steps == 2;
    });
    EXPECT_ERROR(E_ABORT, plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand));
    // The two images made before the cancel stay in the set; the third channel has none.
    EXPECT_EQ(set.ImageCount(), 2);
}

TEST_F(ContractTest, SurvivesDamagedSetFiles)
{
    ThreeChannelSet file;
    file.page.width = 6;
    file.page.height = 4;
    std::vector<Bytes> intact;
    // One intact file per compression, so that damage strikes raw samples as well as LZW streams.
    for (const int compression : {COMPRESSION_NONE, COMPRESSION_LZW}) {
        file.page.compression = compression;
        WritePlaneFile(folder / "intact.tif", file.Pages());
        intact.push_back(ReadWholeFile(folder / "intact.tif"));
    }
    const auto path = folder / "damaged.tif";
    // Damage may show on opening, on loading or only when pixels are decoded, so the callback goes
    // through all three and reads every channel.
    ExpectSurvivesDamage(intact, [&](const Bytes& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        const api::ImageSets sets = Open(path);
        // Takes the last set of the collection that Open returned.
        const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
        plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand);
        for (LONG c = 0; c < set.Length(hxsdChannel, {}); ++c)
            PixelBytes(set.FrameSource(SetLocation({{hxsdChannel, c}})).Image());
    });
}

} // namespace
} // namespace hx::test
