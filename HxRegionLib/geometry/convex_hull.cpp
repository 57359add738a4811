/*
 * Finds a convex hull by sorting the points in raster order and walking them down one side and
 * back up the other, dropping vertices that bend inwards. The result is then given the direction
 * and the starting point of the outline, which the sorting lost.
 */
#include "HxRegionLib/geometry/convex_hull.h"

#include "HxRegionLib/geometry/polygon.h"
#include "HxRegionLib/geometry/segment.h"

#include <ranges>

namespace hx::region {
namespace {

// Strictly less than 0, so a vertex in the middle of a straight edge counts as no turn and stays
// in the hull.
bool TurnsCounterClockwise(CHxPointF a, CHxPointF b, CHxPointF c)
{
    return Cross(ToDouble(b) - ToDouble(a), ToDouble(c) - ToDouble(a)) < 0;
}

/// Appends one side of the hull of sorted points, short of the last point, where the other begins.
template <class Points>
void AppendSide(const Points& sorted, std::vector<CHxPointF>& hull)
{
    const size_t start = hull.size();
    for (const CHxPointF point : sorted) {
        // Counting from `start` keeps the second side from removing points of the first.
        while (hull.size() >= start + 2 &&
               TurnsCounterClockwise(hull.end()[-2], hull.back(), point))
            hull.pop_back();
        hull.push_back(point);
    }
    hull.pop_back();
}

/// From the top down, and then from left to right.
std::pair<float, float> RasterOrder(CHxPointF p)
{
    return {p.y, p.x};
}

std::vector<CHxPointF> SortedAndDistinct(PointSpan points)
{
    std::vector<CHxPointF> sorted(points.begin(), points.end());
    std::ranges::sort(sorted, {}, RasterOrder);
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return sorted;
}

// Looks up the outline's points in a sorted copy of the hull, which avoids a linear search of the
// hull for each of them.
void StartWhereOutlineDoes(std::vector<CHxPointF>& hull, PointSpan outline)
{
    const std::vector<CHxPointF> sorted = SortedAndDistinct(hull);
    const auto first = std::ranges::find_if(outline, [&](CHxPointF p) {
        return std::ranges::binary_search(sorted, RasterOrder(p), {}, RasterOrder);
    });
    if (first != outline.end())
        std::ranges::rotate(hull, std::ranges::find(hull, *first));
}

} // namespace

std::vector<CHxPointF> ConvexHull(PointSpan outline)
{
    constexpr size_t kTriangle = 3;
    if (outline.size() <= kTriangle)
        return {outline.begin(), outline.end()};
    std::vector<CHxPointF> sorted = SortedAndDistinct(outline);
    if (sorted.size() < kTriangle)
        return sorted;

    std::vector<CHxPointF> hull;
    AppendSide(sorted, hull);
    AppendSide(std::views::reverse(sorted), hull);
    // The two sides together run clockwise, so the hull is reversed for an outline that does not.
    if (!IsClockwise(PolygonSignedArea(outline)))
        std::ranges::reverse(hull);
    StartWhereOutlineDoes(hull, outline);
    return hull;
}

} // namespace hx::region
