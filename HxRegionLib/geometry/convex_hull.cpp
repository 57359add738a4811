#include "HxRegionLib/geometry/convex_hull.h"

#include "HxRegionLib/geometry/polygon.h"
#include "HxRegionLib/geometry/segment.h"

#include <ranges>

namespace hx::region {
namespace {

bool TurnsClockwise(CHxPointF a, CHxPointF b, CHxPointF c)
{
    return Cross(ToDouble(b) - ToDouble(a), ToDouble(c) - ToDouble(a)) > 0;
}

/// Appends one side of the hull of sorted points, short of the last point, where the other begins.
template <class Points>
void AppendSide(const Points& sorted, std::vector<CHxPointF>& hull)
{
    const size_t start = hull.size();
    for (const CHxPointF point : sorted) {
        while (hull.size() >= start + 2 && !TurnsClockwise(hull.end()[-2], hull.back(), point))
            hull.pop_back();
        hull.push_back(point);
    }
    hull.pop_back();
}

} // namespace

std::vector<CHxPointF> ConvexHull(PointSpan outline)
{
    std::vector<CHxPointF> sorted(outline.begin(), outline.end());
    std::ranges::sort(sorted, {}, [](CHxPointF p) { return std::pair(p.y, p.x); });
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.size() < 3)
        return sorted;

    std::vector<CHxPointF> hull;
    AppendSide(sorted, hull);
    AppendSide(std::views::reverse(sorted), hull);
    if (!IsClockwise(PolygonSignedArea(outline)))
        std::reverse(hull.begin() + 1, hull.end());
    return hull;
}

} // namespace hx::region
