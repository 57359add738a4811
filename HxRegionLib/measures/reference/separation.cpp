/*
 * Finds how far two outlines are apart: between given points, at the nearest, at the farthest, or
 * perpendicular to a line. The smallest separation takes the most work. It first gets an upper
 * limit from a single vertex, uses that to drop edges that are too far away, looks for a crossing
 * among the rest, and only then compares vertices with edges in both directions. The others go
 * through the vertices and keep the best one so far.
 */
#include "HxRegionLib/measures/reference/separation.h"

#include "HxRegionLib/geometry/intersection.h"
#include "HxRegionLib/geometry/polyline.h"
#include "HxRegionLib/geometry/segment.h"

namespace hx::region {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The box encloses both ends, so that most pairs can be ruled out by comparing boxes before any
// exact geometry.
struct Edge {
    CHxPointF start;
    CHxPointF end;
    CHxRectF box;
};

// On each axis the gap is 0 when the boxes overlap there. With one box ending at 10 and the other
// starting at 13 in x, and 4 between them in y, the distance is the length of (3, 4), which is 5.
double DistanceBetween(const CHxRectF& a, const CHxRectF& b)
{
    return Length({std::max({a.left - b.right, b.left - a.right, 0.0f}),
                   std::max({a.top - b.bottom, b.top - a.bottom, 0.0f})});
}

/// Those that may come within `reach` of a box, in order. A lone point is an edge without length.
std::vector<Edge> EdgesNear(const Outline& outline, const CHxRectF& box, double reach)
{
    const PointSpan points = outline.points;
    // Four open points give 3 edges and four closed ones 4. A lone point wraps onto itself, as (0
    // + 1) % 1 is 0. The subtraction below is unsigned, so an outline without points must not get
    // here.
    const bool wraps = outline.closure == Closure::Closed || points.size() == 1;
    std::vector<Edge> edges;
    for (size_t i = 0; i < points.size() - (wraps ? 0 : 1); ++i) {
        Edge edge{points[i], points[(i + 1) % points.size()], CHxRectF::AtPoint(points[i])};
        edge.box.Include(edge.end);
        if (DistanceBetween(edge.box, box) <= reach)
            edges.push_back(edge);
    }
    return edges;
}

// Returns the first crossing in the order of the edges, outer ones first, which need not be the
// only one.
std::optional<CHxPointF> FirstCrossing(std::span<const Edge> outer, std::span<const Edge> inner)
{
    for (const Edge& a : outer) {
        for (const Edge& b : inner) {
            if (!a.box.Meets(b.box))
                continue;
            if (const auto crossing = SegmentsIntersect(a.start, a.end, b.start, b.end))
                return crossing;
        }
    }
    return std::nullopt;
}

/// From the vertex that is nearest to the edges, to the nearest point of those. Vertices beyond
/// `reach` of the box around the edges are passed over.
Separation NearestVertex(PointSpan vertices, std::span<const Edge> edges, const CHxRectF& box,
                         double reach)
{
    // Until the square root at the end, the distance field holds the square. If no vertex is
    // within reach it stays infinite and loses against any real result.
    Separation nearest{.distance = kInfinity};
    for (const CHxPointF vertex : vertices) {
        if (DistanceBetween(CHxRectF::AtPoint(vertex), box) > reach)
            continue;
        for (const Edge& edge : edges) {
            const SegmentProjection foot = ClosestPointOnSegment(vertex, edge.start, edge.end);
            if (foot.distanceSquared < nearest.distance)
                nearest = {vertex, foot.point, foot.distanceSquared};
        }
    }
    nearest.distance = std::sqrt(nearest.distance);
    return nearest;
}

} // namespace

Separation SeparationOfPoints(CHxPointF feature, CHxPointF reference)
{
    return {feature, reference, PointDistance(feature, reference)};
}

Separation SmallestSeparation(const Outline& feature, const Outline& reference)
{
    // Any one distance limits the search, which for a small feature and a long reference leaves
    // few pairs of edges.
    constexpr double kRoundingMargin = 1.0001;
    // The distance from one feature vertex to the reference can't be less than the smallest
    // separation, so edges farther away than this can't improve on it. The margin keeps rounding
    // from dropping the very edge that gave the limit; a distance of 100 becomes a reach of
    // 100.01.
    const double reach =
        kRoundingMargin *
        PolylineNearestPoint(feature.points[0], reference.points, reference.closure).distance;
    const CHxRectF featureBox = PointsBoundingRect(feature.points);
    const CHxRectF referenceBox = PointsBoundingRect(reference.points);
    const std::vector<Edge> featureEdges = EdgesNear(feature, referenceBox, reach);
    const std::vector<Edge> referenceEdges = EdgesNear(reference, featureBox, reach);

    // Comes before the vertex search, because two edges can cross in the middle with all four of
    // their ends far from the other edge.
    if (const auto crossing = FirstCrossing(featureEdges, referenceEdges))
        return {*crossing, *crossing, 0};
    // Between segments that do not cross, the shortest connection has an end of one of them at one
    // side. That may be a vertex of either outline, so both directions are needed.
    const Separation back = NearestVertex(reference.points, featureEdges, featureBox, reach);
    const Separation forth = NearestVertex(feature.points, referenceEdges, referenceBox, reach);
    // The search from the reference has its ends the wrong way round for a result that leads from
    // the feature, so they are swapped.
    return forth.distance < back.distance ? forth : Separation{back.to, back.from, back.distance};
}

Separation LargestSeparation(PointSpan feature, PointSpan reference)
{
    // Starts below 0 so that two outlines that are the same single point still give a result with
    // their position.
    Separation largest{.distance = -1};
    // Distance to a point is largest at an end of a segment, so comparing vertices with vertices
    // is enough.
    for (const CHxPointF vertex : reference) {
        const PolylineHit farthest = PolylineFarthestVertex(vertex, feature);
        if (farthest.distance > largest.distance)
            largest = {farthest.point, vertex, farthest.distance};
    }
    return largest;
}

Separation PerpendicularSeparation(PointSpan feature, PointSpan reference)
{
    Separation nearest{.distance = kInfinity};
    for (const CHxPointF vertex : feature) {
        const auto [foot, distance] =
            PointLineDistance(vertex, reference.front(), reference.back());
        if (distance < nearest.distance)
            nearest = {vertex, foot, distance};
    }
    return nearest;
}

} // namespace hx::region
