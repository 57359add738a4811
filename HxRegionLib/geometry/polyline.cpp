/*
 * Measures polylines and finds points on them, keeping no state between calls. Most functions take
 * their vertex pairs from ForEachSegment, which adds the edge back to the first vertex when the
 * closure asks for it. The nearest-point functions share one search over those pairs, and the two
 * line-crossing functions share another that differs only in the cut passed in. WalkAlongPolyline
 * steps through the vertices itself, because it can also go backwards.
 */
#include "HxRegionLib/geometry/polyline.h"

#include "HxRegionLib/geometry/intersection.h"
#include "HxRegionLib/geometry/segment.h"

namespace hx::region {
namespace {

/// A lone point counts as a segment from itself to itself.
size_t SegmentCount(size_t points, Closure closure)
{
    // Three points make 3 segments when closed and 2 when open. The test for fewer than two points
    // also keeps an empty open polyline from wrapping 0 - 1 round to a huge size_t.
    return closure == Closure::Closed || points < 2 ? points : points - 1;
}

size_t NextIndex(size_t index, size_t count)
{
    return index + 1 == count ? 0 : index + 1;
}

/// Calls `visit(from, to, index)` for each segment in order.
template <class Point, class Visitor>
void ForEachSegment(std::span<const Point> points, Closure closure, Visitor visit)
{
    const size_t count = SegmentCount(points.size(), closure);
    for (size_t i = 0; i < count; ++i)
        visit(points[i], points[NextIndex(i, points.size())], static_cast<int32_t>(i));
}

void RequireVertices(PointSpan points)
{
    Require(!points.empty(), E_INVALIDARG, "The feature has no points.");
}

struct NearestSegment {
    SegmentProjection projection;
    int32_t index = 0;

    // The search compares squared distances, so the root is taken just once, for the winner.
    PolylineHit Hit() const
    {
        return {projection.point, index, std::sqrt(projection.distanceSquared)};
    }
};

NearestSegment FindNearestSegment(CHxPointF p, PointSpan points, Closure closure, Scale scale)
{
    RequireVertices(points);
    NearestSegment nearest;
    ForEachSegment(points, closure, [&](CHxPointF a, CHxPointF b, int32_t index) {
        const SegmentProjection projection = ClosestPointOnSegment(p, a, b, scale);
        // The first segment is taken unconditionally, so the default projection never competes.
        // The strict comparison then keeps the earlier of two equally near segments.
        if (index == 0 || projection.distanceSquared < nearest.projection.distanceSquared)
            nearest = {projection, index};
    });
    return nearest;
}

/// `cut(p, a, b)` gives the point at which a line through p meets a segment, if it does.
template <class Cut>
std::optional<PolylineHit> NearestCut(CHxPointF p, PointSpan points, Cut cut)
{
    std::optional<PolylineHit> nearest;
    ForEachSegment(points, Closure::Open, [&](CHxPointF a, CHxPointF b, int32_t index) {
        const std::optional<CHxPointF> point = cut(p, a, b);
        if (!point)
            return;
        const double distance = PointDistance(p, *point);
        // Strict, so the first of equal crossings stays. Distances here are unscaled.
        if (distance < (nearest ? nearest->distance : std::numeric_limits<double>::max()))
            nearest = {*point, index, distance};
    });
    return nearest;
}

} // namespace

double PolylineLength(PointSpan points, Closure closure, Scale scale)
{
    return PolylineLength(points, 0, SegmentCount(points.size(), closure), scale);
}

double PolylineLength(PixelSpan pixels, Closure closure)
{
    double length = 0;
    ForEachSegment(pixels, closure,
                   [&](CHxPoint a, CHxPoint b, int32_t) { length += PointDistance(a, b); });
    return length;
}

double PolylineLength(PointSpan points, size_t start, size_t segmentCount, Scale scale)
{
    if (points.size() < 2)
        return 0;
    double length = 0;
    // The count may carry the walk past the last vertex whatever the closure: with 4 points, start
    // 3 and 2 segments, it adds the edges 3-0 and 0-1. Callers with an open polyline have to limit
    // the count themselves.
    for (size_t from = start % points.size(); segmentCount > 0; --segmentCount) {
        const size_t to = NextIndex(from, points.size());
        length += PointDistance(points[from], points[to], scale);
        from = to;
    }
    return length;
}

PolylineHit PolylineNearestPoint(CHxPointF p, PointSpan points, Closure closure, Scale scale)
{
    return FindNearestSegment(p, points, closure, scale).Hit();
}

PolylineHit PointToPolylineDistance(CHxPointF p, PointSpan points, Closure closure, Scale scale)
{
    const NearestSegment nearest = FindNearestSegment(p, points, closure, scale);
    PolylineHit hit = nearest.Hit();
    // On a closed polyline of 4 points, the end of segment 3 is vertex 0, hence the wrapping step
    // instead of a plain increment.
    if (nearest.projection.position == SegmentPosition::End)
        hit.index = static_cast<int32_t>(NextIndex(hit.index, points.size()));
    return hit;
}

PolylineHit PolylineFarthestVertex(CHxPointF p, PointSpan points, Scale scale)
{
    RequireVertices(points);
    const auto farthest = std::ranges::max_element(
        points, {}, [&](CHxPointF vertex) { return PointDistanceSquared(p, vertex, scale); });
    return {*farthest, static_cast<int32_t>(farthest - points.begin()),
            PointDistance(p, *farthest, scale)};
}

std::optional<PolylineHit> PolylineNearestSegmentDistance(double degrees, CHxPointF p,
                                                          PointSpan points)
{
    return NearestCut(p, points, [degrees](CHxPointF from, CHxPointF a, CHxPointF b) {
        return SegmentPointAlongDirection(degrees, from, a, b);
    });
}

std::optional<PolylineHit> PolylineNearestSegmentDistanceOnAxis(Axis axis, CHxPointF p,
                                                                PointSpan points)
{
    return NearestCut(p, points, axis == Axis::Horizontal ? HorizontalCut : VerticalCut);
}

PolylineWalk WalkAlongPolyline(double distance, PointSpan points, Closure closure, int32_t start,
                               Scale scale)
{
    const auto count = static_cast<int32_t>(points.size());
    Require(start >= 0 && start < count, E_INVALIDARG, "The feature has no such vertex.");
    PolylineWalk walk{.point = points[start], .index = start};
    if (distance == 0)
        return walk;

    const bool backwards = distance < 0;
    const double target = std::abs(distance);
    // An open polyline has only the segments between the start and the end it heads for; a closed
    // one allows a full round.
    const int32_t stepsToEnd = backwards ? start : count - 1 - start;
    for (int32_t steps = closure == Closure::Closed ? count : stepsToEnd; steps > 0; --steps) {
        // Adding count - 1 before the modulo steps back without a negative index: of 5 vertices, 0
        // leads to 4.
        const int32_t next = (walk.index + (backwards ? count - 1 : 1)) % count;
        const double length = PointDistance(walk.point, points[next], scale);
        // Here walked is still below the target, so a segment of length 0 can satisfy neither test
        // below and the division is never by zero. With vertices at x = 0, 3 and 7, a distance of
        // 3 returns vertex 1 with walked 0, while 5 gives t = 2 / 4, the point x = 5, index 1 and
        // walked 3.
        if (walk.walked + length == target)
            return {points[next], next, walk.walked, true};
        if (walk.walked + length > target) {
            const double t = (target - walk.walked) / length;
            return {InterpolatePoint(walk.point, points[next], t), walk.index, walk.walked, true};
        }
        walk = {points[next], next, walk.walked + length};
    }
    // The polyline ran out: this is the last vertex reached, with the whole length walked and
    // arrived still false.
    return walk;
}

ResampledPolyline ResamplePolyline(PointSpan points, Closure closure, int32_t maxCount, double step,
                                   Scale scale)
{
    ResampledPolyline result{.step = step};
    if (points.size() < 2 || maxCount < 1)
        return result;
    // A length of 10 and a maxCount of 4 give a step of 2.5 and samples at 0, 2.5, 5 and 7.5.
    if (step <= 0)
        result.step = PolylineLength(points, closure, scale) / maxCount;

    double walked = 0;
    double nextSample = 0;
    ForEachSegment(points, closure, [&](CHxPointF a, CHxPointF b, int32_t) {
        const double length = PointDistance(a, b, scale);
        // A sample that falls on a vertex is left to the next segment, which also keeps the very
        // end out. Segments without length get no sample, so the division is not by zero.
        while (nextSample < walked + length && std::ssize(result.points) < maxCount) {
            result.points.push_back(InterpolatePoint(a, b, (nextSample - walked) / length));
            nextSample += result.step;
        }
        walked += length;
    });
    return result;
}

CHxPointF PolylineDirection(PointSpan points)
{
    RequireVertices(points);
    const CHxPointF d = points.back() - points.front();
    const double length = SinglePrecisionLength(d);
    return length > 0 ? ToFloat(CHxPointD{d.x / length, d.y / length}) : d;
}

bool SameDirection(PointSpan a, PointSpan b)
{
    const CHxPointF u = PolylineDirection(a);
    const CHxPointF v = PolylineDirection(b);
    // Coinciding end points give a zero vector and thus a product of 0, which counts as the same
    // direction.
    return u.x * v.x + u.y * v.y >= 0;
}

CHxPointD OutlineCentroid(PointSpan points, Closure closure)
{
    CHxPointD weighted;
    double total = 0;
    ForEachSegment(points, closure, [&](CHxPointF a, CHxPointF b, int32_t) {
        const double length = PointDistance(a, b);
        const CHxPointD ends = ToDouble(a) + ToDouble(b);
        // Each segment weighs in at its midpoint by its length. For the open path (0,0), (4,0),
        // (4,2) the sums are (16, 2) over a length of 6, about (2.67, 0.33).
        weighted = weighted + CHxPointD{ends.x / 2 * length, ends.y / 2 * length};
        total += length;
    });
    if (total == 0)
        return points.empty() ? CHxPointD{} : ToDouble(points.front());
    return {weighted.x / total, weighted.y / total};
}

} // namespace hx::region
