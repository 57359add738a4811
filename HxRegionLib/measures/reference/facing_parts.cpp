/*
 * Finds the stretches of two polylines that lie opposite each other by projecting the ends of each
 * onto the other and cutting there. The projection is passed in, so the same cutting serves
 * nearest points, an axis or any angle. FacingSides reduces a closed outline to this case: it
 * splits the outline at its two extremes, trims both halves against a straight line between them,
 * and then matches the halves with each other.
 */
#include "HxRegionLib/measures/reference/facing_parts.h"

#include "HxRegionLib/geometry/rotation.h"

namespace hx::region {
namespace {

using OptionalHit = std::optional<PolylineHit>;

/// Where a part begins or ends, and the vertex at or just beyond that place.
struct PartEnd {
    CHxPointF point;
    int32_t vertex;
};

/// Without a hit the part reaches the end of the polyline.
PartEnd LowerEnd(PointSpan points, const OptionalHit& hit)
{
    if (!hit || hit->point == points.front())
        return {points.front(), 0};
    // For a lower end the vertex is the one before the cut, and for an upper end the one after it.
    // Both lie outside the part unless the cut falls on them.
    return {hit->point, hit->index};
}

PartEnd UpperEnd(PointSpan points, const OptionalHit& hit)
{
    if (!hit || hit->point == points.back())
        return {points.back(), static_cast<int32_t>(points.size() - 1)};
    return {hit->point, hit->index + 1};
}

std::vector<CHxPointF> PartBetween(PointSpan points, const PartEnd& lower, const PartEnd& upper)
{
    // On a strongly bent polyline the two ends can change places.
    if (upper.vertex < lower.vertex)
        return {points.begin(), points.end()};
    if (upper.vertex == lower.vertex)
        return {upper.point};
    // With cuts on segments 1 and 3, the vertices are 1 and 4, and the part is the lower cut,
    // vertices 2 and 3, and the upper cut.
    std::vector<CHxPointF> part{lower.point};
    for (int32_t vertex = lower.vertex + 1; vertex < upper.vertex; ++vertex)
        part.push_back(points[vertex]);
    part.push_back(upper.point);
    return part;
}

} // namespace

Projection ToNearestPoint()
{
    return [](CHxPointF p, PointSpan line) { return PolylineNearestPoint(p, line, Closure::Open); };
}

Projection AlongAxis(Axis axis)
{
    return std::bind_front(PolylineNearestSegmentDistanceOnAxis, axis);
}

Projection AlongDirection(double degrees)
{
    return std::bind_front(PolylineNearestSegmentDistance, degrees);
}

std::optional<PartPair> FacingParts(PointSpan first, PointSpan second, const Projection& project)
{
    if (first.empty() || second.empty())
        return std::nullopt;
    const bool sameWay = SameDirection(first, second);
    const OptionalHit firstStart = project(sameWay ? second.front() : second.back(), first);
    const OptionalHit firstEnd = project(sameWay ? second.back() : second.front(), first);
    const OptionalHit secondStart = project(first.front(), second);
    const OptionalHit secondEnd = project(first.back(), second);
    // At each end at least one projection has to land, or the polylines do not overlap there. If
    // the first spans x from 0 to 10 and the second from 5 to 15, projecting vertically, the start
    // lands on the first at 5 and the end on the second at 10, so both parts span 5 to 10.
    if ((!firstStart && !secondStart) || (!firstEnd && !secondEnd))
        return std::nullopt;

    // When the second runs the other way, its lower end belongs to the end of the first, so its
    // hits change places here and its points are reversed afterwards.
    PartPair parts{PartBetween(first, LowerEnd(first, firstStart), UpperEnd(first, firstEnd)),
                   PartBetween(second, LowerEnd(second, sameWay ? secondStart : secondEnd),
                               UpperEnd(second, sameWay ? secondEnd : secondStart))};
    if (!sameWay)
        std::ranges::reverse(parts.second);
    return parts;
}

std::optional<PartPair> FacingSides(PointSpan outline, double degrees, double margin)
{
    if (outline.empty())
        return std::nullopt;

    // In a frame whose x axis runs between the two sides, they meet at the extremes of x.
    const double axis = degrees > 0 ? degrees - 90 : degrees + 90;
    const Rotation intoFrame = Rotation::Degrees(-axis);
    const auto xInFrame = [&](CHxPointF p) { return RotatePointFloat(p, intoFrame).x; };
    const auto leftmost = std::ranges::min_element(outline, {}, xInFrame);
    const auto rightmost = std::ranges::max_element(outline, {}, xInFrame);

    const auto onAxis = [&](double x) {
        const CHxPointF inFrame{static_cast<float>(x), RotatePointFloat(*leftmost, intoFrame).y};
        return RotatePointFloat(inFrame, Rotation::Degrees(axis));
    };
    // This line is shorter than the outline by the margin at both ends, so cutting the halves
    // against it removes the margins from them.
    const CHxPointF spine[] = {onAxis(xInFrame(*leftmost) + margin),
                               onAxis(xInFrame(*rightmost) - margin)};

    // The extremes are put in order of position, not of x. With 8 points and extremes at 6 and 2,
    // one half is 2 to 5 and the other is 6, 7, 0, 1. If both fall on the same point, the first
    // half is empty and there is no result.
    const auto [low, high] = std::minmax(leftmost, rightmost);
    std::vector<CHxPointF> around(high, outline.end());
    around.insert(around.end(), outline.begin(), low);

    const Projection project = AlongDirection(degrees);
    const std::optional<PartPair> oneSide = FacingParts({low, high}, spine, project);
    const std::optional<PartPair> otherSide = FacingParts(around, spine, project);
    if (!oneSide || !otherSide)
        return std::nullopt;
    return FacingParts(oneSide->first, otherSide->first, project);
}

std::vector<CHxPointF> ResampleTo150(PointSpan points, Closure closure)
{
    constexpr int32_t kSampleCount = 150;
    // Without any length there is nothing to divide, so the points come back unchanged.
    if (PolylineLength(points, closure) == 0)
        return {points.begin(), points.end()};
    return ResamplePolyline(points, closure, kSampleCount, 0).points;
}

} // namespace hx::region
