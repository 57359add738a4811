/*
 * Writes a small TIFF pyramid, reads it back through the TIFF stream and checks that scaled views
 * take their samples from the right stored level. View asks the host for the samples, while
 * Expected works them out from the pyramid's specification, so the two paths meet in the
 * comparison. Rectangles include their right and bottom edges, so the whole image is 0 to 599 by 0
 * to 399. The last test compares a sample slide instead.
 */
#include "common/values/arrays.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/image_storage.h"
#include "platform/files/paths.h"
#include "tests/HxVLIFilesLib/support/pyramid_writer.h"
#include "tests/support/host.h"
#include "tests/support/images.h"
#include "tests/support/samples.h"

#include <gmock/gmock.h>
#include <tiffio.h>

#include <cmath>

namespace hx::test {
namespace {

/// 600 x 400 RGB in tiles of 64, with levels of half and quarter size.
class LevelViewTest : public HostTest {
protected:
    LevelViewTest()
    {
        vli::test::WritePyramid(folder / "pyramid.tif", spec);
        stream.Open(Variant(PathText(folder / "pyramid.tif")));
        image = stream.Read(hxicfHidden);
    }

    api::ImageData View(const LONGRECT& area, double ratio) const
    {
        return image.As<api::ImageEx>().CreateScaledDataAccess(
            Variant(), hxiiAllChannels, 0, HXU::MakeRecord(area), HXU::MakeArray({ratio, ratio}), 0,
            hxvfNone);
    }

    /// The samples that a view of the area at the ratio shows, from the level that the pyramid
    /// has for `scale`: one from the middle of each cell.
    std::vector<double> Expected(const LONGRECT& area, double ratio, std::size_t level,
                                 double scale) const
    {
        // Maps a pixel to a cell by its centre: at ratio 3, pixel 37 gives 37.5 / 3 = 12.5, so
        // cell 12.
        const auto cellOf = [](LONG edge, double r) { return LONG(std::floor((edge + 0.5) / r)); };
        // At ratio 3, cell 12 starts at pixel 36 and its middle is 37. The clamp matters for cells
        // that the area cuts: at ratio 8 the middle of cell 0 is pixel 3, which an area starting
        // at 5 moves to 5.
        const auto middle = [&](LONG cell, LONG first, LONG last) {
            return std::clamp(LONG(std::floor(cell * ratio + 0.5) + std::floor((ratio - 1) / 2)),
                              first, last);
        };
        std::vector<double> samples;
        for (LONG row = cellOf(area.top, ratio); row <= cellOf(area.bottom, ratio); ++row) {
            // Middles are pixels of the full image, so the same mapping with the scale takes them
            // to the level: pixel 37 at scale 2 is pixel 18 there.
            const LONG y = cellOf(middle(row, area.top, area.bottom), scale);
            for (LONG column = cellOf(area.left, ratio); column <= cellOf(area.right, ratio);
                 ++column) {
                const LONG x = cellOf(middle(column, area.left, area.right), scale);
                for (std::uint16_t s = 0; s < 3; ++s)
                    samples.push_back(vli::test::SampleAt(spec, level, x, y, s));
            }
        }
        return samples;
    }

    // Declared first and so destroyed last: the image and the stream are released before the
    // folder goes.
    const ScratchFolder folder;
    const vli::test::PyramidSpec spec{.compression = COMPRESSION_LZW};
    const api::Stream stream = api::Stream::Create(u"HxVLIFilesLib.HxStreamVLITIF");
    api::Image image;
};

TEST_F(LevelViewTest, AViewReadsItsAreaFromTheLevelThatTheStorageChooses)
{
    // Here scale is the ratio of the chosen level. A ratio of 8 is past the coarsest one, so level
    // 2 at scale 4 serves it and gives every second pixel.
    const struct {
        LONGRECT area;
        double ratio;
        std::size_t level;
        double scale;
    } kViews[] = {
        {{100, 50, 229, 149}, 1, 0, 1}, {{0, 0, 599, 399}, 2, 1, 2}, {{37, 11, 301, 222}, 2, 1, 2},
        {{37, 11, 301, 222}, 3, 1, 2}, // no level of 3: the finer one, reduced
        {{64, 64, 575, 383}, 4, 2, 4},  {{5, 9, 590, 397}, 8, 2, 4},
    };
    for (const auto& [area, ratio, level, scale] : kViews) {
        SCOPED_TRACE(testing::Message() << "ratio " << ratio << " from " << area.left);
        const api::ImageData view = View(area, ratio);
        EXPECT_EQ(Samples(view), Expected(area, ratio, level, scale));
        EXPECT_EQ(HXU::ToVector<double>(view.As<api::ImageDataScale>().SizeRatio()),
                  (std::vector{ratio, ratio}));
    }
}

// The levels are 1, 2 and 4, where an image in memory would take the ratios 3, 7 and 3 (for 20 %).
TEST_F(LevelViewTest, TheNaturalRatiosAreTheStoragesLevels)
{
    // Without a target the result is the largest level not above the ratio. With one, the numbers
    // fit a percentage of the area: ratio 2 leaves 1 / (2 * 2) = 25 %, ratio 4 leaves 6.25 % and
    // is the first level within 20 %, and 1 % takes a ratio of 10.
    const struct {
        double ratio;
        double targetSize;
        double expected;
    } kCases[] = {
        {3, 0, 2},  {7, 0, 4},  {1.4, 0, 1}, {4, 0, 4}, // the level that the storage reads
        {1, 25, 2}, {1, 20, 4},                         // the first level that reaches the target
        {1, 1, 10},                                     // none does: a whole ratio of the coarsest
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << ", target " << c.targetSize);
        const LONG flags = hxvfNaturalRatio | (c.targetSize > 0 ? hxvfTargetSize : hxvfNone);
        const api::ImageData view = image.As<api::ImageEx>().CreateScaledDataAccess(
            Variant(), hxiiAllChannels, 0, Variant(), HXU::MakeArray({c.ratio, c.ratio}),
            c.targetSize, flags);
        EXPECT_EQ(HXU::ToVector<double>(view.As<api::ImageDataScale>().SizeRatio()),
                  (std::vector{c.expected, c.expected}));
        const LONGRECT whole{0, 0, 599, 399};
        const std::size_t level = c.expected >= 4 ? 2 : c.expected >= 2 ? 1 : 0;
        // At ratio 10 the samples still come from level 2, whose scale is 4, hence the cap.
        EXPECT_EQ(Samples(view), Expected(whole, c.expected, level, std::min(c.expected, 4.0)));
    }
}

TEST_F(LevelViewTest, TheImageIsNeverHeldWholeAndItsViewsAreReadOnly)
{
    const api::ImageData view = View({0, 0, 63, 63}, 1);
    EXPECT_ERROR(E_ACCESSDENIED, view.RowPointer(0, hxdaWrite));
    EXPECT_REPORTED(hxheUnsupportedSize, image.ConvertedCopy(Variant(), 0));

    // The levels are the storage's.
    const std::vector<double> levels = HXU::ToVector<double>(
        image.As<api::ImageEx>().DoCommand(hxiscfResolutionLevels, Variant()));
    // Three levels share the 18 values, six each, so index 12 opens the third: its ratio is 4, and
    // index 14 holds its width, 600 / 4 = 150.
    ASSERT_EQ(levels.size(), 18);
    EXPECT_EQ(levels[12], 4);
    EXPECT_EQ(levels[14], 150);
}

using LevelSampleTest = HostTest;

TEST_F(LevelSampleTest, AWholeViewOfASlideIsItsFullLevelAsAnotherReaderDecodesIt)
{
    SKIP_WITHOUT_SAMPLES();
    const auto stream = api::Stream::Create(u"HxVLIFilesLib.HxStreamVLITIF");
    stream.Open(Variant(PathText(Sample("slide/small-region.svs"))));
    const api::Image image = stream.Read(hxicfHidden);
    EXPECT_TRUE(MatchesSample(image, "slide/small-region.svs"));
}

} // namespace
} // namespace hx::test
