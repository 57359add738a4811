// Frame files that our own TIFF stream writes, named by a set file.

#include "interfaces/host/calibration.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/set_location.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "tests/support/image_sets.h"
#include "tests/support/mutations.h"
#include "tests/support/streams.h"

#include <fmt/format.h>

namespace hx::test {
namespace {

struct StreamFramesTest : StreamTest {
    StreamFramesTest() : StreamTest(u"HxStreamLib.HxStreamtif") {}
};

/// Two channels over the same three frames of `file`.
std::string SetOverFrames(const std::string& file)
{
    // fileFrame is z alone, so both channels name frames 0 to 2 of the one file. The pixel size of
    // 3 mm given below is there to lose against the calibration in the frame file.
    std::string sources;
    for (int c = 0; c < 2; ++c)
        for (int z = 0; z < 3; ++z)
            sources += fmt::format(
                R"(<SourceData><Location dimIndex="0" location="{}"/><Location dimIndex="1" )"
                R"(location="{}"/><FrameSource filePath="{}" fileFrame="{}" xSize="8" ySize="6" )"
                R"(dataType="1" interpretation="1" bitDepth="16"/></SourceData>)",
                c, z, file, z);
    return fmt::format(
        R"(<ImageSets><ImageSet name="stack" xPixelSize="3" yPixelSize="3" unitPixelSize="mm">)"
        R"(<Dimensions><Dimension dimType="Channels" dimLength="2"/><Dimension )"
        R"(dimType="ZPositions" dimLength="3"/></Dimensions><ImageData>{}</ImageData>)"
        R"(</ImageSet></ImageSets>)",
        sources);
}

TEST_F(StreamFramesTest, TheFrameFilesCalibrationIsSharedByEveryChannel)
{
    const auto [image, calibration] = CalibratedNoiseStack();
    // The set file names its frames by bare file name, so it is put into the folder where the
    // frame file was written.
    const std::filesystem::path frames = Write("calibrated.tif", image);
    const std::filesystem::path path = frames.parent_path() / "stack.xml";
    File(path, File::Mode::Create).Write(BytesOf(SetOverFrames("calibrated.tif")));

    // Taken before the set is opened, so that whatever opening and loading add to the host's list
    // shows in the difference.
    const LONG before = engine.SpatialCalibrations().Count();
    const auto plugin = api::ImageSetFile::Create(u"HxImageSetFileHxsLib.HxImageSetFileHxs");
    plugin.SetParent(engine);
    api::ImageSets sets;
    plugin.Open(PathText(path), sets);
    const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
    plugin.LoadImageSet(Variant(ComPtr<IUnknown>(set.Raw())), hxicfFramesOnDemand);
    std::vector<api::Unknown> shared;
    for (LONG c = 0; c < 2; ++c) {
        // The location fixes the channel only, so the image holds all the Z planes of that channel
        // and can be compared with the whole stack that was written.
        const api::Image loaded = set.FrameSource(SetLocation({{hxsdChannel, c}})).Image();
        // The file's own calibration wins over the set file's pixel size.
        EXPECT_TRUE(loaded.SpatialCalibration().IsEqual(calibration)) << c;
        EXPECT_EQ(PixelBytes(loaded), PixelBytes(image)) << c;
        // IsEqual would also accept two separate calibrations with the same values, so the objects
        // themselves are kept for the comparison after the loop.
        shared.push_back(api::Unknown(loaded.SpatialCalibration().Raw()));
    }
    // Both channels have the host's one instance; the list holds it once at most.
    EXPECT_EQ(shared[0], shared[1]);
    // The bound is not an exact count: the list may grow by one or not at all, but a second entry
    // for the second channel fails.
    EXPECT_LE(engine.SpatialCalibrations().Count(), before + 1);
}

} // namespace
} // namespace hx::test
