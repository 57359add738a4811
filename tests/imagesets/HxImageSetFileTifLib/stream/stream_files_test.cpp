// Files that our own TIFF stream writes, opened as image sets.

#include "interfaces/host/calibration.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/set_location.h"
#include "platform/files/paths.h"
#include "tests/support/image_sets.h"
#include "tests/support/streams.h"

namespace hx::test {
namespace {

// Names the TIFF stream as the component that writes, while the test reads the file back with the
// image set plug-in, so the two are checked against each other.
struct StreamFilesTest : StreamTest {
    StreamFilesTest() : StreamTest(u"HxStreamLib.HxStreamtif") {}
};

TEST_F(StreamFilesTest, ACalibratedStackOpensWithItsCalibrationAndPixels)
{
    const auto [image, calibration] = CalibratedNoiseStack();
    const std::filesystem::path path = Write("calibrated.tif", image);

    // Created here because this fixture derives from StreamTest and brings no plug-in of its own.
    const auto plugin = api::ImageSetFile::Create(u"HxImageSetFileTifLib.HxImageSetFileTif");
    plugin.SetParent(engine);
    api::ImageSets sets;
    plugin.Open(PathText(path), sets);
    // The test opens a single file, so its set is at index 0.
    const api::ImageSet set = sets.Item(Variant(LONG{0}));
    plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand);
    const api::Image loaded = set.FrameSource(SetLocation({})).Image();

    EXPECT_TRUE(loaded.SpatialCalibration().IsEqual(calibration));
    EXPECT_EQ(loaded.FrameCount(), 3);
    // Compared with the source image, so the noise must survive writing and reading byte for byte.
    EXPECT_EQ(PixelBytes(loaded), PixelBytes(image));
}

} // namespace
} // namespace hx::test
