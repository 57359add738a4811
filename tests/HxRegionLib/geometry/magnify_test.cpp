#include "HxRegionLib/geometry/magnify.h"
#include "tests/HxRegionLib/geometry/pixel_grid.h"
#include "tests/support/errors.h"

namespace hx::region {
namespace {

TEST(Magnify, APixelBecomesItsBlockOrTheCentreOfIt)
{
    const CHxScanList block = MagnifyScanList(CHxScanList::FromRect({3, 1, 3, 1}, true), {2, 2});
    EXPECT_EQ(block.Bounds(), (CHxRect{6, 2, 7, 3}));
    EXPECT_EQ(block.ShapeType(), ScanListType::Box);

    const CHxScanList centre = MagnifyScanList(CHxScanList::FromRect({3, 1, 3, 1}, false), {5, 3});
    EXPECT_EQ(PixelsOf(centre.Rows()), (std::vector<CHxPoint>{{17, 4}}));
}

TEST(Magnify, InterpolatesASlantedEdge)
{
    EXPECT_EQ(PictureOf(MagnifyScanList(Picture("#.... #####", false), {1, 4})),
              "#.... ##... ###.. ####. #####");
}

TEST(Magnify, DropsFlaggedFeatures)
{
    const CHxScanList list = Picture("#.## #...", false);
    EXPECT_EQ(MagnifyScanList(list, {3, 3}, {true, false}).Bounds(), (CHxRect{7, 1, 10, 2}));
    EXPECT_EQ(PictureOf(MagnifyScanList(list, {1, 1}, {false, true})), "# #");
    EXPECT_TRUE(MagnifyScanList(list, {2, 2}, {true, true}).IsEmpty());
    EXPECT_ERROR(E_INVALIDARG, MagnifyScanList(list, {0.5, 2}));
    EXPECT_ERROR(E_INVALIDARG, MagnifyScanList(list, {2, 1e12}));
}

TEST(Magnify, NeverLeavesRunsThatOverlapOrLeaveTheBounds)
{
    for (uint32_t seed = 0; seed < 100; ++seed) {
        const Scale factors{1 + seed % 7 * 0.75, 1 + seed % 5 * 1.3};
        const CHxScanList list = MagnifyScanList(RandomList(seed, seed % 2), factors);
        for (int32_t y = list.Bounds().top; y <= list.Bounds().bottom; ++y) {
            int32_t firstFree = list.Bounds().left;
            for (const auto [x0, x1] : list.Row(y)) {
                ASSERT_TRUE(firstFree <= x0 && x0 <= x1 && x1 <= list.Bounds().right) << seed;
                firstFree = x1 + 2;
            }
        }
    }
}

} // namespace
} // namespace hx::region
