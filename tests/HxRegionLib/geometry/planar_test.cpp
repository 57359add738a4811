/*
 * Checks the plane geometry on points, segments, chains, polygons, fits and arcs. The expected
 * values are small enough to follow by hand or come from other tools, and IsAt compares computed
 * points with a tolerance. Angles count counter-clockwise on a screen whose y grows downwards,
 * except in VectorAngle. Several functions accept a scale for each axis, which is applied before
 * lengths and angles are measured.
 */
#include "HxRegionLib/geometry/arc.h"
#include "HxRegionLib/geometry/convex_hull.h"
#include "HxRegionLib/geometry/fitting.h"
#include "HxRegionLib/geometry/index_sort.h"
#include "HxRegionLib/geometry/intersection.h"
#include "HxRegionLib/geometry/polygon.h"
#include "HxRegionLib/geometry/polyline.h"
#include "HxRegionLib/geometry/rotation.h"
#include "HxRegionLib/geometry/segment.h"
#include "tests/HxRegionLib/geometry/pixel_grid.h"
#include "tests/support/errors.h"

#include <gmock/gmock.h>

namespace hx::region {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::Optional;
using Points = std::vector<CHxPointF>;

// Takes anything with x and y, so it also works inside FieldsAre and Optional. A NaN coordinate
// fails, because its comparison is false.
MATCHER_P2(IsAt, x, y, "")
{
    return std::abs(arg.x - x) < 1e-3 && std::abs(arg.y - y) < 1e-3;
}

// The sides are 3, 4 and 5 long, the last being the closing one. Lengths are thus whole numbers: 7
// for the open chain and 12 for the closed one.
const Points kTriangle{{0, 0}, {3, 0}, {3, 4}};

TEST(Primitives, RoundClampAndSort)
{
    // Halves go away from zero, 2.5 to 3 and -1.5 to -2, but -0.5 becomes 0.
    const std::pair<float, int32_t> pixels[] = {
        {2.5f, 3}, {2.49f, 2}, {-0.5f, 0}, {-0.7f, -1}, {-1.5f, -2}};
    for (const auto& [coordinate, pixel] : pixels)
        EXPECT_EQ(PointToPixel(coordinate), pixel) << coordinate;

    CHxPointF point{-2.5, 7};
    // The point is moved in place, and the result combines a flag for each side it was beyond.
    EXPECT_EQ(ClampPointToRect(point, {0, 0, 10, 5}), kLeftSide | kBottomSide);
    EXPECT_EQ(point, (CHxPointF{0, 5}));

    EXPECT_EQ(NormalizeDegrees(-450), 270);
    // Adding 360 to -1e-20 rounds to exactly 360 in double precision, which is outside the range
    // from 0 up to but not including 360.
    EXPECT_EQ(NormalizeDegrees(-1e-20), 0);

    EXPECT_THAT(SortPointsRowMajor(Points{{5, 1}, {2, 1}, {0, 2}}), ElementsAre(1, 0, 2));
    // The result holds positions and not keys. Equal keys keep their order even when sorting
    // downwards: 1 before 3, then 0 before 2.
    EXPECT_THAT(SortIndicesByIntKey(std::array{1, 7, 1, 7}, SortOrder::Descending),
                ElementsAre(1, 3, 0, 2));
}

TEST(Primitives, AnEmptyIntersectionIsNeverTheUnsetRectangle)
{
    CHxRect rect{-5, -5, -1, -1};
    EXPECT_FALSE(rect.Intersect({0, 0, 5, 5}));
    // The larger left and top with the smaller right and bottom would give {0, 0, -1, -1}. The
    // right side goes one further, to -2, to keep the result apart from the unset rectangle.
    EXPECT_EQ(rect, (CHxRect{0, 0, -2, -1}));

    // An unset rectangle is neutral in both operations: intersecting it gives the other rectangle,
    // and uniting with it changes nothing.
    rect = {};
    EXPECT_TRUE(rect.Intersect({3, 4, 10, 12}));
    rect.UnionWith({});
    EXPECT_EQ(rect, (CHxRect{3, 4, 10, 12}));
}

TEST(Rotation, CountsCounterClockwiseOnTheScreen)
{
    EXPECT_THAT(RotatePointAboutCentre({6, 5}, {5, 5}, Rotation::Degrees(90)), IsAt(5, 4));
    EXPECT_EQ(SegmentAngleDegrees({0, 0}, {0, -1}), 90);
    EXPECT_EQ(SegmentAngleDegrees({0, 0}, {-1, 0}), 180);
    // The last argument scales the axes, so (2, 1) becomes (2, 2). That points down to the right,
    // 45 degrees below the x axis, or 315.
    EXPECT_DOUBLE_EQ(SegmentAngleDegrees({0, 0}, {2, 1}, {1, 2}), 315);
    // Turning the sign of y for the screen can make -0 out of 0, which would give an angle of -0.
    EXPECT_FALSE(std::signbit(SegmentAngleDegrees({0, 0}, {1, 0})));

    // VectorAngle returns radians and leaves y as it is, so its angles grow clockwise on the
    // screen, unlike those above.
    for (const CHxPointF p : Points{{2, 1}, {-2, 1}, {-2, -1}, {2, -1}, {0, -3}, {-1, 0}})
        EXPECT_DOUBLE_EQ(VectorAngle(p, {0, 0}), std::atan2(double{p.y}, double{p.x}));
}

TEST(Segments, DifferencesAreFormedInSinglePrecision)
{
    // In single precision 1e-8 - 1 rounds to -1, so the distance is exactly 1. In double precision
    // it would be 0.99999999.
    EXPECT_EQ(PointDistance(CHxPointF{1e-8f, 0}, {1, 0}), 1.0);
}

TEST(Segments, Projections)
{
    using enum SegmentPosition;
    // The last field is the squared distance after scaling: (3 * 2)^2 = 36. A foot exactly in the
    // middle counts as nearer the end.
    EXPECT_THAT(ClosestPointOnSegment({5, 3}, {0, 0}, {10, 0}, {1, 2}),
                FieldsAre(IsAt(5, 0), NearerEnd, 36));
    EXPECT_THAT(ClosestPointOnSegment({13, 4}, {0, 0}, {10, 0}), FieldsAre(IsAt(10, 0), End, 25));
    EXPECT_THAT(ClosestPointOnSegment({1, 3}, {1, 1}, {1, 1}), FieldsAre(IsAt(1, 1), Start, 4));

    EXPECT_THAT(PointLineDistance({10, 0}, {0, 0}, {1, 1}).foot, IsAt(5, 5));
    // Two equal points give no direction, and the line is then taken as upright through them.
    EXPECT_THAT(PointLineDistance({5, 7}, {2, 0}, {2, 0}), FieldsAre(IsAt(2, 7), 3));
    // The line leans by only 0.01 over a height of 100. At y = 33 it is at about x = 3000.003,
    // which gives 1.997; treating it as upright would give 2.
    EXPECT_NEAR(PointLineDistance({3002, 33}, {3000, 0}, {3000.01f, 100}).distance, 1.997, 1e-3);

    // The point under test is the second argument, and the segment runs from the first to the
    // third. (3, 3) lies beyond (2, 2), (1, 1) lies within the segment and (3, 4) is off the line.
    EXPECT_TRUE(PointOnLineBeyondSegment({0, 0}, {3, 3}, {2, 2}));
    EXPECT_FALSE(PointOnLineBeyondSegment({0, 0}, {1, 1}, {2, 2}));
    EXPECT_FALSE(PointOnLineBeyondSegment({0, 0}, {3, 4}, {2, 2}));
}

TEST(Intersections, OfSegmentsAndOfTheirLines)
{
    using enum SegmentRelation;
    // Where lines are parallel or collinear without meeting, the point is left at its default. For
    // overlapping segments it is one end of the part they share.
    const struct {
        CHxPointF p, q, r, s;
        SegmentRelation relation;
        CHxPointF point;
    } cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, Crossing, {1, 1}},
        {{0, 0}, {1, 0}, {1, 0}, {1, 1}, Crossing, {1, 0}},
        {{4, -3}, {4, 9}, {0, 0}, {8, 2}, Crossing, {4, 1}},
        {{0, 0}, {4, 4}, {-2, 1}, {6, -3}, Crossing, {0, 0}},
        {{1, -1}, {8, 2}, {0, 0}, {9, 0}, Crossing, {10.f / 3, 0}},
        {{0, 0}, {1, 1}, {3, 0}, {2, 1}, CrossingOutside, {1.5, 1.5}},
        {{0, 0}, {3, 1}, {0, 5}, {3, 6}, Parallel},
        {{1, 0}, {1, 1}, {2, 0}, {2, 1}, Parallel},
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}, CollinearApart},
        {{2, 0}, {0, 0}, {1, 0}, {3, 0}, CollinearOverlapping, {1, 0}},
        {{0, 4}, {3, 1}, {4, 0}, {1, 3}, CollinearOverlapping, {1, 3}},
    };
    for (const auto& [p, q, r, s, relation, point] : cases) {
        SCOPED_TRACE(testing::PrintToString(std::tie(p, q, r, s)));
        // SegmentsIntersect gives a point only for a real crossing, so an overlap yields nothing.
        // LineIntersection also accepts a crossing beyond the ends. Both kinds of expectation need
        // the common type Result, as the two branches must agree.
        const auto pointIf = [expected = point](bool meet) {
            using Result = testing::Matcher<std::optional<CHxPointF>>;
            return meet ? Result(Optional(IsAt(expected.x, expected.y))) : Result(std::nullopt);
        };
        EXPECT_EQ(SegmentIntersection(p, q, r, s).relation, relation);
        EXPECT_THAT(SegmentIntersection(p, q, r, s).point, IsAt(point.x, point.y));
        EXPECT_THAT(SegmentsIntersect(p, q, r, s), pointIf(relation == Crossing));
        EXPECT_THAT(LineIntersection(p, q, r, s),
                    pointIf(relation == Crossing || relation == CrossingOutside));
    }
    const SegmentMeeting meeting = SegmentIntersection({0, 0}, {4, 0}, {1, -3}, {1, 1});
    // The crossing (1, 0) lies a quarter along the first segment and three quarters along the
    // second, which runs from y = -3 to 1. Both fractions are exact in binary.
    EXPECT_EQ(std::tie(meeting.t, meeting.u), std::tuple(0.25, 0.75));
}

// The crossings from shapely. An upright segment lies on its own line x = x0.
TEST(Intersections, OfUprightSegmentsAgreeWithAnotherTool)
{
    const std::optional<CHxPointF> kNone;
    // The first four rows hold two pairs in both orders, as the upright segment may come first or
    // second. A segment that merely touches the other with its end, as at (5, 1), counts as
    // crossing.
    const struct {
        CHxPointF a0, a1, b0, b1;
        std::optional<CHxPointF> crossing;
    } cases[] = {
        {{4, -3}, {4, 9}, {0, 0}, {8, 2}, CHxPointF{4, 1}},
        {{0, 0}, {8, 2}, {4, -3}, {4, 9}, CHxPointF{4, 1}},
        {{3, 1}, {3, 7}, {0, 5}, {10, 5}, CHxPointF{3, 5}},
        {{0, 5}, {10, 5}, {3, 1}, {3, 7}, CHxPointF{3, 5}},
        {{3, 1}, {3, 4}, {0, 5}, {10, 5}, kNone},
        {{6, 0}, {6, 10}, {0, 10}, {5, 0}, kNone},
        {{2.5, -1}, {2.5, 6}, {1, 1}, {7, 4}, CHxPointF{2.5, 1.75}},
        {{9, 2}, {9, 8}, {1, 1}, {7, 4}, kNone},
        {{5, 1}, {5, 9}, {0, 1}, {10, 1}, CHxPointF{5, 1}},
        {{5, 4}, {5, 6}, {4, 3}, {6, 1}, kNone},
        {{6, 3}, {6, 6}, {1, 1}, {10, 6}, CHxPointF{6, 3.7777777777777777f}},
        {{0, 4}, {0, 6}, {1, 10}, {10, 0}, kNone},
        {{9, 4}, {9, 9}, {0, 3}, {6, 8}, kNone},
        {{2, 2}, {2, 9}, {1, 8}, {6, 9}, CHxPointF{2, 8.2f}},
    };
    for (const auto& [a0, a1, b0, b1, crossing] : cases) {
        SCOPED_TRACE(testing::PrintToString(std::tie(a0, a1, b0, b1)));
        if (crossing)
            EXPECT_THAT(SegmentsIntersect(a0, a1, b0, b1),
                        Optional(IsAt(crossing->x, crossing->y)));
        else
            EXPECT_EQ(SegmentsIntersect(a0, a1, b0, b1), std::nullopt);
    }
}

TEST(Polylines, LengthsAndNearestPoints)
{
    using enum Closure;
    // Scaling x by 2 gives 3 * 2 + 4 = 10.
    EXPECT_EQ(PolylineLength(kTriangle, Open, {2, 1}), 10);
    EXPECT_EQ(PolylineLength(kTriangle, Closed), 12);
    // Starting at vertex 2, two sides are measured past the end of the list: the closing one of 5
    // and the first of 3.
    EXPECT_EQ(PolylineLength(kTriangle, 2, 2), 8);
    // Each side counts by its length at its middle: y = (3 * 0 + 4 * 2 + 5 * 2) / 12 = 1.5. The
    // mean of the vertices would give 4/3.
    EXPECT_EQ(OutlineCentroid(kTriangle, Closed), (CHxPointD{2, 1.5}));

    EXPECT_THAT(PolylineNearestPoint({6, -4}, kTriangle, Open), FieldsAre(IsAt(3, 0), 0, 5));
    // The nearest point is vertex 1, shared by two sides. This function names the side that starts
    // there, whereas PolylineNearestPoint names the one before.
    EXPECT_THAT(PointToPolylineDistance({6, -4}, kTriangle, Open), FieldsAre(IsAt(3, 0), 1, 5));
    EXPECT_THAT(PointToPolylineDistance({-2.5, 5}, kTriangle, Closed),
                FieldsAre(IsAt(1.5, 2), 2, 5));
    EXPECT_THAT(PolylineFarthestVertex({0, 0}, kTriangle), FieldsAre(IsAt(3, 4), 2, 5));
    EXPECT_ERROR(E_INVALIDARG, PolylineNearestPoint({0, 0}, {}, Open));

    // A right angle still counts as the same direction.
    EXPECT_TRUE(SameDirection(Points{{0, 0}, {5, 0}}, Points{{0, 0}, {0, 5}}));
    EXPECT_FALSE(SameDirection(kTriangle, Points{{9, 0}, {0, 0}}));
}

TEST(Polylines, CutsAlongADirection)
{
    const Points hook{{10, 0}, {10, 10}, {20, 10}, {20, 0}};
    // The horizontal line through (17, 5) meets the hook at x = 10 and x = 20, and the nearer hit
    // is returned, 3 away on side 2.
    EXPECT_THAT(PolylineNearestSegmentDistanceOnAxis(Axis::Horizontal, {17, 5}, hook),
                Optional(FieldsAre(IsAt(20, 5), 2, 3)));
    EXPECT_THAT(PolylineNearestSegmentDistanceOnAxis(Axis::Vertical, {17, 5}, hook),
                Optional(FieldsAre(IsAt(17, 10), 1, 5)));
    EXPECT_THAT(PolylineNearestSegmentDistance(45, {5, 8}, hook).value().point, IsAt(10, 3));
    EXPECT_FALSE(PolylineNearestSegmentDistance(90, {5, 8}, hook));
    // The segment lies along the cut and contains the point itself, yet the result is the nearer
    // end, 3 away instead of 7.
    EXPECT_THAT(HorizontalCut({7, 5}, {0, 5}, {10, 5}), Optional(IsAt(10, 5)));
}

TEST(Polylines, WalkingAndResampling)
{
    using enum Closure;
    // Walking 5 passes vertex 1 after 3 units and stops 2 further on. At exactly 7 the index is
    // already that of the last vertex, while the length field still holds 3. Going further on an
    // open chain stops at its end and returns false.
    EXPECT_THAT(WalkAlongPolyline(5, kTriangle, Open, 0), FieldsAre(IsAt(3, 2), 1, 3, true));
    EXPECT_THAT(WalkAlongPolyline(7, kTriangle, Open, 0), FieldsAre(IsAt(3, 4), 2, 3, true));
    EXPECT_THAT(WalkAlongPolyline(8, kTriangle, Open, 0), FieldsAre(IsAt(3, 4), 2, 7, false));
    EXPECT_THAT(WalkAlongPolyline(-5, kTriangle, Open, 0), FieldsAre(IsAt(0, 0), 0, 0, false));
    // Backwards around the closed triangle, 5 units lead to vertex 2 and one more to (3, 3).
    EXPECT_THAT(WalkAlongPolyline(-6, kTriangle, Closed, 0), FieldsAre(IsAt(3, 3), 2, 5, true));

    // Without a given step, the length of 12 is shared among three points, which makes the step 4.
    // The third point is 8 along, one unit into the closing side.
    EXPECT_THAT(ResamplePolyline(kTriangle, Closed, 3, 0),
                FieldsAre(ElementsAre(IsAt(0, 0), IsAt(3, 1), IsAt(2.4, 3.2)), 4));
    // A step of 3.5 fits twice into the length of 7, but the point that would fall on the end of
    // the chain is not included.
    EXPECT_EQ(ResamplePolyline(kTriangle, Open, 99, 3.5).points, (Points{{0, 0}, {3, 0.5}}));
    EXPECT_TRUE(ResamplePolyline(Points{{1, 1}, {1, 1}}, Open, 5, 0).points.empty());
}

TEST(Polygons, ContainmentCountsAVertexOnceAndIncludesTheBoundary)
{
    using enum PointLocation;
    const Points diamond{{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    // The outside points are level with corners of the diamond, where a count of crossings goes
    // wrong if a shared vertex counts for both of its sides or for neither.
    const std::pair<CHxPointF, PointLocation> cases[] = {
        {{2, 0}, Outside}, {{0.5, 0}, Inside},       {{2, -1}, Outside},
        {{2, 1}, Outside}, {{0.5, 0.5}, OnBoundary}, {{NAN, NAN}, Outside},
    };
    for (const auto& [point, location] : cases)
        EXPECT_EQ(LocatePoint(point, diamond), location) << testing::PrintToString(point);
    EXPECT_EQ(LocatePoint({2, 0}, kTriangle), OnBoundary);

    // These coordinates have no exact binary form, so a vertex is recognised as boundary only if
    // rounding does not push it off its own sides.
    const Points uneven{{0.1f, 0.7f}, {13.3f, 2.9f}, {5.7f, 11.1f}};
    for (const CHxPointF vertex : uneven)
        EXPECT_EQ(LocatePoint(vertex, uneven), OnBoundary);
}

// The values from shapely, for a concave outline with uneven vertices.
TEST(Polygons, AgreeWithAnotherTool)
{
    using enum PointLocation;
    const Points outline{{0.5, 0.25}, {12.75, 1.5}, {9.25, 6}, {14, 11.5}, {3.5, 9.75}, {5, 5.5}};
    EXPECT_NEAR(PolygonAreaScaled(outline), 73.90625, 1e-4);
    EXPECT_NEAR(PolylineLength(outline, Closure::Closed), 47.3481402737163, 1e-4);
    const CHxPointD centroid = OutlineCentroid(outline, Closure::Closed);
    EXPECT_NEAR(centroid.x, 7.6049631732458485, 1e-5);
    EXPECT_NEAR(centroid.y, 5.556444223562485, 1e-5);

    const struct {
        CHxPointF p;
        PointLocation location;
        CHxPointD nearest;
        int32_t index;
        double distance;
    } cases[] = {
        {{6, 3}, Inside, {6.2210428689200326, 0.8337798845836768}, 0, 2.177468607887312},
        {{10, 6}, Outside, {9.570414201183432, 6.3710059171597635}, 2, 0.5676172558268697},
        {{2, 8}, Outside, {3.8830769230769233, 8.664615384615384}, 4, 1.9969207064108248},
        {{13, 2}, Outside, {12.601923076923077, 1.6903846153846154}, 1, 0.5043083611015418},
        {{9.25, 6}, OnBoundary, {9.25, 6}, 2, 0},
        {{4, 5.5}, Outside, {4.576470588235294, 5.0058823529411764}, 5, 0.7592566023652966},
        {{11.3f, 9.2f}, Inside, {11.708757396449704, 8.84698224852071}, 2, 0.5400964191807173},
        {{-3, -1}, Outside, {0.5, 0.25}, 0, 3.7165171868296265},
    };
    // The distance has no sign: a point inside the outline has a positive one too, and only
    // LocatePoint tells the two apart. Indices name the sides, with 5 for the closing one.
    for (const auto& [p, location, nearest, index, distance] : cases) {
        SCOPED_TRACE(testing::PrintToString(p));
        EXPECT_EQ(LocatePoint(p, outline), location);
        const PolylineHit hit = PointToPolylineDistance(p, outline, Closure::Closed);
        EXPECT_THAT(hit.point, IsAt(nearest.x, nearest.y));
        EXPECT_EQ(hit.index, index);
        EXPECT_NEAR(hit.distance, distance, 1e-5);
    }
}

TEST(Polygons, Areas)
{
    // The triangle runs clockwise on the screen, which makes the signed area negative. The scaled
    // area below is positive: 6 * 2 * 3 = 36.
    EXPECT_EQ(PolygonSignedArea(kTriangle), -6);
    EXPECT_EQ(PolygonAreaScaled(kTriangle, {2, 3}), 36);
    // The product 100001 * 100001 does not fit in 32 bits, so whole-number points must be
    // multiplied in a wider type.
    EXPECT_EQ(PolygonSignedArea(std::vector<CHxPoint>{{0, 0}, {100001, 100001}, {100001, 0}}),
              100001.0 * 100001 / 2);
}

TEST(Polygons, TheHullKeepsTheOrderOfTheOutlineAndItsVerticesOnTheEdges)
{
    using Points = std::vector<CHxPointF>;
    // The first case keeps (2, 4), which lies on an edge. The second starts at an inner point, so
    // the hull begins with the next vertex of the outline.
    const std::pair<Points, Points> kCases[] = {
        {{{4, 4}, {2, 4}, {0, 4}, {0, 0}, {4, 0}}, {{4, 4}, {2, 4}, {0, 4}, {0, 0}, {4, 0}}},
        {{{2, 2}, {4, 0}, {0, 0}, {0, 4}, {4, 4}}, {{4, 0}, {0, 0}, {0, 4}, {4, 4}}},
        // A spike along an edge of the hull counts once.
        {{{0, 0}, {9, 0}, {3, 0}, {0, 3}}, {{0, 0}, {3, 0}, {9, 0}, {0, 3}}},
    };
    for (const auto& [outline, hull] : kCases)
        EXPECT_EQ(ConvexHull(outline), hull);
}

TEST(Fitting, Circles)
{
    const CircleFit exact = BestFitCircleIterative(Points{{8, 9}, {2, 9}, {5, 0}}).value();
    EXPECT_THAT(exact, FieldsAre(IsAt(5, 5), 5, FieldsAre(0, 0, 0, 0)));

    const CircleFit oval =
        BestFitCircleIterative(Points{{16, 5}, {5, 14}, {-6, 5}, {5, -4}}).value();
    // The points lie 11 and 9 from the centre, so each is off by 1. The last field is sqrt(4 / (4
    // - 3)) = 2, as centre and radius use up three of the four points' degrees of freedom.
    EXPECT_THAT(oval, FieldsAre(IsAt(5, 5), 10, FieldsAre(1, 1, 1, 2)));
    const CircleFit round =
        BestFitCircleIterative(Points{{15, 5}, {5, 15}, {-5, 5}, {5, -5}}).value();
    EXPECT_THAT(round, FieldsAre(IsAt(5, 5), 10, FieldsAre(0, 0, 0, 0)));

    const CircleFit most =
        BestFitCircleIterative(EllipseArcPoints({{30, -20}, 200, 200}, 40, {0, 270})).value();
    EXPECT_LT(PointDistance(most.centre, {30, -20}), 0.1);
    EXPECT_NEAR(most.radius, 100, 0.05);

    // Points on a circle give that circle, however short the arc and whatever the unit.
    const std::pair<double, double> kArcs[] = {{100, 20}, {100, 45}, {1000, 90}, {0.1, 90}};
    // Errors are divided by the radius, so one limit serves for circles of 0.1 and of 1000.
    for (const auto& [radius, sweep] : kArcs) {
        const Points arc = EllipseArcPoints({{}, 2 * radius, 2 * radius}, 40, {0, sweep});
        const CircleFit fit = BestFitCircleIterative(arc).value();
        EXPECT_NEAR(fit.radius / radius, 1, 1e-5) << radius << ", " << sweep;
        EXPECT_LT(PointDistance(fit.centre, {}) / radius, 1e-5) << radius << ", " << sweep;
    }

    // Noisy points along 60 degrees; the circle of SciPy's least_squares for the same floats.
    const Points noisy{{68.2f, 49.9f}, {67, 46.7f},    {65.5f, 44.1f}, {64.2f, 42.9f},
                       {62.1f, 39.7f}, {60.6f, 38.1f}, {58.2f, 35.7f}, {55.8f, 34.9f},
                       {52.6f, 32.9f}, {49.8f, 31.3f}, {47.1f, 31},    {44.6f, 30.6f}};
    const CircleFit fit = BestFitCircleIterative(noisy).value();
    EXPECT_THAT(fit.centre, IsAt(40.497545, 59.468474));
    EXPECT_NEAR(fit.radius, 29.286440, 1e-5);
    EXPECT_THAT(fit.residuals,
                FieldsAre(testing::DoubleNear(0.004047, 1e-5), testing::DoubleNear(0.378331, 1e-5),
                          testing::DoubleNear(0.165837, 1e-5),
                          testing::DoubleNear(0.251741, 1e-5)));

    EXPECT_FALSE(BestFitCircleIterative(Points{{0, 0}, {1, 1}}));
    EXPECT_FALSE(BestFitCircleIterative(Points{{0, 0}, {1, 1}, {5, 5}}));
    EXPECT_FALSE(BestFitCircleIterative(Points{{0, 0}, {3, 1}, {6, 2}, {9, 3}, {30, 10}}));
    // These points lie on y = 3x only up to rounding to float. A check for exact collinearity
    // could miss that and fit a huge circle.
    EXPECT_FALSE(BestFitCircleIterative(Points{{0.1f, 0.3f}, {0.2f, 0.6f}, {0.7f, 2.1f}, {1, 3}}));
    EXPECT_FALSE(BestFitCircleIterative(Points{{4, 4}, {4, 4}, {4, 4}, {4, 4}}));
}

TEST(Fitting, Lines)
{
    // Distances are measured square to the line, so upright sets need no special form. The ends
    // are the feet of the outermost points: (0, 1) and (1, 0) both give (0.5, 0.5). They come in
    // order of x, or of y on an upright line.
    const struct {
        Points points;
        CHxPointF first, second;
        double largestResidual;
    } cases[] = {
        {{{4, 7}}, {4, 7}, {4, 7}, 0},
        {{{0, 1}, {1, 0}, {9, 10}, {10, 9}}, {0.5, 0.5}, {9.5, 9.5}, std::sqrt(0.5)},
        {{{4, -8}, {0, 0}, {1, -2}}, {0, 0}, {4, -8}, 0},
        {{{3, 0}, {3, 5}, {3, 9}}, {3, 0}, {3, 9}, 0},
        {{{7, 0}, {7, 4000}, {7, 2500}}, {7, 0}, {7, 4000}, 0},
        {{{20, 0}, {0, 0}, {10, 0}}, {0, 0}, {20, 0}, 0},
        {{{0, 0}, {10, 3}, {20, 0}}, {0, 1}, {20, 1}, 2},
        {{{4000, 10.3f}, {4000.03125, 900.7f}}, {4000, 10.3f}, {4000.03125, 900.7f}, 0},
    };
    for (const auto& [points, first, second, largestResidual] : cases) {
        SCOPED_TRACE(testing::PrintToString(points));
        const LineFit fit = BestFitLineSegment(points).value();
        EXPECT_THAT(fit.first, IsAt(first.x, first.y));
        EXPECT_THAT(fit.second, IsAt(second.x, second.y));
        EXPECT_NEAR(fit.residuals.largest, largestResidual, 1e-5);
    }
    // Four squared residuals of 0.5 add up to 2, and dividing by 4 - 2 degrees of freedom gives 1.
    EXPECT_NEAR(BestFitLineSegment(cases[1].points)->residuals.standardError, 1, 1e-12);
    EXPECT_FALSE(BestFitLineSegment({}));
}

TEST(Arcs, AboutAVertex)
{
    // A radius of 0 leaves the choice to the function: 30 for an arm of 90 and 20 for an arm of
    // 30. The third point only sets a direction, so its distance of 7 does not matter.
    const Arc quarter = ArcThroughPoints({90, 0}, {0, 0}, {0, 7}, 0).value();
    ASSERT_EQ(quarter.points.size(), 32u);
    EXPECT_THAT(quarter.points.front(), IsAt(30, 0));
    EXPECT_THAT(quarter.points.back(), IsAt(0, 30));
    EXPECT_NEAR(quarter.geometry->sweepDegrees, -90, 1e-6);
    EXPECT_EQ(ArcThroughPoints({30, 0}, {0, 0}, {0, 7}, 0)->geometry->radius, 20);
    EXPECT_FALSE(ArcThroughPoints({0, 0}, {0, 0}, {0, 7}, 5));

    // The same two ends allow a short and a long way round. The chain passed last decides: through
    // (3, -4) the arc turns 90 degrees, through (-3, 4) it turns 270 the other way.
    const auto sweepThrough = [](CHxPointF middle) {
        const Points way{{5, 0}, middle, {0, -5}};
        return ArcThroughPoints(way[0], {0, 0}, way[2], 5, {true, way})->geometry->sweepDegrees;
    };
    EXPECT_NEAR(sweepThrough({3, -4}), 90, 1e-6);
    EXPECT_NEAR(sweepThrough({-3, 4}), -270, 1e-6);
}

TEST(Arcs, BetweenLines)
{
    // The lines meet at the origin, which becomes the centre. The radius reaches to the middle of
    // the first segment, (3, 3), and the arc ends equally far along the second line.
    const Arc arc = ArcBetweenLines({2, 2}, {4, 4}, {1, -1}, {9, -9}).value();
    EXPECT_THAT(arc.geometry->centre, IsAt(0, 0));
    EXPECT_THAT(arc.points.back(), IsAt(3, -3));

    // Parallel lines have no common point for a centre, so the result is a straight link between
    // the middles of the segments, without arc geometry.
    const Arc bridge = ArcBetweenLines({0, 0}, {4, 0}, {0, 3}, {8, 3}).value();
    EXPECT_EQ(bridge.points, (Points{{2, 0}, {4, 3}}));
    EXPECT_FALSE(bridge.geometry);
}

TEST(Arcs, OfEllipses)
{
    // The sizes are full diameters. Turned by 90 degrees, the half axis of 4 points up to (10,
    // 16), and the points go on clockwise on the screen.
    EXPECT_THAT(EllipseArcPoints({{10, 20}, 8, 4, 90}, 4),
                ElementsAre(IsAt(10, 16), IsAt(12, 20), IsAt(10, 24), IsAt(8, 20)));
    EXPECT_THAT(EllipseArcPoints({{10, 20}, 0, 0}, 9), ElementsAre(IsAt(10, 20)));
    // Rounded to pixels, 100 points on a circle of radius 1 fall on the eight pixels around the
    // centre, and the repeats are dropped.
    EXPECT_EQ(EllipseArcPoints({{0, 0}, 2, 2}, 100, {.roundToPixels = true}).size(), 8u);
    EXPECT_TRUE(EllipseArcPoints({{0, 0}, -1, 2}, 9).empty());
}

} // namespace
} // namespace hx::region
