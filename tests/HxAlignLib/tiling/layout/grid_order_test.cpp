/*
 * Checks the order in which tiles fill a grid under the vertical, zigzag and two reverse flags.
 * Entry i of a result is the tile number for cell i, with cells counted row by row.
 */
#include "HxAlignLib/tiling/layout/grid_order.h"

#include <gmock/gmock.h>

namespace hx::tiling {
namespace {

using testing::ElementsAreArray;

TEST(GridOrder, CombinesTheFourFlagsInOneOrder)
{
    // The reversals act on the finished zigzag. For "all four", vertical zigzag gives 0 3 4 / 1 2
    // 5, reversing y swaps the rows to 1 2 5 / 0 3 4, and reversing x mirrors each row to 5 2 1 /
    // 4 3 0.
    const struct {
        const char* name;
        GridLayout layout;
        // Sides of -1 and -3 multiply to the 3 tiles of their case, yet the order stays plain, so
        // a matching product alone is not enough.
        std::int32_t tiles;
        std::vector<std::int32_t> expected;
    } kCases[] = {
        {"default", {.columns = 3, .rows = 2}, 6, {0, 1, 2, 3, 4, 5}},
        {"zigzag", {.columns = 3, .rows = 2, .zigzag = true}, 6, {0, 1, 2, 5, 4, 3}},
        {"vertical", {.columns = 3, .rows = 2, .vertical = true}, 6, {0, 2, 4, 1, 3, 5}},
        {"vertical zigzag",
         {.columns = 3, .rows = 2, .vertical = true, .zigzag = true},
         6,
         {0, 3, 4, 1, 2, 5}},
        {"reverse x", {.columns = 3, .rows = 2, .reverseX = true}, 6, {2, 1, 0, 5, 4, 3}},
        {"reverse y", {.columns = 3, .rows = 2, .reverseY = true}, 6, {3, 4, 5, 0, 1, 2}},
        {"vertical reverse x",
         {.columns = 2, .rows = 2, .vertical = true, .reverseX = true},
         4,
         {2, 0, 3, 1}},
        {"all four",
         {.columns = 3,
          .rows = 2,
          .vertical = true,
          .zigzag = true,
          .reverseY = true,
          .reverseX = true},
         6,
         {5, 2, 1, 4, 3, 0}},
        {"zigzag of three rows", {.columns = 2, .rows = 3, .zigzag = true}, 6, {0, 1, 3, 2, 4, 5}},
        {"reverse y needs two rows", {.columns = 4, .rows = 1, .reverseY = true}, 4, {0, 1, 2, 3}},
        // A layout that does not hold the tiles gives the flags nothing to act on.
        {"fewer tiles than cells", {.columns = 3, .rows = 2, .zigzag = true}, 5, {0, 1, 2, 3, 4}},
        {"negative sides", {.columns = -1, .rows = -3, .reverseX = true}, 3, {0, 1, 2}},
        {"no layout yet", {.reverseX = true}, 3, {0, 1, 2}},
    };
    for (const auto& c : kCases)
        EXPECT_THAT(GridOrder(c.layout, c.tiles), ElementsAreArray(c.expected)) << c.name;
}

TEST(GridOrder, IsEmptyWithoutTiles)
{
    EXPECT_TRUE(GridOrder({.columns = 1, .rows = 1}, 0).empty());
    // A negative count is treated like zero.
    EXPECT_TRUE(GridOrder({}, -2).empty());
}

} // namespace
} // namespace hx::tiling
