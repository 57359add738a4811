/*
 * Writes a set file whose four frames claim a given size, opens it through the plug-in and
 * compares the set's frame and byte counts with that claim. The test creates no f.tif and does not
 * load the set, so the counts have to come from the XML attributes. Each case overwrites the same
 * sized.xml and opens it with a new plug-in and a new collection.
 */
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "platform/automation/variant.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "tests/support/host.h"
#include "tests/support/mutations.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <limits>

namespace hx::test {
namespace {

/// Two channels of two frames, of the size that the frames claim.
std::string SizedSet(std::string_view size)
{
    // The size goes in as ready attribute text. fileFrame is 2 * c + z, so the second channel
    // starts at frame 2.
    std::string sources;
    for (int c = 0; c < 2; ++c)
        for (int z = 0; z < 2; ++z)
            sources += fmt::format(
                R"(<SourceData><Location dimIndex="0" location="{}"/><Location dimIndex="1" )"
                R"(location="{}"/><FrameSource filePath="f.tif" fileFrame="{}" {} dataType="2" )"
                R"(interpretation="4" bitDepth="16"/></SourceData>)",
                c, z, 2 * c + z, size);
    return fmt::format(
        R"(<ImageSets><ImageSet name="s"><Dimensions><Dimension dimType="Channels" dimLength="2"/>)"
        R"(<Dimension dimType="ZPositions" dimLength="2"/></Dimensions><ImageData>{}</ImageData>)"
        R"(</ImageSet></ImageSets>)",
        sources);
}

struct SetSizeTest : HostTest {
    ScratchFolder folder;
};

TEST_F(SetSizeTest, CountsTheBytesOfEveryFrameAndStopsAtTheLargestCount)
{
    // The middle case has 4e18 pixels a frame, which still fits in a LONGLONG; the 24 bytes for
    // each pixel position over the four frames take it past the limit, and the count must stop
    // there instead of wrapping. A negative width counts as no bytes, though the four frames still
    // count.
    const std::pair<std::string_view, LONGLONG> cases[] = {
        // Three samples of two bytes, four frames.
        {R"(xSize="37" ySize="29")", 2 * 3 * 4 * 37 * 29},
        {R"(xSize="2000000000" ySize="2000000000")", std::numeric_limits<LONGLONG>::max()},
        {R"(xSize="-5" ySize="29")", 0},
    };
    for (const auto& [size, bytes] : cases) {
        const std::filesystem::path path = folder / "sized.xml";
        File(path, File::Mode::Create).Write(BytesOf(SizedSet(size)));
        const auto plugin = api::ImageSetFile::Create(u"HxImageSetFileHxsLib.HxImageSetFileHxs");
        plugin.SetParent(engine);
        api::ImageSets sets;
        plugin.Open(PathText(path), sets);
        const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
        EXPECT_EQ(set.SizeFrames(), 4) << size;
        EXPECT_EQ(set.SizeBytes(), bytes) << size;
    }
}

} // namespace
} // namespace hx::test
