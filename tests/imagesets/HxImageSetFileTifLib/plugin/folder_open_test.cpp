// Folders of numbered image files, opened through the plug-in as sets of their own.

#include "common/errors/codes.h"
#include "imagesets/HxImageSetFileTifLib/tiles/tile_decoding.h"
#include "imagesets/common/messages.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/pixel_type.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_location.h"
#include "platform/files/folders.h"
#include "platform/files/paths.h"
#include "tests/imagesets/HxImageSetFileTifLib/plugin/set_fixture.h"
#include "tests/support/errors.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"
#include "tests/support/samples.h"

#include <gmock/gmock.h>
#include <tiffio.h>

#include <array>

namespace hx::test {
namespace {

class FolderOpenTest : public TifSetTest {
protected:
    // The plug-in answers through its second argument, so a folder that does not qualify gives
    // false and not an error.
    bool CanOpen(const std::filesystem::path& path) const
    {
        bool result = false;
        plugin.CanOpen(PathText(path), result);
        return result;
    }

    /// The one set of the folder, loaded.
    api::ImageSet Load(const std::filesystem::path& path) const
    {
        const api::ImageSets sets = Open(path);
        // Takes the last set of the list: a count of 1 gives index 0, while an empty list would
        // ask for index -1.
        const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
        // On demand means that a frame's file is read when its pixels are asked for. The test of
        // floating-point samples below relies on this when it replaces a file after loading.
        plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand);
        return set;
    }
};

TEST_F(FolderOpenTest, OpensAFolderOfCameraTilesAsOneSetOfItsFiles)
{
    SKIP_WITHOUT_SAMPLES();
    const std::filesystem::path row = Sample("stitching/row-of-10");
    EXPECT_TRUE(CanOpen(row));
    const api::ImageSet set = Load(row);
    EXPECT_EQ(set.Name(), u"row-of-10");
    ASSERT_EQ(set.ImageCount(), 1);
    const api::Image image = set.FrameSource(SetLocation({})).Image();
    ASSERT_EQ(image.FrameCount(), 10);
    // The files are numbered 1 to 10, and listed as 1, 10, 2 ...
    for (int frame : {0, 1, 9}) {
        // Frame 1 has to be 2.tif and frame 9 has to be 10.tif. In the order of the listing they
        // would be 10.tif and 9.tif, so these two frames show that the numbers are compared as
        // numbers.
        const std::string name = fmt::format("stitching/row-of-10/{}.tif", frame + 1);
        EXPECT_EQ(Sha256(PixelBytes(image, frame)), FactsOf(name).pixelSha256) << name;
    }
}

TEST_F(FolderOpenTest, OpensAChannelFromEachSubfolder)
{
    SKIP_WITHOUT_SAMPLES();
    // The subfolder names become the image names. They stand in alphabetical order here because c
    // below indexes both this array and the set's channels.
    const std::pair<const char*, const char*> channels[] = {
        {"DAPI", "micrographs/nuclei-dna.tif"}, {"GFP", "micrographs/nuclei-mitosis.tif"}};
    for (const auto& [channel, source] : channels) {
        CreateFolders(folder / channel);
        // The files of a channel are copies of one image, so its last frame, index 10, must have
        // the hash of the source.
        for (int i = 1; i <= 11; ++i)
            std::filesystem::copy_file(Sample(source),
                                       folder / channel / fmt::format("f{:02}.tif", i));
    }
    EXPECT_TRUE(CanOpen(folder.Path()));
    const api::ImageSet set = Load(folder.Path());
    ASSERT_EQ(set.ImageCount(), 2);
    for (int c = 0; c < 2; ++c) {
        const api::Image image = set.FrameSource(SetLocation({{hxsdChannel, c}})).Image();
        EXPECT_EQ(image.Name(), channels[c].first == std::string_view("DAPI") ? u"DAPI" : u"GFP");
        ASSERT_EQ(image.FrameCount(), 11);
        EXPECT_EQ(Sha256(PixelBytes(image, 10)), FactsOf(channels[c].second).pixelSha256);
    }
}

TEST_F(FolderOpenTest, GivesSubfoldersOfColourFilesGreyChannelsTintedByTheirMeanColour)
{
    SKIP_WITHOUT_SAMPLES();
    const char* source = "micrographs/stained-tissue.png";
    // Both subfolders get the same files, so the two channels have the same expected tint and
    // pixels whichever comes first.
    for (const char* channel : {"H", "E"}) {
        CreateFolders(folder / channel);
        for (int i = 1; i <= 12; ++i)
            std::filesystem::copy_file(Sample(source),
                                       folder / channel / fmt::format("a{:03}.png", i));
    }
    // The width serves as the height too, so the sample has to be a square image.
    const int side = FactsOf(source).width;
    Bytes rgb(std::size_t(side) * side * 3);
    tifset::DecodeTileFile(Sample(source), tifset::kTilePng, {side, side, 3, 1}, rgb);
    std::array<double, 3> sums{};
    Bytes grey;
    // Builds the expected result by hand. A pixel's grey is the largest of its three samples, so
    // (10, 200, 30) gives 200, while the sums collect each colour over the whole image for the
    // tint.
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        for (int c = 0; c < 3; ++c)
            sums[c] += rgb[i + c];
        grey.push_back(std::max({rgb[i], rgb[i + 1], rgb[i + 2]}));
    }
    std::array<std::uint32_t, 3> means;
    // The mean is cut to a whole number before it is scaled. Scaling the exact mean could give a
    // tint that differs by one.
    for (int c = 0; c < 3; ++c)
        means[c] = std::uint32_t(sums[c] / (double(side) * side));
    // The tint is scaled so that the strongest colour reaches 255. Means of 200, 100 and 50 give
    // 255, 127 and 63, with fractions cut off.
    const std::uint32_t largest = std::ranges::max(means);
    LONG tint = 0;
    // Going from blue down to red leaves red in the lowest byte: 255, 127 and 63 pack to 0x3F7FFF.
    for (int c = 2; c >= 0; --c)
        tint = tint << 8 | LONG(255.0 * means[c] / largest);

    const api::ImageSet set = Load(folder.Path());
    ASSERT_EQ(set.ImageCount(), 2);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(set.Channels().Item(c).Tint(), tint);
        const api::Image image = set.FrameSource(SetLocation({{hxsdChannel, c}})).Image();
        EXPECT_EQ(PixelBytes(image, 11), grey);
    }
}

/// A colour file of 4 x 4 floating-point pixels of one colour.
void WriteFloatColourFile(const std::filesystem::path& path, const std::array<float, 3>& colour)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 32);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Four rows per strip put the whole image into strip 0, so the single write below completes
    // it: 16 pixels of 3 floats, 192 bytes.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 4);
    std::vector<float> pixels;
    for (int i = 0; i < 16; ++i)
        pixels.insert(pixels.end(), colour.begin(), colour.end());
    TIFFWriteEncodedStrip(tiff, 0, pixels.data(), tmsize_t(pixels.size() * sizeof(float)));
    // Closing writes the directory, without which the file could not be read back.
    TIFFClose(tiff);
}

TEST_F(FolderOpenTest, AMeanColourBeyondAnyTintIsTheBrightest)
{
    // Red and green far above what a tint counts, and no blue: yellow.
    for (const char* channel : {"a", "b"}) {
        // A value of 1e20 does not fit a 32-bit integer, so a mean of such samples cannot simply
        // be converted to one as in the test above.
        CreateFolders(folder / channel);
        for (int i = 1; i <= 12; ++i)
            WriteFloatColourFile(folder / channel / fmt::format("f{}.tif", i), {1e20F, 1e20F, 0});
    }
    const api::ImageSet set = Load(folder.Path());
    ASSERT_EQ(set.Channels().Count(), 2);
    // Red is the lowest byte, so full red and green without blue are 0x00FFFF.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(set.Channels().Item(c).Tint(), 0x00FFFF);
}

TEST_F(FolderOpenTest, ASecondOpenDescribesItsOwnFolderAlone)
{
    // The width depends on the count: 7 pixels for the files of a and 9 for those of b. Both the
    // frame count and the width therefore tell which folder a set describes.
    for (const auto& [name, count] : {std::pair{"a", 3}, std::pair{"b", 5}}) {
        CreateFolders(folder / name);
        for (int i = 1; i <= count; ++i)
            WritePlaneFile(folder / name / fmt::format("t{}.tif", i), {{.width = 4 + count}});
    }
    const api::ImageSet a = Load(folder / "a");
    const api::ImageSet b = Load(folder / "b");
    const api::Image image = b.FrameSource(SetLocation({})).Image();
    EXPECT_EQ(image.FrameCount(), 5);
    EXPECT_EQ(image.Width(), 9);
    // Opening b has replaced what the plug-in held for a, so the older set is no longer one of its
    // own and loading it again is reported as an error.
    EXPECT_REPORTED(imagesets::kForeignImageSet,
                    plugin.LoadImageSet(Variant(a.Raw()), hxicfFramesOnDemand));
}

TEST_F(FolderOpenTest, KeepsTheFloatingPointSamplesOfItsTiffFiles)
{
    std::vector<PlaneFile> pages;
    for (int i = 0; i < 3; ++i) {
        // The files hold one page each, at index 0, so the pattern offset is what tells their
        // samples apart.
        pages.push_back({.width = 5,
                         .height = 3,
                         .bits = 32,
                         .format = SAMPLEFORMAT_IEEEFP,
                         .patternOffset = i});
        WritePlaneFile(folder / fmt::format("t{}.tif", i + 1), {pages.back()});
    }
    const api::ImageSet set = Load(folder.Path());
    const api::Image image = set.FrameSource(SetLocation({})).Image();
    EXPECT_EQ(image.PixelType().SampleClass(), hxpsFloat);
    EXPECT_EQ(image.PixelType().BitsPerChannel(), 32);
    EXPECT_EQ(PixelBytes(image, 2), StoredSamples(pages[2], 0));

    // Integers of as many bits are no samples of the set's.
    WritePlaneFile(folder / "t2.tif", {{.width = 5, .height = 3, .bits = 32}});
    // The set was loaded before t2.tif changed, so the mismatch shows only when frame 1 is read.
    // Size and bit count still agree; the sample format alone makes the file unfit.
    EXPECT_ERROR(HXU::ReportedCode(imagesets::kCorruptSetData), PixelBytes(image, 1));
}

TEST_F(FolderOpenTest, CalibratesItsFramesAsItsFirstTiffFileIs)
{
    // The frames of a folder share the first file's size, and so its pixel size.
    for (int i = 0; i < 3; ++i) {
        // The calibration is read from the text of the image description, here half a micron per
        // pixel on both axes.
        WritePlaneFile(folder / fmt::format("t{}.tif", i + 1),
                       {{.width = 5, .height = 3, .description = "MicronsPerPixel=0.5\n"}});
    }
    const api::Image image = Load(folder.Path()).FrameSource(SetLocation({})).Image();
    const api::SpatialCalib calibration = image.SpatialCalibration();
    ASSERT_TRUE(calibration);
    EXPECT_EQ(std::tuple(calibration.ScaleX(), calibration.ScaleY(), calibration.UnitAbbrev()),
              std::tuple(0.5, 0.5, u"µm"));

    // Files that give none leave the frames in pixels.
    for (int i = 0; i < 3; ++i)
        WritePlaneFile(folder / fmt::format("t{}.tif", i + 1), {{.width = 5, .height = 3}});
    // The folder is opened anew after its files are overwritten, so the calibration of the first
    // load must not carry over.
    EXPECT_FALSE(Load(folder.Path()).FrameSource(SetLocation({})).Image().SpatialCalibration());
}

TEST_F(FolderOpenTest, RefusesAFolderWithoutNumberedImages)
{
    // Nothing was written to the folder. Asking whether it can be opened answers false, whereas
    // opening it throws.
    EXPECT_FALSE(CanOpen(folder.Path()));
    EXPECT_THROW(Open(folder.Path()), Error);
}

} // namespace
} // namespace hx::test
