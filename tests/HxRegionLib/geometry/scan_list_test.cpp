/*
 * Checks how pixel lists made of runs are built, labelled, moved, searched for holes and summed
 * into checksums. Small cases are pictures or run tables with results worked out by hand, while
 * the random cases compare the lists with a plain flood fill. Flood fill has to return its parts
 * in label order, because part n is matched directly with feature n. Rectangles are left, top,
 * right, bottom, with the last column and row included.
 */
#include "HxRegionLib/geometry/checksum.h"
#include "HxRegionLib/geometry/feature_measures.h"
#include "HxRegionLib/geometry/feature_selection.h"
#include "HxRegionLib/geometry/holes.h"
#include "tests/HxRegionLib/geometry/pixel_grid.h"
#include "tests/support/errors.h"

#include <gmock/gmock.h>

namespace hx::region {
namespace {

using testing::ElementsAre;
using Segments = std::vector<Run>;

// Row 10 is the first row, so the count at index n belongs to row 10 + n.
CHxScanList FromSegments(const std::vector<int32_t>& counts, const Segments& segments)
{
    return CHxScanList::FromSegments(counts, segments, 10, true);
}

/// Every part of a list that a caller can see.
void ExpectSameList(const CHxScanList& actual, const CHxScanList& expected)
{
    EXPECT_EQ(actual.Bounds(), expected.Bounds());
    EXPECT_THAT(actual.Runs(), testing::ElementsAreArray(expected.Runs()));
    EXPECT_EQ(RowRunCounts(actual), RowRunCounts(expected));
    EXPECT_EQ(actual.ShapeType(), expected.ShapeType());
    EXPECT_EQ(actual.Connect8(), expected.Connect8());
    EXPECT_THAT(actual.Labels(), testing::ElementsAreArray(expected.Labels()));
    EXPECT_EQ(actual.FeatureCount(), expected.FeatureCount());
}

TEST(ScanList, SegmentsAreTrimmedAndTyped)
{
    const CHxScanList box = FromSegments({1, 1}, {{3, 5}, {3, 5}});
    EXPECT_EQ(box.ShapeType(), ScanListType::Box);
    EXPECT_EQ(box.Bounds(), (CHxRect{3, 10, 5, 11}));

    // The empty rows 10 and 14 at the ends are trimmed, but the empty row 12 between filled ones
    // stays and shows up as a run count of 0.
    const CHxScanList padded = FromSegments({0, 2, 0, 1, 0}, {{-4, -2}, {3, 5}, {0, 0}});
    EXPECT_EQ(padded.ShapeType(), ScanListType::ScanList);
    EXPECT_EQ(padded.Bounds(), (CHxRect{-4, 11, 5, 13}));
    EXPECT_THAT(RowRunCounts(padded), ElementsAre(2, 0, 1));
    EXPECT_EQ(MaxRunsPerRow(padded), 2);

    // Without any segment the rows are not trimmed: 10 and 11 both stay in the bounds, with column
    // 0 as the only column.
    const CHxScanList blank = FromSegments({0, 0}, {});
    EXPECT_EQ(blank.ShapeType(), ScanListType::Empty);
    EXPECT_EQ(blank.Bounds(), (CHxRect{0, 10, 0, 11}));
    EXPECT_EQ(blank.FeatureCount(), 0);
}

TEST(ScanList, RejectsWhatItCannotHold)
{
    // Counts that ask for more segments than are given have an error code of their own, unlike the
    // malformed values below.
    EXPECT_ERROR(0x8C00FE08, FromSegments({1, 1}, {{0, 1}}));
    EXPECT_ERROR(E_INVALIDARG, FromSegments({-1}, {}));
    EXPECT_ERROR(E_INVALIDARG, FromSegments({1}, {{5, 3}}));
    // Run ends are inclusive, so both segments claim pixel 4.
    EXPECT_ERROR(E_INVALIDARG, FromSegments({2}, {{0, 4}, {4, 6}}));
    EXPECT_ERROR(E_INVALIDARG, FromSegments({1}, {{0, INT32_MAX}}));
    EXPECT_ERROR(E_INVALIDARG, CHxScanList::FromRect({0, 5, 5, 4}));
    EXPECT_ERROR(E_INVALIDARG, CHxScanList::FromRect({0, 0, 0, 900'000'000}));
    EXPECT_ERROR(E_INVALIDARG, Picture("#").Offset(INT32_MAX, 0));
    EXPECT_ERROR(E_INVALIDARG, Picture("#.#").FeatureRows(2));
}

TEST(ScanList, ABuilderStoppedOnItsWayUpKeepsTheBottomRows)
{
    // The first row added is row 9, the last of the area, and each EndRow steps one row up.
    // Finishing after two rows shrinks the bounds to rows 8 and 9 and to the columns in use, 0 to
    // 3.
    ScanListBuilder builder({0, 0, 9, 9}, true, ScanListBuilder::RowOrder::BottomUp);
    builder.Add(Segments{{0, 0}, {2, 3}});
    builder.EndRow();
    builder.Add(Segments{{1, 2}});
    builder.EndRow();
    const CHxScanList list = std::move(builder).Finish();
    EXPECT_EQ(list.Bounds(), (CHxRect{0, 8, 3, 9}));
    EXPECT_EQ(PictureOf(list), ".##. #.##");
}

TEST(ScanList, EachPointIsAFeatureWithItsIndexAsLabel)
{
    const std::vector<CHxPoint> points{{5, 3}, {4, 3}, {0, -1}, {5, 3}};
    CHxScanList list = CHxScanList::FromPoints(points);
    EXPECT_EQ(list.ShapeType(), ScanListType::PointScanList);
    // Labels come in column order: x = 4 is point 1, and x = 5 was listed twice, as points 0 and
    // 3.
    EXPECT_THAT(list.RowLabels(3), ElementsAre(1, 0, 3));
    EXPECT_EQ(FeatureStartPoints(list), points);
    EXPECT_THAT(PixelsOf(list.FeatureRows(2)), ElementsAre(points[2]));

    // Later features move down by one, so the point at (0, -1) goes from label 2 to 1.
    RemoveFeature(list, 1);
    EXPECT_EQ(list.FeatureAtPoint({0, -1}), 1);
    EXPECT_EQ(list.FeatureAtPoint({4, 3}), kNoFeature);
}

// Sums pixel by pixel, relative to the top left corner of the bounding box and not to the origin.
// Pixels (4, 1) and (5, 1) thus give area 2, sumX 1 and sumY 0.
void ExpectMomentsOf(const std::vector<CHxPoint>& pixels, const Moments& actual)
{
    Moments sums{.box = PointsBoundingRect(pixels)};
    for (const CHxPoint pixel : pixels) {
        const CHxPoint p = pixel - CHxPoint{sums.box.left, sums.box.top};
        sums = {
            sums.area + 1,          sums.sumX + p.x,        sums.sumY + p.y, sums.sumXY + p.x * p.y,
            sums.sumXX + p.x * p.x, sums.sumYY + p.y * p.y, sums.box};
    }
    const auto fields = [](const Moments& m) {
        return std::tie(m.area, m.sumX, m.sumY, m.sumXY, m.sumXX, m.sumYY, m.box);
    };
    EXPECT_EQ(fields(actual), fields(sums));
}

TEST(Labelling, AgreesWithFloodFill)
{
    for (uint32_t seed = 0; seed < 200; ++seed) {
        SCOPED_TRACE(seed);
        const CHxScanList list = RandomList(seed, seed % 2);
        const auto isSet = [&](CHxPoint p) { return list.Contains(p); };
        const auto parts = FloodFill(list.Bounds(), isSet, list.Connect8());
        // A mismatch has to end the test here, since parts is indexed by label below.
        ASSERT_EQ(list.FeatureCount(), std::ssize(parts));

        const auto moments = FeatureMoments(list);
        const auto starts = FeatureStartPoints(list);
        const auto separate = SplitIntoFeatureLists(list);
        for (int32_t label = 0; label < list.FeatureCount(); ++label) {
            const auto& pixels = parts[label];
            ASSERT_EQ(PixelsOf(list.FeatureRows(label)), pixels);
            // A list split off for one feature numbers it 0, whatever its label was.
            EXPECT_EQ(PixelsOf(separate[label].FeatureRows(0)), pixels);
            ExpectSameList(separate[label], ExtractFeature(list, label));
            EXPECT_EQ(list.FeatureArea(label), pixels.size());
            EXPECT_EQ(list.FeatureAtPoint(pixels.back()), label);
            EXPECT_EQ(starts[label], pixels.front());
            ExpectMomentsOf(pixels, moments[label]);
        }
    }
}

TEST(Labelling, FollowsAMoveAndAChangeOfConnectivity)
{
    // The lone pixel touches the ring only at a corner, so it belongs to feature 0 as long as
    // diagonal neighbours count. Bounds and holes are read before the move so that answers kept
    // from then would show up as wrong after it.
    CHxScanList list = Picture("###. #.#. ###. ...#");
    ASSERT_EQ(list.FeatureBounds(0), (CHxRect{0, 0, 3, 3}));
    ASSERT_EQ(list.ExtractHoles().Count(), 1);

    list.Offset(3, -2);
    EXPECT_EQ(list.FeatureBounds(0), (CHxRect{3, -2, 6, 1}));
    EXPECT_EQ(list.ExtractHoles().list.Bounds(), (CHxRect{4, -1, 4, -1}));

    list.SetConnect8(false);
    EXPECT_THAT(list.FeatureAreas(), ElementsAre(8, 1));
    EXPECT_EQ(FeatureMoments(list)[0].Centroid(), (CHxPointD{4, -1}));
}

TEST(Checksum, SumsTheEncryptedBytes)
{
    EXPECT_EQ(Checksum().Add(uint8_t{0}).Value(), 217u);
    // The width of a value counts: a two-byte zero gives another sum than a one-byte zero.
    EXPECT_EQ(Checksum().Add(uint16_t{0}).Value(), 431u);
    EXPECT_EQ(Checksum().Add('a').Add('b').Add('c').Value(), 413u);
}

TEST(Checksum, OfAFeatureCoversItsBoxAndItsRowsFromTheBottomUp)
{
    // The box of feature 1 comes first, then its runs as pairs of first and last column: 2 to 4 in
    // row 1, then 2 to 2 and 4 to 4 in row 0.
    const int32_t words[] = {2, 0, 4, 1, /* row 1 */ 2, 4, /* row 0 */ 2, 2, 4, 4};
    EXPECT_EQ(FeatureChecksum(Picture("#.#.# ..###"), 1), Checksum().Add(words).Value());
}

TEST(Holes, AreTheBackgroundThatFloodFillCannotReach)
{
    for (uint32_t seed = 0; seed < 200; ++seed) {
        SCOPED_TRACE(seed);
        CHxScanList list = RandomList(seed, seed % 2);
        const auto isClear = [&](CHxPoint p) { return !list.Contains(p); };
        // Background is joined by the opposite connectivity, or it could slip through a diagonal
        // line of set pixels. Part 0 is the outside, so hole n is part n + 1.
        const auto background = FloodFill(kRandomArea, isClear, !list.Connect8());

        const Holes& holes = list.ExtractHoles();
        ASSERT_EQ(holes.Count(), std::ssize(background) - 1);
        for (int32_t hole = 0; hole < holes.Count(); ++hole)
            EXPECT_EQ(PixelsOf(holes.list.FeatureRows(hole)), background[hole + 1]);

        FillHoles(list);
        EXPECT_EQ(list.TotalArea() + background[0].size(),
                  kRandomArea.Width() * kRandomArea.Height());
    }

    // Bays that open to the side only further down are no holes.
    EXPECT_EQ(Picture("#####.. #.#.#.. #.....# #######").ExtractHoles().Count(), 0);
    // The mirror image, open to the left. The pockets at columns 3 and 5 of row 1 reach the open
    // column 1 only through row 2.
    EXPECT_EQ(Picture("..##### ..#.#.# #.....# #######").ExtractHoles().Count(), 0);
}

TEST(Holes, BelongToTheInnermostFeatureAroundThem)
{
    CHxScanList list = Picture("#.####### "
                               "..#.....# "
                               "..#.###.# "
                               "..#.#.#.# "
                               "..#.###.# "
                               "..#.....# "
                               "..#######");
    // Feature 0 is the lone pixel, 1 the outer ring and 2 the inner one. The gap between the rings
    // belongs to 1 and the centre pixel to 2.
    EXPECT_THAT(list.ExtractHoles().owners, ElementsAre(1, 2));

    Segments outside;
    OutsideRuns(list, 3, outside);
    // The outside extends one column beyond the bounds of 0 to 8, hence -1 and 9.
    EXPECT_EQ(outside, (Segments{{-1, 1}, {9, 9}}));

    // A true flag keeps its hole. The gap of 16 pixels is filled and fuses the rings, 24 + 16 + 8
    // = 48, while the centre pixel remains a hole, now of feature 1.
    EXPECT_TRUE(FillHoles(list, {false, true}));
    EXPECT_THAT(list.FeatureAreas(), ElementsAre(1, 48));
    EXPECT_THAT(list.ExtractHoles().owners, ElementsAre(1));
}

} // namespace
} // namespace hx::region
