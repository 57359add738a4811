/*
 * Reads TIFF directories directly into host images, with no image set between, and compares the
 * pixels with those the test file was written with. A test first writes and opens its file through
 * the fixture's one reader, then hands the free functions an imaging object built from that
 * reader, a metadata state and the host's calibration. Refused pixel layouts are checked by their
 * error codes.
 */
#include "imagesets/HxImageSetFileTifLib/tiff/directory_images.h"
#include "imagesets/common/messages.h"
#include "interfaces/host/attributes.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/images.h"
#include "tests/imagesets/HxImageSetFileTifLib/plugin/set_fixture.h"
#include "tests/support/images.h"

namespace hx::test {
namespace {

using namespace tifset;

/// Directories read straight into host images, without a set.
class DirectoryImagesTest : public TifSetTest {
protected:
    void Read(const std::vector<PlaneFile>& pages)
    {
        WritePlaneFile(folder / "pages.tif", pages);
        reader.Open(folder / "pages.tif");
    }

    CHxBigTiffReader reader;
    MetadataState state;
    const CalibrationHost host{engine, engine.Raw()};
    // Initialised from the three members above, so they have to stay declared before it.
    const DirectoryImaging imaging{reader, state, host};
};

TEST_F(DirectoryImagesTest, MakeImagesOfDirectoriesAndFillFramesFromThem)
{
    PlaneFile grey{.width = 9, .height = 7, .bits = 16};
    PlaneFile second = grey;
    // The first number of this tag comes back as the X of the frame that directory 1 is read into.
    second.tags = {NumberTag(50289, TIFF_DOUBLE, std::vector{4.0, 5.0})};
    Read({grey, second, grey});

    const api::Image image = CreateImageFromDirectory(imaging, 0, 0);
    EXPECT_EQ(image.Name(), u"__untitled");
    EXPECT_EQ(PixelBytes(image, 0), StoredSamples(grey, 0));
    // With frames on demand the new image does not yet hold the directory's pixels.
    EXPECT_TRUE(PixelBytes(CreateImageFromDirectory(imaging, hxicfFramesOnDemand, 2), 0) !=
                StoredSamples(grey, 2));

    const api::Image three = NewImage(Variant(image.PixelType().Raw()), 9, 7, 3);
    ReadDirectoryIntoImage(imaging, three, 1, 1);
    EXPECT_EQ(PixelBytes(three, 1), StoredSamples(grey, 1));
    EXPECT_EQ(three.Frames({}).Item(1).X(), 4);
    LoadDirectoryIntoImage(imaging, three, 2);
    EXPECT_EQ(PixelBytes(three, 2), StoredSamples(grey, 2));
    // Frame 0 takes directory 1, so the two indices need not agree.
    ReadDirectoryIntoFrame(imaging, three, 0, 1);
    EXPECT_EQ(PixelBytes(three, 0), StoredSamples(grey, 1));

    // Same size but 8 bits against the file's 16: the read is refused, not converted.
    const api::Image bytes =
        NewImage(Variant(MakePixelType(hxpsUnsigned, hxpcGray, 8, 1).Raw()), 9, 7, 1);
    EXPECT_ERROR(E_INVALIDARG, ReadDirectoryIntoImage(imaging, bytes, 0, 0));
}

TEST_F(DirectoryImagesTest, TakeOneSampleOfAPixelAsGreyAndRefuseColoursOfNoModel)
{
    const PlaneFile rgba{.width = 5, .height = 4, .samples = 4, .photometric = PHOTOMETRIC_RGB};
    const PlaneFile cmyk{
        .width = 5, .height = 4, .samples = 4, .photometric = PHOTOMETRIC_SEPARATED};
    Read({rgba, cmyk});
    EXPECT_ERROR(E_INVALIDARG, CreateImageFromDirectory(imaging, 0, 0));
    // Samples count from 0, so 3 is the fourth: stored bytes 3, 7, 11 and so on.
    const api::Image alpha = CreateImageFromDirectory(imaging, 0, 0, std::uint16_t{3});
    EXPECT_EQ(alpha.Channels(), 1);
    const std::vector<std::uint8_t> stored = StoredSamples(rgba, 0);
    std::vector<std::uint8_t> fourth;
    for (std::size_t i = 3; i < stored.size(); i += 4)
        fourth.push_back(stored[i]);
    EXPECT_EQ(PixelBytes(alpha, 0), fourth);
    EXPECT_ERROR(imagesets::kSetOptionsNotSupported, CreateImageFromDirectory(imaging, 0, 1));
}

TEST_F(DirectoryImagesTest, MakeAnRgbImageOfJpegStoredAsYCbCr)
{
    WriteSubsampledJpegFile(folder / "jpeg.tif");
    reader.Open(folder / "jpeg.tif");
    // JPEG is lossy, so the expected pixels come from the reader itself.
    const PlaneLayout layout = reader.Layout();
    Bytes plane(layout.BytesPerPlane());
    reader.ReadPlane(plane, 0, layout);
    const api::Image image = CreateImageFromDirectory(imaging, 0, 0);
    EXPECT_EQ(image.Channels(), 3);
    EXPECT_EQ(PixelBytes(image, 0), plane);
}

} // namespace
} // namespace hx::test
