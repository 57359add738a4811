#include "HxAlignLib/tiling/layout/placement.h"

#include <gmock/gmock.h>

namespace hx::tiling {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

PairLists Uniform(std::int32_t tiles, Point horizontal, Point vertical, float rank)
{
    const auto count = static_cast<std::size_t>(tiles);
    return {std::vector(count, PairList{{horizontal}, {rank}}),
            std::vector(count, PairList{{vertical}, {rank}})};
}

TEST(NominalPairLists, OverlapByHalfTheWholeExpectedOverlap)
{
    const PairLists lists = NominalPairLists(3, 17.9f, 16.0f);
    ASSERT_EQ(lists.horizontal.size(), 3u);
    ASSERT_EQ(lists.vertical.size(), 3u);
    for (std::size_t c = 0; c < 3; ++c) {
        EXPECT_THAT(lists.horizontal[c].shifts, ElementsAre(Point{-8, 0}));
        EXPECT_THAT(lists.vertical[c].shifts, ElementsAre(Point{0, -8}));
        EXPECT_THAT(lists.horizontal[c].ranks, ElementsAre(0.0f));
        EXPECT_THAT(lists.vertical[c].ranks, ElementsAre(0.0f));
    }
    // Halving truncates toward zero, for negative overlaps too.
    EXPECT_THAT(NominalPairLists(1, -7.5f, 3.0f).horizontal[0].shifts, ElementsAre(Point{3, 0}));
}

TEST(PlaceAlongStrongestPairs, LaysTheDefaultGridFromTheMiddleTile)
{
    const struct {
        const char* name;
        PlacementGrid grid;
        std::vector<Point> offsets;
        std::vector<std::int32_t> visits;
    } kCases[] = {
        {"2 x 2", {2, 2, 4, 100, 80}, {{0, 0}, {92, 0}, {0, 72}, {92, 72}}, {2, 3, 0, 1}},
        {"one column", {1, 3, 3, 100, 80}, {{0, 0}, {0, 72}, {0, 144}}, {1, 2, 0}},
        {"no columns yet: one row", {0, 0, 3, 100, 80}, {{0, 0}, {92, 0}, {184, 0}}, {1, 2, 0}},
        // The last row is short: cell 4 has no right neighbour, though it is not in the last
        // column.
        {"ragged last row",
         {3, 2, 5, 100, 80},
         {{0, 0}, {92, 0}, {184, 0}, {0, 72}, {92, 72}},
         {2, 1, 0, 3, 4}},
        {"one tile", {1, 1, 1, 100, 80}, {{0, 0}}, {0}},
    };
    for (const auto& c : kCases) {
        const auto placement =
            PlaceAlongStrongestPairs(c.grid, NominalPairLists(c.grid.tiles, 16, 16));
        ASSERT_TRUE(placement) << c.name;
        EXPECT_THAT(placement->offsets, ElementsAreArray(c.offsets)) << c.name;
        EXPECT_THAT(placement->visitOrder, ElementsAreArray(c.visits)) << c.name;
    }
}

TEST(PlaceAlongStrongestPairs, LeavesTheWeakestPairOutOfTheTree)
{
    // Pair (2, 3) is weakest and disagrees with the others; the tree reaches tile 3 from tile 1.
    PairLists lists = Uniform(4, {-10, 0}, {0, -8}, 0.0f);
    lists.horizontal[0] = {{{-10, 0}}, {0.9f}};
    lists.horizontal[2] = {{{-40, 5}}, {0.1f}};
    lists.vertical[0] = {{{0, -8}}, {0.8f}};
    lists.vertical[1] = {{{3, -8}}, {0.7f}};
    const auto placement = PlaceAlongStrongestPairs({2, 2, 4, 100, 80}, lists);
    ASSERT_TRUE(placement);
    EXPECT_THAT(placement->offsets,
                ElementsAre(Point{0, 0}, Point{90, 0}, Point{0, 72}, Point{93, 72}));
    EXPECT_THAT(placement->visitOrder, ElementsAre(2, 0, 1, 3));
}

TEST(PlaceAlongStrongestPairs, WalksARowOfManyTilesWithoutRecursing)
{
    constexpr std::int32_t kTiles = 200'000;
    const auto placement =
        PlaceAlongStrongestPairs({kTiles, 1, kTiles, 10, 10}, NominalPairLists(kTiles, 4, 4));
    ASSERT_TRUE(placement);
    ASSERT_EQ(placement->offsets.size(), std::size_t(kTiles));
    for (std::int32_t i = 0; i < kTiles; i += 9'999)
        EXPECT_EQ(placement->offsets[std::size_t(i)], (Point{8 * i, 0})) << i;
    EXPECT_EQ(placement->visitOrder.front(), kTiles / 2);
    EXPECT_EQ(placement->visitOrder.back(), 0);
}

TEST(PlaceByAveraging, SpreadsInWavesFromTheCentreCell)
{
    const auto placement = PlaceByAveraging({3, 2, 6, 100, 80}, Uniform(6, {-10, 0}, {0, -8}, 1));
    ASSERT_TRUE(placement);
    EXPECT_THAT(placement->offsets, ElementsAre(Point{0, 0}, Point{90, 0}, Point{180, 0},
                                                Point{0, 72}, Point{90, 72}, Point{180, 72}));
    EXPECT_THAT(placement->visitOrder, ElementsAre(4, 1, 3, 5, 0, 2));

    // Centre (1, 2) of 4 x 3; each wave is the unvisited neighbours of the last, ascending.
    const auto wider = PlaceByAveraging({4, 3, 12, 50, 40}, Uniform(12, {-5, 1}, {2, -4}, 1));
    ASSERT_TRUE(wider);
    EXPECT_THAT(wider->visitOrder, ElementsAre(6, 2, 5, 7, 10, 1, 3, 4, 9, 11, 0, 8));
}

TEST(PlaceByAveraging, AveragesThePlacedNeighboursByRank)
{
    // In 3 x 3, corner 0 is placed in the last wave from cells 1 and 3: by the pair (0, 1) at
    // (-90, -73), by the pair (0, 3) at (-91, -72), both relative to the centre.
    const std::vector<std::int32_t> kWaves{4, 1, 3, 5, 7, 0, 2, 6, 8};
    // Without a positive rank the corner waits until no other cell is left that a measured pair
    // reaches.
    const std::vector<std::int32_t> kLast{4, 1, 3, 5, 7, 2, 6, 8, 0};
    const struct {
        float rightRank;
        float belowRank;
        Point expected;
        const std::vector<std::int32_t>& visits;
    } kCases[] = {
        {0.7f, 0.0f, {-90, -73}, kWaves},
        {0.0f, 0.7f, {-91, -72}, kWaves},
        {0.7f, 0.2f, {-90, -72}, kWaves}, // (-90.5, -72.5) truncates toward zero
        {0.0f, 0.0f, {-90, -72}, kLast},
        {-0.5f, -0.25f, {-90, -72}, kLast}, // no positive rank: all count
        {0.5f, -0.5f, {-90, -72}, kWaves},  // the ranks sum to 0: all count
    };
    for (const auto& c : kCases) {
        PairLists lists = Uniform(9, {-10, 0}, {0, -8}, 1);
        lists.horizontal[0] = {{{-10, 1}}, {c.rightRank}};
        lists.vertical[0] = {{{1, -8}}, {c.belowRank}};
        const auto placement = PlaceByAveraging({3, 3, 9, 100, 80}, lists);
        ASSERT_TRUE(placement);
        const Point corner = placement->offsets[0];
        const Point centre = placement->offsets[4];
        EXPECT_EQ((Point{corner.x - centre.x, corner.y - centre.y}), c.expected)
            << c.rightRank << " " << c.belowRank;
        EXPECT_THAT(placement->visitOrder, ElementsAreArray(c.visits));
    }
}

TEST(Placements, RefuseGridsTheyCannotWalk)
{
    const PairLists six = Uniform(6, {-10, 0}, {0, -8}, 1);
    EXPECT_FALSE(PlaceByAveraging({3, 3, 6, 100, 80}, six));
    EXPECT_FALSE(PlaceByAveraging({0, 0, 6, 100, 80}, six));
    EXPECT_FALSE(PlaceByAveraging({-3, -2, 6, 100, 80}, six));

    PairLists empty = six;
    empty.vertical[1] = {};
    EXPECT_FALSE(PlaceByAveraging({3, 2, 6, 100, 80}, empty));
    EXPECT_FALSE(PlaceAlongStrongestPairs({3, 2, 6, 100, 80}, empty));
    // A cell of the last row has no vertical pair, so its list is never read.
    empty = six;
    empty.vertical[4] = {};
    EXPECT_TRUE(PlaceByAveraging({3, 2, 6, 100, 80}, empty));
    EXPECT_FALSE(PlaceAlongStrongestPairs({3, 2, 6, 100, 80}, Uniform(5, {}, {}, 0)));
}

TEST(MoveToOrigin, BringsBothMinimaToZero)
{
    std::vector<Point> offsets{{10, 5}, {3, 9}};
    MoveToOrigin(offsets);
    EXPECT_THAT(offsets, ElementsAre(Point{7, 0}, Point{0, 4}));
    offsets = {{0, 0}, {95, 10}, {-5, 3}};
    MoveToOrigin(offsets);
    EXPECT_THAT(offsets, ElementsAre(Point{5, 0}, Point{100, 10}, Point{0, 3}));
}

} // namespace
} // namespace hx::tiling
