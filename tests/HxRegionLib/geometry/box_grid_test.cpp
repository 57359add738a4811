/*
 * Checks the grid against a plain scan over the same boxes. RandomBoxes makes the input from a
 * seed, Meeting gives the expected positions, and BoxGrid::For either builds a grid or returns
 * nothing. One test compares Find with the scan, while the others check which sets of boxes For
 * accepts or turns down.
 */
#include "HxRegionLib/geometry/box_grid.h"

#include <gmock/gmock.h>

#include <limits>
#include <random>

namespace hx::region {
namespace {

// Positions come out in ascending order and once each, so comparing them with the sorted result of
// Find also reveals a position that was reported twice.
std::vector<int32_t> Meeting(std::span<const CHxRectF> boxes, const CHxRectF& rect)
{
    std::vector<int32_t> found;
    for (int32_t position = 0; position < std::ssize(boxes); ++position) {
        if (boxes[position].Meets(rect))
            found.push_back(position);
    }
    return found;
}

/// Boxes of sizes from `smallest` to `largest`, some of them empty or mere points or lines.
std::vector<CHxRectF> RandomBoxes(uint32_t seed, int count, float smallest, float largest)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> place(-500, 500);
    std::uniform_real_distribution<float> size(smallest, largest);
    std::vector<CHxRectF> boxes;
    for (int i = 0; i < count; ++i) {
        const float left = place(random);
        const float top = place(random);
        // A braced list is evaluated from left to right, so the width is always drawn before the
        // height and the sequence of draws is fixed.
        boxes.push_back({left, top, left + size(random), top + size(random)});
        // Box 0 meets both conditions: its right side lies one below its left, which makes it
        // empty, and it has no height. In a list of two, only box 1 can be found.
        if (i % 17 == 0)
            boxes.back().right = boxes.back().left - 1;
        if (i % 13 == 0)
            boxes.back().bottom = boxes.back().top;
    }
    return boxes;
}

TEST(BoxGrid, FindsEachBoxThatMeetsARectangleOnce)
{
    struct Case {
        int count;
        float smallest;
        float largest;
    };
    for (const auto [count, smallest, largest] :
         {Case{2, 0, 0}, Case{5, 0, 40}, Case{500, 5, 20}, Case{3000, 0, 2}, Case{2000, 10, 60}}) {
        for (uint32_t seed = 0; seed < 10; ++seed) {
            SCOPED_TRACE(testing::Message() << count << " boxes, seed " << seed);
            const std::vector<CHxRectF> boxes = RandomBoxes(seed, count, smallest, largest);
            const std::optional<BoxGrid> grid = BoxGrid::For(boxes);
            // Leaves the test before an empty optional would be dereferenced below.
            ASSERT_TRUE(grid);
            // Rectangles from points to ones larger than the whole area, some outside it.
            for (const CHxRectF& rect : RandomBoxes(seed + 100, 200, 0, 1200)) {
                std::vector<int32_t> found;
                grid->Find(rect, found);
                std::ranges::sort(found);
                ASSERT_EQ(found, Meeting(boxes, rect));
            }
            // Queries that equal a stored box put their borders exactly on stored coordinates,
            // which random rectangles hardly ever do.
            for (const CHxRectF& box : boxes) {
                std::vector<int32_t> found;
                grid->Find(box, found);
                std::ranges::sort(found);
                ASSERT_EQ(found, Meeting(boxes, box));
            }
        }
    }
}

TEST(BoxGrid, IsLeftToOthersWhereBoxesDifferTooMuchInSize)
{
    std::vector<CHxRectF> boxes = RandomBoxes(7, 1000, 1, 3);
    EXPECT_TRUE(BoxGrid::For(boxes));
    boxes.resize(100);
    boxes.insert(boxes.end(), 10, {-500, -500, 500, 500});
    EXPECT_FALSE(BoxGrid::For(boxes));
    EXPECT_FALSE(BoxGrid::For(std::vector<CHxRectF>{{1, 1, 0, 0}}));

    std::vector<CHxRectF> stacked;
    // Lines of length 1 lie 0.001 apart, so each one reaches across the full width of an area that
    // is only 0.999 high.
    for (int i = 0; i < 1000; ++i)
        stacked.push_back({0, i * 0.001f, 1, i * 0.001f});
    EXPECT_FALSE(BoxGrid::For(stacked));
}

TEST(BoxGrid, IsLeftToOthersWhereABoxIsEndlessOrNaN)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN compares false with every number, so a minimum or maximum formed by comparisons can pass
    // over it. One such box among 100 ordinary ones must be enough for a refusal.
    for (const CHxRectF& odd : {CHxRectF{0, 0, inf, 1}, CHxRectF{-inf, 0, 1, 1},
                                CHxRectF{0, nan, 1, 1}, CHxRectF{nan, nan, nan, nan}}) {
        std::vector<CHxRectF> boxes = RandomBoxes(3, 100, 1, 3);
        boxes.push_back(odd);
        EXPECT_FALSE(BoxGrid::For(boxes));
    }
}

} // namespace
} // namespace hx::region
