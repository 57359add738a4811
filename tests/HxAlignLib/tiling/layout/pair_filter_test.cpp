/*
 * Follows the overlap search between neighbouring tiles from the strips it cuts to the shifts it
 * ends with. Strips are cut along facing edges, and candidates found in them are turned into
 * shifts by subtracting the strip size, then filtered while the largest rank is gathered. The rank
 * stages divide by that largest rank, drop weak candidates and fill pairs left empty. A negative
 * shift along the pair's axis is an overlap, a positive one a gap.
 */
#include "HxAlignLib/tiling/layout/pair_filter.h"

#include <gmock/gmock.h>

namespace hx::tiling {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::FloatEq;
using testing::IsEmpty;

TEST(OverlapStrips, AreCutAsPowerOfTwoBandsCentredAlongTheEdgeForACorrelation)
{
    const struct {
        const char* name;
        StripRequest request;
        std::int32_t size;
        // Rectangles include their last pixel: 436 to 499 is 64 columns. The strips come in twos,
        // the far edge of a tile followed by the near edge. Along the edge, 256 within 500 starts
        // at (500 - 256) / 2 = 122; a split instead puts one band at each end, 0 to 255 and 244 to
        // 499, which share 12 pixels.
        std::vector<TileRect> strips;
    } kCases[] = {
        // 50 is not a power of two: the band widens to 64, the long side is the 256 within 500.
        {"horizontal",
         {500, 500, PairAxis::Horizontal, 50.9f},
         64,
         {{436, 122, 499, 377}, {0, 122, 63, 377}}},
        {"split along the edge",
         {500, 500, PairAxis::Horizontal, 50.0f, true, true, 0},
         64,
         {{436, 0, 499, 255}, {0, 0, 63, 255}, {436, 244, 499, 499}, {0, 244, 63, 499}}},
        {"vertical",
         {500, 400, PairAxis::Vertical, 20.0f},
         32,
         {{122, 368, 377, 399}, {122, 0, 377, 31}}},
        {"vertical split",
         {300, 400, PairAxis::Vertical, 16.0f, true, true, 0},
         16,
         {{0, 384, 255, 399}, {0, 0, 255, 15}, {44, 384, 299, 399}, {44, 0, 299, 15}}},
        // A power-of-two side is never split.
        {"power-of-two side",
         {512, 256, PairAxis::Horizontal, 32.0f, true, true, 0},
         32,
         {{480, 0, 511, 255}, {0, 0, 31, 255}}},
        {"no power of two across",
         {500, 500, PairAxis::Horizontal, 200.0f, true, false},
         200,
         {{300, 122, 499, 377}, {0, 122, 199, 377}}},
        {"user shifts take whole edges",
         {500, 400, PairAxis::Vertical, 50.0f, false},
         50,
         {{0, 350, 499, 399}, {0, 0, 499, 49}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const OverlapStrips strips = MakeOverlapStrips(c.request);
        EXPECT_EQ(strips.size, c.size);
        // A split adds a second pair of strips, so four strips and the flag must go together.
        EXPECT_EQ(strips.split, c.strips.size() == 4);
        EXPECT_THAT(strips.strips, ElementsAreArray(c.strips));
        EXPECT_TRUE(StripsFitTile(strips, c.request.tileWidth, c.request.tileHeight));
    }
}

TEST(OverlapStrips, ThatLeaveTheTileOrHaveNoPixelsDoNotFit)
{
    // Half a pixel truncates to a strip of no width.
    EXPECT_FALSE(StripsFitTile(MakeOverlapStrips({64, 64, PairAxis::Horizontal, 0.5f}), 64, 64));
    // 40 widens to 64, the whole tile; 70 to 128, beyond it.
    EXPECT_TRUE(StripsFitTile(MakeOverlapStrips({64, 64, PairAxis::Horizontal, 40.0f}), 64, 64));
    // A strip of 128 would start at 64 - 128 = -64.
    EXPECT_FALSE(StripsFitTile(MakeOverlapStrips({64, 64, PairAxis::Horizontal, 70.0f}), 64, 64));
    // Eight pixels across would fit, but a tile one pixel high is still refused.
    EXPECT_FALSE(StripsFitTile(MakeOverlapStrips({64, 1, PairAxis::Horizontal, 8.0f}), 64, 1));
}

PairList List(std::vector<Point> shifts, std::vector<float> ranks)
{
    // Shifts and ranks run in parallel: rank i belongs to shift i.
    return {std::move(shifts), std::move(ranks)};
}

TEST(PairCandidates, AreHeldToTheDeviationAcrossAndTheRadiusAlong)
{
    // Overlap X 50 and a radius of 20 percent: rX = 10, and the strips are 64 wide.
    const SearchRadii radii = SearchRadiiOf(50.0f, 16.0f, 20.0f);
    EXPECT_EQ(radii.x, 10.0f);
    // In order: the axis, the largest deviation across it, the expected overlap, the radius around
    // that overlap, and the strip size subtracted from each candidate.
    const PassLimits limits{PairAxis::Horizontal, MaxDeviation(16.0f, radii.y), 50.0f, radii.x, 64};
    PairList list = List({{14, 1}, {30, 0}, {0, 0}, {14, 4}}, {0.5f, 0.9f, 0.8f, 0.7f});
    double maxRank = 0.0;
    FilterPairCandidates(list, limits, false, maxRank);
    // 14 - 64 = -50 stays; -34 lies 16 from -50; -64 is the whole strip; y = 4 deviates more
    // than the radius of Y (3.2).
    EXPECT_THAT(list.shifts, ElementsAre(Point{-50, 1}));
    // The 0.9 belongs to (30, 0), which the radius dropped. A candidate that passes the deviation
    // test counts toward the largest rank even when the radius then rejects it.
    EXPECT_EQ(maxRank, double(0.9f));

    // Without a radius the deviation is 0.9 of the overlap across: 14.4 for overlap Y 16.
    EXPECT_EQ(MaxDeviation(16.0f, 0.0f), 14.4f);
    PairList across = List({{3, 14}, {3, 15}, {3, -15}}, {1.0f, 1.0f, 1.0f});
    // A radius of zero switches that test off: -29 lies 13 from the expected -16 and still stays.
    FilterPairCandidates(across, {PairAxis::Horizontal, 14.4f, 16.0f, 0.0f, 32}, false, maxRank);
    EXPECT_THAT(across.shifts, ElementsAre(Point{-29, 14}));

    // For a vertical pair the roles swap: y is moved by the strip size, 40 - 32 = 8, and x is held
    // to the deviation, which 20 exceeds.
    PairList vertical = List({{2, 40}, {20, 40}}, {1.0f, 2.0f});
    FilterPairCandidates(vertical, {PairAxis::Vertical, 14.4f, 16.0f, 0.0f, 32}, false, maxRank);
    EXPECT_THAT(vertical.shifts, ElementsAre(Point{2, 8}));
    // The rank of 2.0 belonged to the candidate that failed the deviation test, so it does not
    // count. The 1.0 carries on from earlier, as the maximum accumulates over calls.
    EXPECT_EQ(maxRank, 1.0);
}

TEST(PairCandidates, OfTwoStripPairsAreMergedBestFirstWithoutRepeats)
{
    PairList list = List({{5, 0}, {9, 1}, {5, 0}, {7, 0}, {9, 1}}, {0.2f, 0.9f, 0.7f, 0.2f, 0.9f});
    double maxRank = 0.0;
    // With merging on, the ranks sort to 0.9, 0.9, 0.7, 0.2, 0.2 and each shift is kept once;
    // subtracting 16 then turns (9, 1) into (-7, 1).
    FilterPairCandidates(list, {PairAxis::Horizontal, 10.0f, 8.0f, 0.0f, 16}, true, maxRank);
    // Equal ranks keep their order, so (5, 0) of rank 0.2 follows its better twin and goes, while
    // (7, 0) stays.
    EXPECT_THAT(list.shifts, ElementsAre(Point{-7, 1}, Point{-11, 0}, Point{-9, 0}));
    EXPECT_THAT(list.ranks, ElementsAre(0.9f, 0.7f, 0.2f));
}

std::vector<PairList> Lists(std::initializer_list<PairList> lists)
{
    // The parameter type lets a bare {} in a call stand for an empty pair list.
    return lists;
}

TEST(RankStages, NormaliseByTheLargestRankAndDropThoseUnderTheThreshold)
{
    std::vector<PairList> lists = Lists({List({{-20, 0}, {-30, 2}}, {0.5f, 2.0f}), {}});
    // 0.5 / 2.0 = 0.25 falls under 0.3, while 2.0 / 2.0 = 1.0 passes.
    RankHorizontalPairs(lists, {.maxRank = 2.0, .threshold = 0.3f, .overlap = 16.0f});
    EXPECT_THAT(lists[0].shifts, ElementsAre(Point{-30, 2}));
    EXPECT_THAT(lists[0].ranks, ElementsAre(1.0f));
    // An empty list takes the mean of all that were kept, of rank 0.
    EXPECT_THAT(lists[1].shifts, ElementsAre(Point{-30, 2}));
    EXPECT_THAT(lists[1].ranks, ElementsAre(0.0f));
}

TEST(RankStages, GiveTheExpectedOverlapWhenNothingPassesAndOneMeanUnderGlobalOptimisation)
{
    std::vector<PairList> horizontal = Lists({List({{-20, 0}}, {1.0f}), {}, {}, {}});
    // Copied before the horizontal stage, which changes its lists in place.
    std::vector<PairList> vertical = horizontal;
    // Normalised ranks reach 1.0 at most here, so a threshold of 2.0 rejects every candidate. The
    // expected overlap truncates to whole pixels, 16.9 to 16 and 12.5 to 12.
    RankHorizontalPairs(horizontal, {.maxRank = 1.0, .threshold = 2.0f, .overlap = 16.9f});
    RankVerticalPairs(vertical, 2, 2, {.maxRank = 1.0, .threshold = 2.0f, .overlap = 12.5f});
    for (const PairList& list : horizontal)
        EXPECT_THAT(list.shifts, ElementsAre(Point{-16, 0}));
    // Only the cells above the last row have a vertical pair.
    EXPECT_THAT(vertical[0].shifts, ElementsAre(Point{0, -12}));
    EXPECT_THAT(vertical[1].shifts, ElementsAre(Point{0, -12}));
    EXPECT_THAT(vertical[2].shifts, IsEmpty());

    // Halves of the mean round away from zero: (-21 - 20) / 2 = -20.5 gives -21.
    std::vector<PairList> global =
        Lists({List({{-21, 1}}, {1.0f}), List({{-20, 2}, {-40, 9}}, {1.0f, 0.1f})});
    // (-40, 9) of rank 0.1 is dropped before averaging. The mean of the other two, (-20.5, 1.5),
    // replaces even the lists that had a measurement.
    RankHorizontalPairs(global, {.maxRank = 1.0, .threshold = 0.5f, .globalOptimisation = true});
    for (const PairList& list : global) {
        EXPECT_THAT(list.shifts, ElementsAre(Point{-21, 2}));
        EXPECT_THAT(list.ranks, ElementsAre(0.0f));
    }
}

TEST(RankStages, FillAnEmptyVerticalPairWithItsOwnRowsMeanFirst)
{
    // Three columns, three rows: row 0 measured (0, -10) and (2, -12), row 1 only (8, -20).
    std::vector<PairList> lists(9);
    lists[0] = List({{0, -10}}, {1.0f});
    lists[1] = List({{2, -12}}, {1.0f});
    lists[4] = List({{8, -20}}, {1.0f});
    RankVerticalPairs(lists, 3, 3, {.maxRank = 1.0, .overlap = 16.0f});
    // The mean of row 0 alone; over all three measurements it would be near (3, -14).
    EXPECT_THAT(lists[2].shifts, ElementsAre(Point{1, -11}));
    EXPECT_THAT(lists[3].shifts, ElementsAre(Point{8, -20}));
    EXPECT_THAT(lists[5].shifts, ElementsAre(Point{8, -20}));
    EXPECT_THAT(lists[6].shifts, IsEmpty());

    PairLists pairs{std::vector<PairList>(2), lists};
    // Gives each list still empty a zero shift of rank 0, the last row included. Placement refuses
    // a grid when a list it has to read is empty.
    FillEmptyPairs(pairs);
    EXPECT_THAT(pairs.horizontal[1].shifts, ElementsAre(Point{0, 0}));
    EXPECT_THAT(pairs.vertical[8].shifts, ElementsAre(Point{0, 0}));
    EXPECT_THAT(pairs.vertical[8].ranks, ElementsAre(0.0f));
}

} // namespace
} // namespace hx::tiling
