/*
 * Checks the area of interest of an image: its clipped bounds, how that of an image set takes its
 * place, and when it cuts into a rectangle. Pixel values encode their position, so the range of
 * the host's histogram tells which corners were really counted. The tests compare it with the
 * bounds that the helper functions report.
 */
#include "common/host_access/aoi.h"
#include "common/values/arrays.h"
#include "interfaces/host/histogram.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using HXU::AoiRestrictsRect;
using HXU::AoiScope;
using HXU::GetAoiBounds;
using testing::ElementsAre;
using Rect = HXU::tCHxRect<LONG>;

class AreaOfInterest : public HostTest {
protected:
    std::vector<double> HistogramRange() const
    {
        return HXU::ToVector<double>(MemberOf<api::Histogram>(image.Get(), u"Histogram").Range());
    }

    /// The value of a pixel is 100 y + x.
    const api::Image image = PaintImage(
        hxptGray16, 64, 48, 1, [](const SamplePlace& place) { return 100 * place.y + place.x; });
    // Fetched before anything is set: the object exists, but it does not count as active until it
    // has a shape.
    const api::Regions aoi = HXU::GetImageAoi(image.Get());
};

TEST_F(AreaOfInterest, ItsBoundsAreClippedToTheImageAndCountOnlyOnceItIsSet)
{
    EXPECT_FALSE(HXU::GetActiveAoi(image.Get()));
    EXPECT_EQ(GetAoiBounds(image.Get()), (Rect{0, 0, 63, 47}));

    aoi.SetBox(0, -10, 10, 20, 90);
    EXPECT_EQ(HXU::GetActiveAoi(image.Get()).Raw(), aoi.Raw());
    EXPECT_EQ(GetAoiBounds(image.Get()), (Rect{0, 10, 20, 47}));
    // The lowest value is at column 0 of row 10, 1000, and the highest at column 20 of row 47,
    // 4720.
    EXPECT_THAT(HistogramRange(), ElementsAre(1000, 4720));

    EXPECT_TRUE(HXU::GetImageBounds(engine.Raw()).IsEmpty());
    EXPECT_ERROR(E_POINTER, HXU::GetImageAoi(engine.Raw()));
}

TEST_F(AreaOfInterest, ThatOfTheSetCountsInPlaceOfTheImagesOwn)
{
    aoi.SetBox(0, 1, 1, 2, 2);
    EXPECT_EQ(GetAoiBounds(image.Get(), AoiScope::WholeSet), (Rect{1, 1, 2, 2}));
    {
        // The set lives just in this block. Once it is released, the image's own area counts
        // again, as the last histogram shows with 101 to 202.
        const api::ImageSet set = MakeImageSet({image});
        HXU::GetImageAoi(set.Raw()).SetBox(0, 5, 6, 7, 8);
        EXPECT_EQ(GetAoiBounds(set.Raw()), (Rect{5, 6, 7, 8}));
        EXPECT_EQ(GetAoiBounds(image.Get(), AoiScope::WholeSet), (Rect{5, 6, 7, 8}));
        EXPECT_EQ(GetAoiBounds(image.Get()), (Rect{1, 1, 2, 2}));
        EXPECT_THAT(HistogramRange(), ElementsAre(605, 807));
    }
    EXPECT_THAT(HistogramRange(), ElementsAre(101, 202));
}

TEST_F(AreaOfInterest, ItRestrictsARectangleUnlessItCoversAllOfIt)
{
    const Rect inner{12, 12, 18, 18};
    // Asks about the area's own bounds: a box fills them, while a triangle or a turned box does
    // not.
    const Rect ownBounds{};
    EXPECT_FALSE(AoiRestrictsRect(nullptr, inner) || AoiRestrictsRect(aoi, inner));

    aoi.SetBox(0, 10, 10, 20, 20);
    EXPECT_FALSE(AoiRestrictsRect(aoi, inner));
    EXPECT_FALSE(AoiRestrictsRect(aoi, {10, 10, 20, 20}));
    EXPECT_FALSE(AoiRestrictsRect(aoi, ownBounds));
    // Edges are inclusive, so column 21 is the first one outside the box.
    EXPECT_TRUE(AoiRestrictsRect(aoi, {10, 10, 21, 20}));

    aoi.SetOptionFlags(hxofInvertFeatureMask, hxofInvertFeatureMask);
    EXPECT_TRUE(AoiRestrictsRect(aoi, inner));
    // Inverted, the box over rows 0 to 9 leaves rows 10 to 47, hence 1000 to 4763.
    aoi.SetBox(0, 0, 0, 63, 9);
    EXPECT_THAT(HistogramRange(), ElementsAre(1000, 4763));
    // Cleared again, because the flag would otherwise invert the shapes below as well.
    aoi.SetOptionFlags(hxofInvertFeatureMask, hxofNoFlags);

    // A triangle given as x, y pairs, which covers about half of its bounding rectangle.
    aoi.SetFeaturePoints(0, HXU::MakeArray<float>({10, 10, 20, 10, 10, 20}));
    EXPECT_TRUE(AoiRestrictsRect(aoi, {10, 10, 20, 20}));
    EXPECT_TRUE(AoiRestrictsRect(aoi, ownBounds));

    for (const double angle : {0.0, 0.5}) {
        aoi.SetRotatableBox(0, HXU::MakeArray<float>({10, 10, 20, 20}), angle);
        EXPECT_EQ(AoiRestrictsRect(aoi, ownBounds), angle != 0);
    }
}

} // namespace
} // namespace hx::test
