// Sets that the host has made of several DM files, each the source of some of the set's frames.

#include "common/values/arrays.h"
#include "imagesets/common/messages.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/set_positions.h"
#include "platform/files/paths.h"
#include "tests/imagesets/HxImageSetFileDm3Lib/plugin/dm_builder.h"
#include "tests/imagesets/HxImageSetFileDm3Lib/plugin/dm_plugin_fixture.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using imagesets::kCorruptSetData;

/// A plane of 2 x 2 16-bit values, each `first` and up.
DmTestImage Plane(std::uint16_t first, std::vector<std::uint32_t> dimensions = {2, 2})
{
    // The values are counted from the image's own dimensions, because the parameter has been moved
    // from by then.
    DmTestImage image{.dimensions = std::move(dimensions)};
    std::size_t values = 1;
    for (const std::uint32_t size : image.dimensions)
        values *= size;
    for (std::size_t i = 0; i < values; ++i) {
        // The low byte goes first, as DmTestImage holds its data: 700 is stored as 0xBC, 0x02.
        const auto value = std::uint16_t(first + i);
        image.data.push_back(std::uint8_t(value));
        image.data.push_back(std::uint8_t(value >> 8));
    }
    return image;
}

// Keeps the opened sets in the fixture, so they stay referenced after TenFileSet returns.
struct DmFrameMapTest : DmPluginTest {
    /// The set of the first of ten files, which the others join as its Z planes 1 to 9.
    api::ImageSet TenFileSet(const api::ImageSetFile& plugin, const DmTestImage& odd = {})
    {
        std::vector<std::filesystem::path> paths;
        for (int k = 0; k < 10; ++k) {
            // An odd image without dimensions, the default, means that all ten files hold regular
            // planes. Otherwise it replaces the plane of file 7, while file k holds 100 x k and
            // the three values after it.
            const DmTestImage image = k == 7 && !odd.dimensions.empty() ? odd : Plane(100 * k);
            paths.push_back(
                Write(DmFileBytes({.images = {image}}), "grid" + std::to_string(k) + ".dm3"));
        }
        sets = Open(plugin, paths[0]);
        const api::ImageSet set = sets.at(0);
        // File 0 is the set's own source already, so joining starts at Z 1.
        for (int k = 1; k < 10; ++k)
            set.AddFrameSource(Variant(PathText(paths[std::size_t(k)])), 0,
                               SetLocation({{hxsdZ, k}}));
        return set;
    }

    std::vector<api::ImageSet> sets;
};

TEST_F(DmFrameMapTest, EachFrameComesFromItsOwnFile)
{
    // Runs once with frames read on demand and once with flags 0, which must give the same pixels.
    for (const LONG flags : {LONG{hxicfFramesOnDemand}, LONG{0}}) {
        const api::ImageSetFile plugin = NewPlugin();
        const api::ImageSet set = TenFileSet(plugin);
        ASSERT_EQ(set.Length(hxsdZ), 10);
        Load(plugin, set, flags);
        const api::Image image = ImagesOf(set).at(0);
        ASSERT_EQ(image.FrameCount(), 10);
        // The frames are asked for out of order and one of them twice, so a frame cannot pass by
        // following the one before it. Frame 7 must hold 700 to 703.
        for (const LONG z : {7, 0, 8, 9, 8})
            EXPECT_EQ(PixelBytes(image, z), Plane(std::uint16_t(100 * z)).data) << z;
        EXPECT_EQ(set.LoadedFrames(), 10);
    }
}

TEST_F(DmFrameMapTest, FramesTakeTheirZFromTheSetsRange)
{
    const api::ImageSetFile plugin = NewPlugin();
    const api::ImageSet set = TenFileSet(plugin);
    set.ZPositions().SetPlaneCount(10);
    // The range gives the first and last position. Ten planes have nine steps between them, so
    // each is (6.5 - 2) / 9 = 0.5, and plane 4 lies at 4.
    set.ZPositions().SetRange(HXU::MakeArray(std::vector<double>{2, 6.5}));
    Load(plugin, set, hxicfFramesOnDemand);
    const api::Image image = ImagesOf(set).at(0);
    for (const LONG z : {0, 4, 9})
        EXPECT_DOUBLE_EQ(image.Frame(z).Z(), 2 + 0.5 * z) << z;
}

TEST_F(DmFrameMapTest, AFileOfAnotherSizeFailsItsFrameOnly)
{
    const api::ImageSetFile plugin = NewPlugin();
    // File 7 holds 3 x 2 pixels where the set has 2 x 2.
    const api::ImageSet set = TenFileSet(plugin, Plane(700, {3, 2}));
    Load(plugin, set, hxicfFramesOnDemand);
    const api::Image image = ImagesOf(set).at(0);
    // Loading on demand succeeds, and the wrong size shows when the frame itself is read. Its
    // neighbour from file 6 must still arrive whole.
    EXPECT_ERROR(HXU::ReportedCode(kCorruptSetData), PixelBytes(image, 7));
    EXPECT_EQ(PixelBytes(image, 6), Plane(600).data);
}

TEST_F(DmFrameMapTest, AFileOfTwoImagesIsNeverPartOfALargerSet)
{
    const api::ImageSetFile plugin = NewPlugin();
    const std::filesystem::path other = Write(DmFileBytes({.images = {Plane(5)}}), "other.dm3");
    sets = Open(plugin, Write(DmFileBytes({.images = {Plane(1), Plane(3)}})));
    // The set is one of two in its file, and the host accepts a further source for it all the
    // same.
    sets.at(0).AddFrameSource(Variant(PathText(other)), 0, SetLocation({{hxsdZ, 1}}));
    Load(plugin, sets.at(0), hxicfFramesOnDemand);
    const api::Image image = ImagesOf(sets.at(0)).at(0);
    // The added source is passed over: the image keeps the single frame of its own file.
    EXPECT_EQ(image.FrameCount(), 1);
    EXPECT_EQ(PixelBytes(image, 0), Plane(1).data);
}

} // namespace
} // namespace hx::test
