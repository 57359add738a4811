/*
 * Checks when a tile layout trusts its stored offsets and when it asks for a new calculation. A
 * calculation is a run object: beginning it marks the layout as unfinished, the caller fills its
 * pair lists, and a successful completion places the tiles and clears the mark. Offsets can also
 * be set directly, restored together with a grid, or made up as a default when some are missing.
 */
#include "HxAlignLib/tiling/layout/tile_layout.h"

#include <gmock/gmock.h>

namespace hx::tiling {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// With the measured overlaps of 10 and 8, neighbours lie 90 apart across and 72 apart down.
constexpr std::int32_t kWidth = 100;
constexpr std::int32_t kHeight = 80;

/// Measures every pair of a 3 x 2 grid as 10 pixels of overlap across and 8 down.
bool MeasureAndPlace(TileLayout& layout)
{
    // Beginning the run already sizes both pair lists to the tile count, so the loop can index
    // them directly.
    auto run = layout.BeginCalculation(6);
    for (std::size_t c = 0; c < 6; ++c) {
        run.Pairs().horizontal[c] = {{{-10, 0}}, {1.0f}};
        run.Pairs().vertical[c] = {{{0, -8}}, {1.0f}};
    }
    return run.Complete(kWidth, kHeight);
}

TileLayout ThreeByTwo()
{
    TileLayout layout;
    layout.SetGrid({.columns = 3, .rows = 2});
    return layout;
}

TEST(TileLayout, ReadsItsOffsetsMovedToTheOriginAndKeepsThemSo)
{
    TileLayout layout;
    EXPECT_EQ(layout.OverlapX(), 16.0f);
    EXPECT_EQ(layout.OverlapY(), 16.0f);
    EXPECT_EQ(layout.SetOffsets({{10, 5}, {3, 9}}, TileLayout::kAllOffsets, 2), 0);
    EXPECT_THAT(layout.Offsets(2, kWidth, kHeight), ElementsAre(Point{7, 0}, Point{0, 4}));
    // The earlier read left (7, 0) and (0, 4) in store. Replacing the first gives (1, 1) and (0,
    // 4), and moving up by 1 yields (1, 0) and (0, 3). Had the given values been kept, the result
    // would be (0, 0) and (2, 8).
    EXPECT_EQ(layout.SetOffsets({{1, 1}}, 0, 2), 0);
    EXPECT_THAT(layout.Offsets(2, kWidth, kHeight), ElementsAre(Point{1, 0}, Point{0, 3}))
        << "the stored offsets were moved";
}

TEST(TileLayout, MakesTheDefaultLayoutWhenAnOffsetIsMissing)
{
    TileLayout layout;
    layout.SetGrid({.columns = 2, .rows = 2});
    // Accepted, since three offsets match the count passed in; the shortage shows only when four
    // tiles are read.
    EXPECT_EQ(layout.SetOffsets({{1, 1}, {2, 2}, {3, 3}}, TileLayout::kAllOffsets, 3), 0);
    // The default overlaps neighbours by half of the expected 16, so they lie 100 - 8 = 92 and 80
    // - 8 = 72 apart.
    EXPECT_THAT(layout.Offsets(4, kWidth, kHeight),
                ElementsAre(Point{0, 0}, Point{92, 0}, Point{0, 72}, Point{92, 72}));
    EXPECT_THAT(layout.VisitOrder(), ElementsAre(2, 3, 0, 1));
    EXPECT_TRUE(layout.NeedsCalculation()) << "a default layout is no measurement";
}

TEST(TileLayout, RefusesOffsetsItCannotStore)
{
    // Both minima are already zero, so reading returns these values unchanged and a refused call
    // that altered the store would show.
    const std::vector<Point> kOld{{0, 2}, {3, 0}, {5, 6}};
    const struct {
        const char* name;
        // The span between offsets must fit a signed 32-bit value: from -2 to 2147483646 is
        // 2147483648, one too many. A single offset is judged against the stored ones, here a y of
        // -2147483648 against 6.
        std::vector<Point> offsets;
        std::int32_t index;
    } kCases[] = {
        {"all, one short", {{0, 0}, {0, 0}}, TileLayout::kAllOffsets},
        {"one, none given", {}, 1},
        {"one, negative index", {{0, 0}}, -1},
        {"one, beyond the tiles", {{0, 0}}, 3},
        {"all, further apart than 32 bits",
         {{-2, 0}, {2147483646, 0}, {0, 0}},
         TileLayout::kAllOffsets},
        {"one, further apart than 32 bits", {{0, -2147483647 - 1}}, 1},
    };
    for (const auto& c : kCases) {
        TileLayout layout;
        ASSERT_EQ(layout.SetOffsets(kOld, TileLayout::kAllOffsets, 3), 0);
        EXPECT_EQ(layout.SetOffsets(c.offsets, c.index, 3), -7) << c.name;
        EXPECT_EQ(layout.Offsets(3, kWidth, kHeight), kOld) << c.name;
    }
    TileLayout empty;
    EXPECT_EQ(empty.SetOffsets({{0, 0}}, 0, 3), -7) << "no offset to replace yet";
}

TEST(TileLayout, CountsItsOffsetsCurrentOnlyForEveryTile)
{
    TileLayout layout = ThreeByTwo();
    ASSERT_TRUE(MeasureAndPlace(layout));
    // A mismatched count drops the measured pairs and asks for a calculation, but the offsets
    // stay. Checking with the right count therefore makes the layout current again, though the
    // pairs are gone.
    EXPECT_FALSE(layout.CheckLayout(5));
    EXPECT_THAT(layout.Pairs().horizontal, IsEmpty());
    EXPECT_THAT(layout.Pairs().vertical, IsEmpty());
    EXPECT_TRUE(layout.NeedsCalculation());
    EXPECT_TRUE(layout.CheckLayout(6));
    EXPECT_FALSE(layout.NeedsCalculation());
    // No offsets for no tiles still does not count as a current layout.
    EXPECT_FALSE(TileLayout().CheckLayout(0));
}

TEST(TileLayout, CalculatesOnlyWhenSomethingChanged)
{
    TileLayout layout = ThreeByTwo();
    EXPECT_TRUE(layout.NeedsCalculation());
    ASSERT_TRUE(MeasureAndPlace(layout));
    EXPECT_FALSE(layout.NeedsCalculation());
    EXPECT_THAT(layout.Offsets(6, kWidth, kHeight),
                ElementsAre(Point{0, 0}, Point{90, 0}, Point{180, 0}, Point{0, 72}, Point{90, 72},
                            Point{180, 72}));
    // The visit starts at the centre cell 4, goes on to its neighbours 1, 3 and 5, then to the
    // corners 0 and 2.
    EXPECT_THAT(layout.VisitOrder(), ElementsAre(4, 1, 3, 5, 0, 2));

    layout.MarkForRecalculation();
    EXPECT_TRUE(layout.NeedsCalculation());
    ASSERT_TRUE(MeasureAndPlace(layout));

    // Another plate of the same layout is measured anew; until then its offsets stay.
    layout.MarkNewSource();
    EXPECT_TRUE(layout.CheckLayout(6));
    EXPECT_TRUE(layout.NeedsCalculation());
    EXPECT_EQ(layout.Offsets(6, kWidth, kHeight).size(), 6u);
    ASSERT_TRUE(MeasureAndPlace(layout));
    EXPECT_FALSE(layout.NeedsCalculation());
}

TEST(TileLayout, WantsACalculationAfterARunThatDidNotComplete)
{
    TileLayout layout = ThreeByTwo();
    ASSERT_TRUE(MeasureAndPlace(layout));
    {
        // Leaving the scope without completing the run is what a cancelled calculation amounts to.
        auto cancelled = layout.BeginCalculation(6);
    }
    // The old offsets pass the layout check, but they are not this run's.
    EXPECT_TRUE(layout.CheckLayout(6));
    EXPECT_TRUE(layout.NeedsCalculation());

    ASSERT_TRUE(MeasureAndPlace(layout));
    // The new run starts with empty pair lists and nothing fills them, so placement has no shift
    // to follow.
    auto unmeasured = layout.BeginCalculation(6);
    EXPECT_FALSE(unmeasured.Complete(kWidth, kHeight)) << "pairs without a candidate";
}

TEST(TileLayout, KeepsRestoredOffsetsForANewSource)
{
    TileLayout layout;
    layout.SetGrid({.columns = 2, .rows = 3, .zigzag = true});
    ASSERT_FALSE(layout.CheckLayout(0));
    layout.MarkNewSource();
    {
        // Abandoned on purpose, so that both a new source and an unfinished run are pending before
        // the restore.
        auto run = layout.BeginCalculation(6);
    }
    // A restore takes over the columns and rows, while the flags of the grid, such as zigzag,
    // stay.
    layout.RestoreOffsets(3, 2, {{0, 0}, {90, 0}, {180, 0}, {0, 72}, {90, 72}, {180, 72}});
    EXPECT_EQ(layout.Grid().columns, 3);
    EXPECT_EQ(layout.Grid().rows, 2);
    EXPECT_TRUE(layout.Grid().zigzag);
    EXPECT_TRUE(layout.CheckLayout(6));
    EXPECT_TRUE(layout.NeedsCalculation()) << "the failed run still stands";

    TileLayout fresh;
    fresh.MarkNewSource();
    // Restoring clears the mark of a new source, so loaded offsets are not measured again. Only an
    // unfinished run outlasts it.
    fresh.RestoreOffsets(3, 2, {{0, 0}, {90, 0}, {180, 0}, {0, 72}, {90, 72}, {180, 72}});
    EXPECT_TRUE(fresh.CheckLayout(6));
    EXPECT_FALSE(fresh.NeedsCalculation());
}

} // namespace
} // namespace hx::tiling
