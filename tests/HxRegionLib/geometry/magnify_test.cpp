#include "HxRegionLib/geometry/magnify.h"
#include "tests/HxRegionLib/geometry/pixel_grid.h"
#include "tests/support/errors.h"

namespace hx::region {
namespace {

// A reduced pixel stands for the pixels whose centres lie in its cell, at any connectivity.
TEST(Magnify, APixelBecomesItsBlock)
{
    const CHxScanList block = MagnifyScanList(CHxScanList::FromRect({3, 1, 3, 1}, true), {2, 2});
    EXPECT_EQ(block.Bounds(), (CHxRect{6, 2, 7, 3}));
    EXPECT_EQ(block.ShapeType(), ScanListType::Box);

    const CHxScanList four = MagnifyScanList(CHxScanList::FromRect({3, 1, 3, 1}, false), {5, 3});
    EXPECT_EQ(four.Bounds(), (CHxRect{15, 3, 19, 5}));
    EXPECT_EQ(four.TotalArea(), 15);

    // The centres of 0 and 1 lie in the first cell of 2.5, those of 2 to 4 in the second.
    EXPECT_EQ(MagnifyScanList(Picture("##", false), {2.5, 1}).Bounds(), (CHxRect{0, 0, 4, 0}));
}

// The edge runs between the middles of the two blocks, where it falls on halves, which go one
// way as often as the other; beyond the middles each block keeps its row.
TEST(Magnify, InterpolatesASlantedEdge)
{
    EXPECT_EQ(PictureOf(MagnifyScanList(Picture("#.... #####", false), {1, 4})),
              "#.... #.... ##... ###.. ###.. ####. ##### #####");
    EXPECT_EQ(PictureOf(MagnifyScanList(Picture(".#. ### .#.", true), {2, 2})),
              "..##.. .####. .####. .####. .####. ..##..");
}

TEST(Magnify, DropsFlaggedFeatures)
{
    const CHxScanList list = Picture("#.## #...", false);
    EXPECT_EQ(MagnifyScanList(list, {3, 3}, {true, false}).Bounds(), (CHxRect{6, 0, 11, 2}));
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
