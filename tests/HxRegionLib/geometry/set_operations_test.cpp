/*
 * Checks union, subtraction, exclusive-or, clipping and feature filtering of pixel lists. Combine,
 * MaskOff, XorWith and ClipToRect change their first list in place, so the random test starts each
 * from a fresh copy and compares the outcome with the same logic applied pixel by pixel. The small
 * pictures pin down return values, bounds and feature numbers.
 */
#include "HxRegionLib/geometry/feature_selection.h"
#include "HxRegionLib/geometry/set_operations.h"
#include "tests/HxRegionLib/geometry/pixel_grid.h"

#include <gmock/gmock.h>

namespace hx::region {
namespace {

using testing::ElementsAre;

/// Compares runs and not only pixels, so that runs left touching are found too.
void ExpectPixels(const CHxScanList& actual, const PixelRule& isSet)
{
    const CHxScanList expected = ListWhere(kRandomArea, isSet);
    EXPECT_EQ(PixelsOf(actual.Rows()), PixelsOf(expected.Rows()));
    EXPECT_EQ(actual.Runs().size(), expected.Runs().size());
    EXPECT_EQ(actual.Bounds(), expected.Bounds());
    // In the pairwise test the first list is made with true and the second with false, so the
    // result has to keep the setting of the first.
    EXPECT_TRUE(actual.Connect8());
}

TEST(SetOperations, AgreeWithPixelLogic)
{
    for (uint32_t seed = 0; seed < 60; ++seed) {
        SCOPED_TRACE(seed);
        const CHxScanList a = RandomList(seed, true);
        const CHxScanList b = RandomList(seed + 1000, false);
        CHxScanList result = a;
        Combine(result, b);
        ExpectPixels(result, [&](CHxPoint p) { return a.Contains(p) || b.Contains(p); });

        // The assignment yields result itself, so the operation starts again from a.
        EXPECT_TRUE(MaskOff(result = a, b));
        ExpectPixels(result, [&](CHxPoint p) { return a.Contains(p) && !b.Contains(p); });
        EXPECT_FALSE(Overlaps(result, b));
        // An empty list counts as not inside, so the answer depends on whether any pixel is left.
        EXPECT_EQ(IsInside(result, a), !result.IsEmpty());

        EXPECT_TRUE(XorWith(result = a, b));
        ExpectPixels(result, [&](CHxPoint p) { return a.Contains(p) != b.Contains(p); });

        const bool clipped = ClipToRect(result = a, b.Bounds());
        ExpectPixels(result, [&](CHxPoint p) { return a.Contains(p) && b.Bounds().Contains(p); });
        // The return value follows the bounds: it is true when those of a stick out of the
        // rectangle.
        EXPECT_EQ(clipped, !b.Bounds().Contains(a.Bounds()));
    }
}

TEST(SetOperations, MergingManyAtOnceEqualsMergingThemInTurn)
{
    for (uint32_t seed = 0; seed < 64; ++seed) {
        SCOPED_TRACE(seed);
        std::array<CHxScanList, 6> lists;
        std::vector<MergeOperand> operands;
        for (uint32_t i = 0; i < lists.size(); ++i) {
            lists[i] = RandomList(seed * 10 + i, true);
            // Bit i of seed picks the mode of list i, so 64 seeds cover each mix of union and
            // exclusive-or. The pointers stay valid because the array never moves its elements.
            operands.push_back({&lists[i], (seed >> i & 1) != 0});
        }
        ExpectPixels(MergeScanLists(operands), [&](CHxPoint p) {
            bool set = false;
            // Order matters: for a pixel in lists 0, 1 and 2, with only list 1 exclusive, set goes
            // true, false, true.
            for (const auto& [list, exclusive] : operands)
                set = exclusive ? set != list->Contains(p) : set || list->Contains(p);
            return set;
        });
    }
}

TEST(SetOperations, AnEmptiedListAddsNoBounds)
{
    const CHxScanList box = CHxScanList::FromRect({10, 10, 12, 12});
    CHxScanList list = box;
    EXPECT_TRUE(MaskOff(list, list));
    EXPECT_TRUE(list.IsEmpty());

    CHxScanList other = list;
    Combine(list, box);
    // False although the list gains pixels, so the return value does not tell whether the list
    // changed.
    EXPECT_FALSE(XorWith(other, box));
    EXPECT_EQ(list.Bounds(), box.Bounds());
    EXPECT_EQ(other.Bounds(), box.Bounds());
}

TEST(SetOperations, APointListedTwiceCountsOnce)
{
    const std::vector<CHxPoint> points{{1, 0}, {1, 0}, {2, 0}};
    CHxScanList list = Picture("#####");
    XorWith(list, CHxScanList::FromPoints(points));
    // Toggling pixel 1 once per listing would leave it set.
    EXPECT_EQ(PictureOf(list), "#..##");
}

TEST(SetOperations, ClippingCanSetTheBounds)
{
    CHxScanList list = CHxScanList::FromRect({1, 1, 2, 2}, true);
    // No pixel is cut, hence false, yet the bounds grow to the rectangle. The pixels no longer
    // fill them, so the list stops being a box.
    EXPECT_FALSE(ClipAndSetBounds(list, {0, 0, 3, 2}));
    EXPECT_EQ(PictureOf(list), ".... .##. .##.");
    EXPECT_EQ(list.ShapeType(), ScanListType::ScanList);

    EXPECT_TRUE(ClipAndSetBounds(list, {2, 1, 2, 2}));
    EXPECT_EQ(list.ShapeType(), ScanListType::Box);

    EXPECT_TRUE(ClipToRect(list, {7, 7, 9, 9}));
    EXPECT_EQ(list.ShapeType(), ScanListType::Empty);
    EXPECT_TRUE(list.Connect8());
}

TEST(SetOperations, TestOneFeatureOrARectangle)
{
    const CHxScanList list = Picture("#..... ...##. ...... ...... #....#");
    const CHxScanList other = Picture("##.#.. #..#.. ...... ...... .#..##");
    // Of feature 1, the pair in row 1, the other list holds only (3, 1), so the two overlap but
    // the feature is not inside.
    EXPECT_TRUE(IsInside(list, other, 0));
    EXPECT_FALSE(IsInside(list, other, 1));
    EXPECT_TRUE(Overlaps(list, other, 1));
    EXPECT_FALSE(Overlaps(list, other, 2));

    const CHxRect middle{2, -5, 4, 9};
    // The last argument is not a feature number here: feature 0 lies outside columns 2 to 4. Two
    // set pixels, (3, 1) and (4, 1), fall within the rectangle, and the answer is true up to 2 and
    // false for 3.
    EXPECT_TRUE(HitTestRect(list, middle, 0));
    EXPECT_TRUE(HitTestRect(list, middle, 2));
    EXPECT_FALSE(HitTestRect(list, middle, 3));
    EXPECT_FALSE(HitTestRect(list, middle, kQuickHitTest));
    EXPECT_TRUE(HitTestRect(list, {2, 0, 4, 2}, kQuickHitTest));
}

TEST(FeatureFilter, CountsEachFeatureOnceAndRenumbersTheRest)
{
    CHxScanList list = Picture("#......... "
                               "..#.##.##. "
                               ".......##. "
                               ".###...... "
                               ".........#");
    // When nothing is excluded the flags are empty, not a row of zeros.
    EXPECT_TRUE(FindExclusions(list, {.minimumArea = 1}).flags.empty());
    EXPECT_THAT(FindExclusions(list, {.borders = kRightSide}).flags, ElementsAre(0, 0, 0, 0, 0, 1));
    // Here a 1 marks a feature to take, while in the flags above it marks one to drop.
    EXPECT_EQ(PictureOf(ExtractFeatures(list, {0, 1, 0, 1, 0, 0})), "#....## .....##");

    const Exclusions excluded =
        FilterFeatures(list, {.borders = kAllSides, .minimumArea = 2, .maximumArea = 3});
    // A feature counts under one reason, the border first: pixels 0 and 5 are also too small but
    // appear only in onBorder. Feature 1 has one pixel and feature 3 has four.
    EXPECT_EQ(std::tie(excluded.onBorder, excluded.tooSmall, excluded.tooLarge),
              std::tuple(2, 1, 1));
    EXPECT_THAT(list.FeatureBoxes(), ElementsAre(CHxRect{4, 1, 5, 1}, CHxRect{1, 3, 3, 3}));
    EXPECT_EQ(list.Bounds(), (CHxRect{1, 1, 5, 3}));
}

TEST(FeatureFilter, FollowsTheEdgeOfAShapedArea)
{
    const CHxScanList area = Picture("####... ####... ####... ####### ####### #######");
    // The right edge is column 3 in the upper three rows and column 6 below, so (3, 1) reaches a
    // side and (3, 3) does not.
    const struct {
        CHxPoint pixel;
        uint32_t sides;
    } cases[] = {
        {{1, 1}, 0},          {{3, 3}, 0},
        {{3, 1}, kRightSide}, {{0, 4}, kLeftSide},
        {{5, 3}, kTopSide},   {{2, 5}, kBottomSide},
        {{5, 1}, kAllSides},  {{2, -3}, kAllSides & ~kBottomSide},
    };
    for (const auto& [pixel, sides] : cases) {
        const CHxScanList list = CHxScanList::FromRect(CHxRect::AtPoint(pixel));
        uint32_t reached = 0;
        // The count does not say which side was reached, so the sides are tried singly. With one
        // feature in the list it is 0 or 1, and the product is the side's bit or nothing.
        for (const uint32_t side : {kTopSide, kRightSide, kBottomSide, kLeftSide})
            reached |= side * FindExclusions(list, {side, &area}).onBorder;
        EXPECT_EQ(reached, sides) << testing::PrintToString(pixel);
    }
}

} // namespace
} // namespace hx::region
