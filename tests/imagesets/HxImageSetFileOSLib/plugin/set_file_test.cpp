/*
 * Drives the slide file plugin through its automation interfaces, on small TIFF pyramids written
 * to a scratch folder. The fixture writes two slides, creates the plugin and gives it the host
 * engine as parent before a test body runs. From there a test takes one of two routes: the
 * document interface, which opens a slide directly as an image, or the set interface, which opens
 * a collection first and loads its image on demand. Pixels are compared with the values the
 * pyramid writer computes for the same place. Failures are checked through the raw interface,
 * since they are returned there as codes.
 */
#include "common/values/arrays.h"
#include "interfaces/HxImageSetFileOSLib/os_set_file.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/image_storage.h"
#include "platform/automation/safe_array.h"
#include "platform/files/file.h"
#include "tests/HxVLIFilesLib/support/pyramid_writer.h"
#include "tests/support/host.h"
#include "tests/support/images.h"
#include "tests/support/mutations.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <tiffio.h>

#include <array>

namespace hx::slides {
namespace {

using testing::ElementsAre;

// Expected from opening a path with no file. All three codes have the top bit set, which makes an
// HRESULT a failure, and are compared with return values of raw calls.
constexpr HRESULT kNoSlide = 0x8440CB2F;
constexpr HRESULT kForeignSet = 0x8440CB32;
constexpr HRESULT kSavingRefused = 0x8400CB2B;

// Both sides halve exactly, so the second level has a downsample of 2. With tiles of 256 the first
// level is 3 x 2 tiles and the second 2 x 1, so a pixel such as 300, 200 lies outside the first
// tile.
const vli::test::PyramidSpec kTrestle{.widths = {768, 384},
                                      .heights = {512, 256},
                                      .tile = 256,
                                      .description = "Objective Power=20",
                                      .software = "MedScan"};

class SetFileTest : public hx::test::HostTest {
protected:
    // The slides are written here and not in the tests, so a test that needs another layout writes
    // over one of these paths before it opens it.
    SetFileTest()
    {
        vli::test::WritePyramid(slide, kTrestle);
        vli::test::WritePyramid(other, kTrestle);
        plugin.SetParent(engine.Raw());
    }

    std::u16string Path(const std::filesystem::path& path) const { return path.u16string(); }

    // Members are initialised in the order of their declaration: the two paths need the folder,
    // and `documents` needs `plugin`. Destruction runs the other way, so the plugin is released
    // before the folder goes.
    const hx::test::ScratchFolder folder;
    // The name without its extension comes back as the name of the set, and behind an underscore
    // as the name of the image.
    const std::filesystem::path slide = folder / "2019-05 liver.tif";
    const std::filesystem::path other = folder / "other.tif";
    const api::ImageSetFile plugin =
        Create<api::ImageSetFile>(u"HxImageSetFileOSLib.HxImageSetFileOS");
    const api::MultipleDocumentFile documents = plugin.As<api::MultipleDocumentFile>();
};

TEST_F(SetFileTest, ProbesSlidesOfItsVendorsOnly)
{
    bool result = false;
    plugin.CanOpen(Path(slide), result);
    EXPECT_TRUE(result);
    // `result` is still true from the call before, so this also proves that the probe writes false
    // for a missing file instead of leaving the variable alone.
    plugin.CanOpen(u"/nowhere/none.tif", result);
    EXPECT_FALSE(result);
    EXPECT_EQ(plugin.Raw()->CanOpen(Bstr(Path(slide)).Get(), nullptr), E_POINTER);
    // The sample is optional: without it on disk this part is passed over and the test still
    // succeeds.
    if (std::filesystem::exists(hx::test::Sample("slide/small-region.svs"))) {
        plugin.CanOpen(Path(hx::test::Sample("slide/small-region.svs")), result);
        EXPECT_FALSE(result);
    }
}

TEST_F(SetFileTest, TellsOneDocumentOfOneImage)
{
    Variant kinds, indices;
    bool has = false;
    documents.GetDocumentInfo(Path(slide), kinds, indices, has);
    EXPECT_TRUE(has);
    // Both answers are arrays behind a variant, one element for each document. The index 0 is the
    // value that the other tests pass to OpenDocument.
    EXPECT_THAT(Elements<LONG>(Dereferenced(kinds).parray), ElementsAre(1));
    EXPECT_THAT(Elements<LONG>(Dereferenced(indices).parray), ElementsAre(0));

    // The extension is that of a slide but the content is not, so the answer has to come from the
    // bytes. `has` was true before and must be set back.
    const std::filesystem::path text = folder / "text.tif";
    File(text, File::Mode::Create).WriteAt(0, hx::test::BytesOf("no slide"));
    documents.GetDocumentInfo(Path(text), kinds, indices, has);
    EXPECT_FALSE(has);
}

TEST_F(SetFileTest, OpensTheDocumentAsAnImageWhoseRegionsComeFromItsSlide)
{
    Variant kinds, indices;
    bool has = false;
    // The probe closes the slide; reading opens it again.
    documents.GetDocumentInfo(Path(slide), kinds, indices, has);
    api::Image image;
    documents.OpenDocument(Path(slide), Variant(0), hxicfFramesOnDemand, image);
    EXPECT_EQ(image.Name(), u"_2019-05 liver");
    EXPECT_EQ(image.Width(), 768);
    EXPECT_EQ(image.Height(), 512);
    EXPECT_EQ(image.PixelType().TypeCode(), hxptRGB8);
    const auto extended = image.As<api::ImageEx>();
    EXPECT_EQ(extended.Flags(Variant(-3), 0x8000000), 0x8000000);
    // A slide of two levels carries this flag; a slide of a single level must not, which the next
    // test checks.
    EXPECT_EQ(extended.CreationFlags() & hxicfNeverLoadWhole, hxicfNeverLoadWhole);
    const api::SpatialCalib calibration = image.SpatialCalibration();
    ASSERT_TRUE(calibration);
    EXPECT_EQ(calibration.Unit(), hxluMicrometer);

    // Another probe leaves the image with its own slide.
    bool result = false;
    // The plugin object is shared, so a probe that replaced the slide behind an open image would
    // make the read below take pixels from the wrong file.
    plugin.CanOpen(Path(other), result);
    EXPECT_THAT(hx::test::PixelAt(image, 300, 200),
                ElementsAre(vli::test::SampleAt(kTrestle, 0, 300, 200, 0),
                            vli::test::SampleAt(kTrestle, 0, 300, 200, 1),
                            vli::test::SampleAt(kTrestle, 0, 300, 200, 2)));

    // The slide has the one document 0, so 1 is the first index out of range.
    IHxImage* none = nullptr;
    EXPECT_EQ(documents.Raw()->OpenDocument(Bstr(Path(slide)).Get(), Variant(1),
                                            hxicfFramesOnDemand, &none),
              E_INVALIDARG);
    // Index 0 is valid, so the refusal concerns the method and not its arguments.
    IHxImageSet* set = nullptr;
    EXPECT_EQ(documents.Raw()->OpenDocumentImageSets(Bstr(Path(slide)).Get(), Variant(0), 0, &set),
              E_NOTIMPL);
}

TEST_F(SetFileTest, ReadsASlideOfOneLevelByRegionsToo)
{
    vli::test::PyramidSpec single = kTrestle;
    single.widths = {768};
    single.heights = {512};
    // OpenSlide takes one directory for a slide; the stream would not take it for a pyramid.
    vli::test::WritePyramid(other, single);
    api::Image image;
    bool result = false;
    plugin.CanOpen(Path(other), result);
    ASSERT_TRUE(result);
    documents.OpenDocument(Path(other), Variant(0), hxicfFramesOnDemand, image);
    EXPECT_EQ(image.As<api::ImageEx>().CreationFlags() & hxicfNeverLoadWhole, 0);
    // With tiles of 256 this pixel is in column 700 / 256 = 2 and row 500 / 256 = 1, the last tile
    // of the slide, near its lower right corner.
    EXPECT_THAT(hx::test::PixelAt(image, 700, 500),
                ElementsAre(vli::test::SampleAt(single, 0, 700, 500, 0),
                            vli::test::SampleAt(single, 0, 700, 500, 1),
                            vli::test::SampleAt(single, 0, 700, 500, 2)));
}

/// A Philips slide whose two levels give their pixels as spaced `spacing` millimetres apart, and
/// twice that: OpenSlide takes a level's downsample from the ratio of its spacing to the full
/// resolution's.
vli::test::PyramidSpec PhilipsSlide(double spacing)
{
    std::string levels;
    // For a spacing of 0.00025 the levels say 0.00025 and 0.0005, a ratio of 2. For 0 both say 0,
    // and 0 / 0 is not a number. The value is written twice because the attribute holds one
    // spacing per axis.
    for (int level = 0; level < 2; ++level)
        levels += fmt::format(
            R"(<DataObject ObjectType="PixelDataRepresentation">)"
            R"(<Attribute Name="DICOM_PIXEL_SPACING" PMSVR="IDoubleArray">"{0}" "{0}"</Attribute>)"
            R"(<Attribute Name="PIIM_PIXEL_DATA_REPRESENTATION_NUMBER" PMSVR="IUInt16">{1})"
            R"(</Attribute></DataObject>)",
            spacing * (level + 1), level);
    return {.widths = {512, 256},
            .heights = {512, 256},
            .tile = 256,
            .description = R"(<?xml version="1.0" encoding="UTF-8" ?>)"
                           R"(<DataObject ObjectType="DPUfsImport">)"
                           R"(<Attribute Name="PIM_DP_SCANNED_IMAGES" PMSVR="IDataObjectArray">)"
                           R"(<Array><DataObject ObjectType="DPScannedImage">)"
                           R"(<Attribute Name="PIM_DP_IMAGE_TYPE" PMSVR="IString">WSI</Attribute>)"
                           R"(<Attribute Name="PIIM_PIXEL_DATA_REPRESENTATION_SEQUENCE" )"
                           R"(PMSVR="IDataObjectArray"><Array>)" +
                           levels +
                           "</Array></Attribute></DataObject></Array></Attribute></DataObject>",
            .software = "Philips",
            .reducedSubfiles = true};
}

TEST_F(SetFileTest, ALevelOfNoDownsampleEndsTheLevels)
{
    // Pixels spaced 0 apart give the second level a downsample of no number, at which OpenSlide
    // reads none of its pixels: only the full resolution is read, whole.
    struct SpacingCase {
        double spacing;
        // Six numbers for a level: its scale across and down, its width and height, and two that
        // are zero here. The second level is thus 2, 2, 256, 256, 0, 0, and is absent when the
        // spacing is 0.
        std::vector<double> levels;
    };
    const SpacingCase cases[] = {
        {0.00025, {1, 1, 512, 512, 0, 0, 2, 2, 256, 256, 0, 0}},
        {0, {1, 1, 512, 512, 0, 0}},
    };
    for (const SpacingCase& test : cases) {
        SCOPED_TRACE(test.spacing);
        const vli::test::PyramidSpec spec = PhilipsSlide(test.spacing);
        const std::filesystem::path path = folder / fmt::format("spaced {}.tif", test.spacing);
        vli::test::WritePyramid(path, spec);
        bool result = false;
        // The probe must accept the slide in both cases: a level that cannot be used shortens the
        // pyramid but does not spoil the slide.
        plugin.CanOpen(Path(path), result);
        ASSERT_TRUE(result);
        api::Image image;
        documents.OpenDocument(Path(path), Variant(0), hxicfFramesOnDemand, image);
        EXPECT_EQ(HXU::ToVector<double>(
                      image.As<api::ImageEx>().DoCommand(hxiscfResolutionLevels, Variant())),
                  test.levels);
        EXPECT_THAT(hx::test::PixelAt(image, 300, 200),
                    ElementsAre(vli::test::SampleAt(spec, 0, 300, 200, 0),
                                vli::test::SampleAt(spec, 0, 300, 200, 1),
                                vli::test::SampleAt(spec, 0, 300, 200, 2)));
    }
}

/// A Trestle slide of one colour. OpenSlide's downsample of its last level, the mean of the two
/// ratios, is below the ratio down, so that a region there begins a fraction of a row late and its
/// last row is partly transparent.
void WriteSlideOfOneColour(const std::filesystem::path& path, std::array<std::uint8_t, 3> colour,
                           const char* description)
{
    // Closing the file on return completes it, so callers may open it as soon as this function is
    // done.
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(path.c_str(), "w"), TIFFClose);
    // The last level has the ratios 1001 / 125 = 8.008 across and 701 / 87 = 8.057 down. Their
    // mean, 8.033, is the smaller downsample meant above.
    for (const auto& [width, height] :
         {std::pair{1001u, 701u}, std::pair{500u, 350u}, std::pair{125u, 87u}}) {
        TIFF* t = tiff.get();
        vli::test::DescribeRgb8(t, width, height);
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 64);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 64);
        TIFFSetField(t, TIFFTAG_SOFTWARE, "MedScan");
        TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, description);
        std::vector<std::uint8_t> tile(3 * 64 * 64);
        for (std::size_t i = 0; i < tile.size(); ++i)
            tile[i] = colour[i % 3];
        // The number of tiles follows from the sizes set before, 16 x 11 = 176 for the first
        // level. Tiles at the right and bottom edges are written whole too.
        for (std::uint32_t i = 0; i < TIFFNumberOfTiles(t); ++i)
            TIFFWriteEncodedTile(t, i, tile.data(), tmsize_t(tile.size()));
        // Ends this level's directory; the tags set in the next round go into a new one.
        TIFFWriteDirectory(t);
    }
}

TEST_F(SetFileTest, LaysPartlyTransparentPixelsOverTheBackground)
{
    const std::array<std::uint8_t, 3> colour{200, 100, 50};
    // Green and blue are brighter here than in the slide's colour, so a mix with black would fall
    // below both and be caught. Red alone would not show it, as its range reaches down to 32.
    const std::array<std::uint8_t, 3> background{0x20, 0xFF, 0xFF};
    WriteSlideOfOneColour(other, colour, "Background Color=20FFFF;White Balance=FFFFFF");
    api::Image image;
    documents.OpenDocument(Path(other), Variant(0), hxicfFramesOnDemand, image);
    // Rows 53 to 86 of the last level, of 125 x 87 pixels.
    const LONG area[] = {0, 427, 1000, 700};
    // Exactly the ratios of the last level, so the area comes out as 1001 / 8.008 = 125 columns
    // and rows 53 to 86, which are 34.
    const double scales[] = {1001.0 / 125, 701.0 / 87};
    const std::vector<double> samples =
        hx::test::Samples(image.As<api::ImageEx>().CreateScaledDataAccess(
            image, hxiiAllChannels, 0, Variant(SafeArray::From(area)),
            Variant(SafeArray::From(scales)), 0, hxvfReadOnly));
    ASSERT_EQ(samples.size(), 3u * 125 * 34);
    // Each pixel mixes the slide's colour with the background, never with black; OpenSlide's
    // blend of two tiles may lose one.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double low = std::min(colour[i % 3], background[i % 3]) - 1;
        const double high = std::max(colour[i % 3], background[i % 3]) + 1;
        ASSERT_TRUE(samples[i] >= low && samples[i] <= high)
            << "pixel " << i / 3 % 125 << ", " << i / 3 / 125 << ": " << samples[i];
    }
}

TEST_F(SetFileTest, OpensTheSlideAsASetAndLoadsItsImageOnce)
{
    api::ImageSets sets;
    plugin.Open(Path(slide), sets);
    ASSERT_TRUE(sets);
    ASSERT_EQ(sets.Count(), 1);
    const api::ImageSet set = sets.Item(Variant(0));
    EXPECT_EQ(set.Name(), u"2019-05 liver");
    EXPECT_EQ(set.FileName(), Path(slide));

    // The first call loads through the whole collection, the second names the set that is loaded
    // by then. The count must stay at 1, so loading again adds no second image.
    plugin.LoadImageSet(Variant(sets.Raw()), hxicfFramesOnDemand);
    plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand);
    EXPECT_EQ(set.ImageCount(), 1);
    EXPECT_EQ(set.LoadedFrames(), 1);
    EXPECT_EQ(set.Width(), 768);

    const api::ImageSets others =
        engine.CreateObject(u"HxImageSetLib.HxImageSets", Variant(engine.Raw()), u"Others")
            .As<api::ImageSets>();
    // This set names a slide that the plugin could open, so it is refused for coming from another
    // collection and not for its file.
    const api::ImageSet foreign = others.Add(u"foreign");
    foreign.SetFileName(Path(other));
    EXPECT_EQ(plugin.Raw()->LoadImageSet(Variant(foreign.Raw()), 0), kForeignSet);
    EXPECT_EQ(plugin.Raw()->LoadImageSet(Variant(), 0), E_INVALIDARG);
}

TEST_F(SetFileTest, RefusesWhatItCannotDo)
{
    EXPECT_EQ(plugin.Raw()->Save(Variant(), Bstr(u"x.tif").Get(), Variant(), 0), kSavingRefused);
    IHxImageSets* sets = nullptr;
    // The same path makes CanOpen answer false without failing; opening it is an error.
    EXPECT_EQ(plugin.Raw()->Open(Bstr(u"/nowhere/none.tif").Get(), &sets), kNoSlide);
    // The slide is good, so the missing place for the result is the sole reason to fail.
    EXPECT_EQ(plugin.Raw()->Open(Bstr(Path(slide)).Get(), nullptr), E_POINTER);
}

} // namespace
} // namespace hx::slides
