#include "interfaces/host/calibration.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/pixel_type.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_location.h"
#include "interfaces/host/set_positions.h"
#include "platform/files/file.h"
#include "platform/files/replacement.h"
#include "tests/imagesets/HxImageSetFileTifLib/plugin/set_fixture.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"
#include "tests/support/mutations.h"
#include "tests/support/samples.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

class OmeSampleTest : public TifSetTest {
protected:
    /// The set of a sample, loaded with its frames on demand.
    api::ImageSet Load(std::string_view name)
    {
        // The engine keeps one collection, so the newest set is its last.
        const api::ImageSets sets = Open(Sample(name));
        const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
        plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand);
        return set;
    }

    static api::Image ChannelImage(const api::ImageSet& set, LONG c)
    {
        return set.FrameSource(SetLocation({{hxsdChannel, c}})).Image();
    }
};

/// The frames of the images in turn, as the manifest hashes a file's pages: signed samples as the
/// images' intensity calibration gives them back.
std::string FramesSha256(const std::vector<std::pair<api::Image, int>>& frames,
                         std::string_view dtype = {})
{
    Bytes all;
    for (const auto& [image, frame] : frames) {
        const Bytes bytes = dtype.starts_with("int") ? SignedValueBytes(image, dtype, frame)
                                                     : PixelBytes(image, frame);
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    return Sha256(all);
}

TEST_F(OmeSampleTest, OpensEachChannelOfOnePlaneFiles)
{
    SKIP_WITHOUT_SAMPLES();
    // The first names no TiffData that says where its planes are; the second names itself by an
    // older file name.
    for (const auto& [name, channels] :
         {std::pair{"ome-tiff/minimal.ome.tif", 2}, std::pair{"ome-tiff/channels.ome.tif", 3}}) {
        const api::ImageSet set = Load(name);
        const SampleFacts facts = FactsOf(name);
        ASSERT_EQ(set.ImageCount(), channels) << name;
        EXPECT_EQ(set.Length(hxsdChannel, {}), channels);
        std::vector<std::pair<api::Image, int>> frames;
        for (LONG c = 0; c < channels; ++c) {
            const api::Image image = ChannelImage(set, c);
            EXPECT_EQ(image.FrameCount(), 1);
            EXPECT_EQ(image.Width(), facts.width);
            EXPECT_EQ(image.Height(), facts.height);
            frames.emplace_back(image, 0);
        }
        EXPECT_EQ(FramesSha256(frames, facts.dtype), facts.pixelSha256) << name;
    }
}

TEST_F(OmeSampleTest, OpensZSeriesAtTheirMiddlePlane)
{
    SKIP_WITHOUT_SAMPLES();
    // The pages run over Z first, then the channels, as the images' frames do.
    for (const auto& [name, channels] : {std::pair{"ome-tiff/z-series.ome.tif", 1},
                                         std::pair{"ome-tiff/multi-channel-z-series.ome.tif", 3}}) {
        const api::ImageSet set = Load(name);
        ASSERT_EQ(set.ImageCount(), channels) << name;
        EXPECT_EQ(set.Length(hxsdZ, {}), 5);
        EXPECT_EQ(set.CurrentLocation().Index(hxsdZ), 2);
        std::vector<std::pair<api::Image, int>> frames;
        for (LONG c = 0; c < channels; ++c) {
            const api::Image image = ChannelImage(set, c);
            ASSERT_EQ(image.FrameCount(), 5);
            for (int z = 0; z < 5; ++z)
                frames.emplace_back(image, z);
        }
        EXPECT_EQ(FramesSha256(frames, FactsOf(name).dtype), FactsOf(name).pixelSha256) << name;
    }
}

TEST_F(OmeSampleTest, ReadsEachPlaneOfASetOfFilesFromItsOwnFile)
{
    SKIP_WITHOUT_SAMPLES();
    // One holds the whole description; the other points each file to a companion.
    for (const char* folder : {"ome-multifile/master", "ome-multifile/companion"}) {
        const api::ImageSet set = Load(fmt::format("{}/multifile-Z1.ome.tiff", folder));
        ASSERT_EQ(set.ImageCount(), 1) << folder;
        const api::Image image = ChannelImage(set, 0);
        ASSERT_EQ(image.FrameCount(), 5) << folder;
        // Out of order, so that each file is opened again.
        for (const int z : {3, 0, 4, 1, 2}) {
            const std::string file = fmt::format("{}/multifile-Z{}.ome.tiff", folder, z + 1);
            EXPECT_EQ(FramesSha256({{image, z}}), FactsOf(file).pixelSha256) << file;
        }
    }
}

TEST_F(OmeSampleTest, NumbersTheFramesOfTwoStagePositionsPositionFirst)
{
    SKIP_WITHOUT_SAMPLES();
    const char* const name = "ome-tiff/181003_multi_pos_time_course_1_MMStack.ome.tif";
    const api::ImageSet set = Load(name);
    ASSERT_EQ(set.ImageCount(), 1);
    EXPECT_EQ(set.Length(hxsdScanPosition, {}), 2);
    EXPECT_EQ(set.Length(hxsdTime, {}), 10);
    // TimeIncrement 5000 ms, in days.
    EXPECT_DOUBLE_EQ(set.TimePoints().Item(1).Time(), 5.0 / 86400);
    const api::Image image = ChannelImage(set, 0);
    ASSERT_EQ(image.FrameCount(), 20);
    EXPECT_EQ(image.SpatialCalibration().Unit(), hxluMicrometer);
    // The pages alternate between the positions, as the frames do.
    std::vector<std::pair<api::Image, int>> frames;
    for (int f = 0; f < 20; ++f)
        frames.emplace_back(image, f);
    EXPECT_EQ(FramesSha256(frames), FactsOf(name).pixelSha256);
    // Each frame stands where the plane of its own position was taken.
    EXPECT_EQ(image.Frames({}).Item(0).X(), -57494.55);
    EXPECT_EQ(image.Frames({}).Item(1).X(), -58698.950000000004);
    EXPECT_EQ(image.Frames({}).Item(3).Y(), -33984.16);
}

TEST_F(OmeSampleTest, DecodesSubsampledJpegTilesUnderPhotometricRgbAsYCbCr)
{
    SKIP_WITHOUT_SAMPLES();
    const std::string name = "ome-tiff/OS-2-ndpi.ome.tif";
    const api::ImageSet set = Load(name);
    ASSERT_EQ(set.ImageCount(), 1);
    const api::Image image = ChannelImage(set, 0);
    EXPECT_EQ(image.Width(), 2202);
    EXPECT_EQ(image.ColorClass(), hxpcRGB);
    EXPECT_EQ(FramesSha256({{image, 0}}), FactsOf(name).pixelSha256);
}

TEST_F(OmeSampleTest, SurvivesDamagedFiles)
{
    SKIP_WITHOUT_SAMPLES();
    std::vector<Bytes> intact;
    for (const char* name :
         {"ome-tiff/minimal.ome.tif", "ome-tiff/channels.ome.tif", "ome-tiff/z-series.ome.tif"})
        intact.push_back(ReadWholeFile(Sample(name)));
    ExpectSurvivesDamage(intact, [&](const Bytes& bytes) {
        const std::filesystem::path path = folder / "damaged.ome.tif";
        WriteWholeFile(path, bytes);
        AllowRefusal([&] {
            const api::ImageSets sets = Open(path);
            const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
            plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand);
            for (LONG c = 0; c < set.Length(hxsdChannel, {}); ++c)
                AllowRefusal([&] { PixelBytes(ChannelImage(set, c)); });
        });
    });
}

} // namespace
} // namespace hx::test
