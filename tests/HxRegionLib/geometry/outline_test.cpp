/*
 * Checks the path from run lists to outlines and back: tracing, smoothing, filling polygons, and
 * the operations on whole lists that filter or split features. Hand-drawn pictures fix the exact
 * order of points, while random lists check that a traced outline fills to its feature again.
 * Coordinates have y growing downwards, so clockwise means as seen on the screen. Discs, PixelSet
 * and EdgePixels build the shapes and the expected pixel sets.
 */
#include "HxRegionLib/geometry/feature_selection.h"
#include "HxRegionLib/geometry/holes.h"
#include "HxRegionLib/geometry/neck_split.h"
#include "HxRegionLib/geometry/outline_form.h"
#include "HxRegionLib/geometry/outline_trace.h"
#include "HxRegionLib/geometry/polygon.h"
#include "HxRegionLib/geometry/polyline.h"
#include "HxRegionLib/geometry/rasterize.h"
#include "HxRegionLib/geometry/segment.h"
#include "tests/HxRegionLib/geometry/pixel_grid.h"
#include "tests/support/errors.h"

namespace hx::region {
namespace {

using Pixels = std::vector<CHxPoint>;
using Points = std::vector<CHxPointF>;

// The discs are merged into one set of pixels. They have to lie inside the fixed area, as anything
// beyond it is cut off.
CHxScanList Discs(const Pixels& centres, double radius, bool connect8 = true)
{
    const auto inDisc = [&](CHxPoint p) {
        return std::ranges::any_of(centres, [&](auto c) { return PointDistance(p, c) <= radius; });
    };
    return ListWhere({-50, -50, 150, 50}, inDisc, connect8);
}

TEST(OutlineTrace, GoesClockwiseFromTheTopLeft)
{
    const auto trace = [](std::string_view picture, OutlineDetail detail, bool connect8 = true) {
        return TraceFeatureOutline(Picture(picture, connect8), 0, detail);
    };
    using enum OutlineDetail;
    EXPECT_EQ(trace("#", Corners), (Pixels{{0, 0}}));
    EXPECT_EQ(trace("###", Corners), (Pixels{{0, 0}, {2, 0}}));
    // A line one pixel thick is walked out and back, so its inner pixel appears twice while the
    // two ends appear once.
    EXPECT_EQ(trace("###", EveryPixel), (Pixels{{0, 0}, {1, 0}, {2, 0}, {1, 0}}));
    EXPECT_EQ(trace("### ### #..", Corners), (Pixels{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 2}}));
    // The top pixel joins two diagonal arms and is passed again between them, so an outline may
    // repeat a vertex.
    EXPECT_EQ(trace(".#. #.#", Corners), (Pixels{{1, 0}, {2, 1}, {1, 0}, {0, 1}}));
    // With 4-connection the pixel at (2, 1) touches the others by a corner only and is a feature
    // of its own.
    EXPECT_EQ(trace("##. ..#", Corners, false), (Pixels{{0, 0}, {1, 0}}));
    EXPECT_ERROR(E_INVALIDARG, TraceFeatureOutline(CHxScanList(), 0));
}

TEST(OutlineTrace, CanPassAroundThePixels)
{
    using enum OutlinePath;
    // This is 1.5 less 1/1024: the right and lower sides stop just short of the middle between
    // pixels 1 and 2, while the left and upper sides lie exactly on -0.5.
    constexpr float kFar = 1.4990234375f;
    EXPECT_EQ(TraceAroundFeature(Picture("## ##"), 0, PixelTiles),
              (Points{{kFar - 1, -0.5}, {kFar, -0.5}, {kFar, kFar}, {-0.5, kFar}, {-0.5, -0.5}}));
    EXPECT_EQ(TraceAroundFeature(Picture("#"), 0, PixelTiles).size(), 4u);
    EXPECT_EQ(TraceAroundFeature(Picture("## ##"), 0, OutsidePixels),
              (Points{{2, -1}, {2, 2}, {-1, 2}, {-1, -1}}));
    EXPECT_EQ(TraceAroundFeature(Picture("#"), 0, OutsidePixels),
              (Points{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}));
}

// Thin parts are traced twice, so the repeats have to go before two sets are compared. The sort
// puts equal pixels side by side, which std::unique needs, and gives the raster order that
// EdgePixels also has.
Pixels PixelSet(Pixels pixels)
{
    std::ranges::sort(pixels, {}, [](CHxPoint p) { return std::pair(p.y, p.x); });
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
    return pixels;
}

/// The pixels that have a side in common with the background. Of a feature without holes these
/// are the pixels of the outer contour that OpenCV finds (checked on 2,400 random 8-connected
/// features).
Pixels EdgePixels(const CHxScanList& solid)
{
    constexpr CHxPoint kSides[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    Pixels edge;
    // The holes must have been filled beforehand, or the pixels around them would count as edge
    // too.
    for (const CHxPoint p : PixelsOf(solid.Rows())) {
        if (std::ranges::any_of(kSides, [&](CHxPoint side) { return !solid.Contains(p + side); }))
            edge.push_back(p);
    }
    return edge;
}

TEST(OutlineTrace, PassesEveryEdgePixelAndFillsToTheFeatureWithoutItsHoles)
{
    for (uint32_t seed = 0; seed < 200; ++seed) {
        SCOPED_TRACE(seed);
        const CHxScanList list = RandomList(seed, seed % 2);
        for (int32_t label = 0; label < list.FeatureCount(); ++label) {
            CHxScanList solid = ExtractFeature(list, label);
            // An outline runs around the outside only, so the polygon made from it covers the
            // holes as well. The expected feature needs them filled.
            FillHoles(solid);
            const CHxScanList filled = PolygonToScanList(TraceFeatureOutline(list, label));
            ASSERT_EQ(PixelsOf(filled.Rows()), PixelsOf(solid.Rows()));
            // In steps to the side, a walk around an inner corner has to pass the corner pixel,
            // which may touch the background only diagonally. EdgePixels leaves such a pixel out,
            // so the sets are compared for 8-connected lists only.
            if (list.Connect8()) {
                EXPECT_EQ(PixelSet(TraceFeatureOutline(list, label, OutlineDetail::EveryPixel)),
                          EdgePixels(solid));
            }

            const Points tiles = TraceAroundFeature(list, label, OutlinePath::PixelTiles);
            const auto area = static_cast<double>(solid.TotalArea());
            // The strips of 1/1024 make the area slightly too small. A single pixel gives about
            // 0.998 instead of 1, within the allowed 0.005.
            EXPECT_NEAR(PolygonAreaScaled(tiles), area, area / 200);
        }
    }
}

TEST(Rasterize, FillsPolygonsWithTheirEdges)
{
    // The second case is a polygon folded onto a line, the fourth crosses itself and keeps only
    // its left and right parts. In the last one the slanted edge is at x = 1.5 in row 2, and the
    // half goes up to 2.
    const struct {
        Pixels vertices;
        std::string_view picture;
    } cases[] = {
        {{{0, 0}, {3, 3}, {0, 3}}, "#... ##.. ###. ####"},
        {{{4, 2}, {0, 2}, {2, 2}}, "#####"},
        {{{0, 0}, {2, 2}, {4, 0}, {4, 3}, {0, 3}}, "#...# ##.## ##### #####"},
        {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}, "#.# ### #.#"},
        {{{0, 0}, {3, 4}, {0, 4}}, "#... ##.. ###. ###. ####"},
    };
    for (auto [vertices, picture] : cases) {
        const CHxScanList list = PolygonToScanList(vertices);
        EXPECT_EQ(PictureOf(list), picture);
        // Runs that overlap would give the same picture but a larger area.
        EXPECT_EQ(list.TotalArea(), std::ranges::count(picture, '#'));

        // After the move the edge of the last case passes x = -18.5, which must still go up, to
        // -18, and not away from zero.
        for (CHxPoint& vertex : vertices)
            vertex = vertex - CHxPoint{20, 20};
        EXPECT_EQ(PictureOf(PolygonToScanList(vertices)), picture) << "at negative coordinates";
    }
    EXPECT_ERROR(E_INVALIDARG, PolygonToScanList({}));
    EXPECT_ERROR(E_INVALIDARG, PolygonToScanList(Pixels{{0, 0}, {5, INT32_MIN}, {9, 9}}));
}

TEST(Rasterize, DrawsChainsWithoutGaps)
{
    const Pixels corner{{0, 0}, {2, 2}, {0, 2}};
    // The closing side adds (0, 1) but does not repeat the start. With 8-connection the first side
    // goes diagonally; the open case below takes a step to the side before each step down.
    EXPECT_EQ(RasterizePolyline(corner, Closure::Closed, true),
              (Pixels{{0, 0}, {1, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}));
    EXPECT_EQ(RasterizePolyline(corner, Closure::Open, false),
              (Pixels{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {0, 2}}));

    const Pixels shallow = RasterizePolyline(Pixels{{7, 2}, {0, 0}}, Closure::Open, true);
    EXPECT_EQ(PictureOf(PixelsToScanList(shallow)), "##...... ..####.. ......##");
    EXPECT_ERROR(E_INVALIDARG,
                 RasterizePolyline(Pixels{{INT32_MIN, 0}, {INT32_MAX, 0}}, Closure::Open, true));
}

TEST(OutlineForm, AveragesAndCanKeepTheArea)
{
    const Points square{{0, 0}, {3, 0}, {6, 0}, {6, 3}, {6, 6}, {3, 6}, {0, 6}, {0, 3}};
    const Points rounded{{1, 1}, {3, 0}, {5, 1}, {6, 3}, {5, 5}, {3, 6}, {1, 5}, {0, 3}};
    EXPECT_EQ(OutlineForm(square, 0, {}), square);
    // Each point becomes the mean of itself and one neighbour on either side, around the end of
    // the list: the first is the mean of (0, 3), (0, 0) and (3, 0), which is (1, 1).
    EXPECT_EQ(OutlineForm(square, 1, {}), rounded);
    EXPECT_EQ(OutlineForm(square, INT32_MAX, {}), rounded) << "limited by the number of points";
    // An open chain has no neighbour before its first point. The expected 2 is (3 + 0 + 3) / 3,
    // with the next point mirrored to the other side.
    EXPECT_EQ(OutlineForm(square, 1, {Closure::Open}).front(), (CHxPointF{2, 0}));

    const Points kept = OutlineForm(square, 1, {.keepArea = true});
    // Averaging alone shrinks this square from an area of 36 to 24. The kept form gets the 36 back
    // without moving its centroid.
    EXPECT_NEAR(PolygonAreaScaled(kept), 36, 1e-4);
    EXPECT_NEAR(Length(OutlineCentroid(kept, Closure::Closed) - CHxPointD{3, 3}), 0, 1e-6);
}

TEST(OutlineForm, RoundsPixelsAlikeOnBothSidesOfTheOrigin)
{
    const Pixels here = TraceFeatureOutline(Discs({{20, 20}}, 9), 0, OutlineDetail::EveryPixel);
    const auto moved = [](Pixels pixels) {
        for (CHxPoint& pixel : pixels)
            pixel = pixel - CHxPoint{64, 64};
        return pixels;
    };
    // The means of whole pixels have to be rounded, and rounding towards or away from zero would
    // give different shapes on the two sides of the origin.
    for (const OutlineMode mode : {OutlineMode{}, OutlineMode{.keepArea = true}})
        EXPECT_EQ(OutlineForm(moved(here), 3, mode), moved(OutlineForm(here, 3, mode)));
}

TEST(OutlineForm, TheConvexFormDropsDentsWhicheverWayTheOutlineRuns)
{
    Pixels dented{{0, 0}, {4, 0}, {4, 4}, {6, 5}, {9, 5}, {9, 9}, {5, 9}, {0, 9}};
    Pixels hull{{0, 0}, {4, 0}, {9, 5}, {9, 9}, {5, 9}, {0, 9}};
    // A size of -1 asks for the convex form. (5, 9) stays although it lies in the middle of a
    // straight edge; only the dent at (4, 4) and (6, 5) goes.
    EXPECT_EQ(OutlineForm(dented, -1, {}), hull);
    std::ranges::reverse(dented);
    std::ranges::reverse(hull);
    EXPECT_EQ(OutlineForm(dented, -1, {}), hull);
}

TEST(FilterRuns, OfSizeZeroRebuildsFeaturesHolesAndIslandsExactly)
{
    for (uint32_t seed = 0; seed < 100; ++seed) {
        const CHxScanList list = RandomList(seed, seed % 2);
        CHxScanList rebuilt = list;
        ASSERT_TRUE(FilterRuns(rebuilt, 0));
        EXPECT_EQ(PictureOf(rebuilt), PictureOf(list)) << seed;
        EXPECT_EQ(rebuilt.Connect8(), list.Connect8());
    }
}

TEST(FilterRuns, RoundsARingAndItsHole)
{
    CHxScanList ring = ListWhere({0, 0, 29, 29}, [](CHxPoint p) {
        return !CHxRect{8, 8, 21, 21}.Contains(p);
    });
    // The ring has 900 - 196 = 704 pixels. Rounding takes some from the outer corners and adds
    // some in the corners of the hole, so the area may change by about 35.
    const auto area = static_cast<double>(ring.TotalArea());
    FilterRuns(ring, 5);
    EXPECT_FALSE(ring.Contains({0, 0}));
    EXPECT_TRUE(ring.Contains({8, 8}));
    EXPECT_EQ(ring.ExtractHoles().Count(), 1);
    EXPECT_NEAR(static_cast<double>(ring.TotalArea()), area, area / 20);
}

TEST(SplitAtNecks, PartsTouchingDiscsAndLeavesOthersWhole)
{
    const struct {
        Pixels centres;
        double longestCut;
        int32_t parts;
    } cases[] = {
        {{{0, 0}, {36, 0}}, 0, 2},  {{{0, 0}, {26, 25}}, 0, 2}, {{{0, 0}, {36, 0}, {72, 0}}, 0, 3},
        {{{0, 0}, {36, 0}}, 25, 2}, {{{0, 0}, {36, 0}}, 10, 1}, {{{0, 0}}, 0, 1},
    };
    // Centres 36 apart leave a neck about 17 pixels wide between discs of radius 20. A limit of 25
    // therefore allows the cut and 10 forbids it, while 0 sets no limit.
    for (const auto& [centres, longestCut, parts] : cases) {
        for (const bool connect8 : {true, false}) {
            SCOPED_TRACE(testing::PrintToString(std::tie(centres, longestCut, connect8)));
            CHxScanList list = Discs(centres, 20, connect8);
            EXPECT_EQ(SplitAtNecks(list, longestCut), parts > 1);
            EXPECT_EQ(list.FeatureCount(), parts);
            // A whole disc has about 1257 pixels and loses roughly 24 at each neck, so a smaller
            // part would mean a cut in the wrong place.
            EXPECT_GT(std::ranges::min(list.FeatureAreas()), 1150u);
        }
    }

    // An oval bends least at the ends of its long axis, but nowhere the other way.
    const auto inOval = [](CHxPoint p) {
        return std::pow((p.x - 50) / 90.0, 2) + std::pow(p.y / 25.0, 2) <= 1;
    };
    for (const bool connect8 : {true, false}) {
        CHxScanList oval = ListWhere({-50, -50, 150, 50}, inOval, connect8);
        EXPECT_FALSE(SplitAtNecks(oval)) << connect8;
        EXPECT_EQ(oval.FeatureCount(), 1);
    }
}

TEST(SplitAtNecks, MeasuresDirectionsInEveryOctant)
{
    // A full turn counts 256, clockwise on the screen. (2, 1) lies at 26.57 degrees, or 18.9
    // units, cut to 18. Straight down gives 63 and not 64, and two equal points give 127.
    const std::pair<CHxPoint, int32_t> cases[] = {
        {{1, 0}, 0},    {{2, 1}, 18},   {{1, 1}, 32},    {{0, 1}, 63},    {{-1, 2}, 81},
        {{-2, 1}, 109}, {{-1, 0}, 127}, {{-2, -1}, 145}, {{-1, -2}, 173}, {{0, -1}, 191},
        {{1, -2}, 209}, {{2, -1}, 237}, {{0, 0}, 127},
    };
    for (const auto& [to, direction] : cases)
        EXPECT_EQ(Direction256({0, 0}, to), direction) << testing::PrintToString(to);
}

} // namespace
} // namespace hx::region
