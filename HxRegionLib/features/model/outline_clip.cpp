/*
 * Clips an outline to a rectangle by cutting it at the four border lines in turn, in double
 * precision, and then tidies the result. A test beforehand finds out whether an edge reaches the
 * rectangle at all; if none does, the result is nothing or, for a closed outline around the
 * rectangle, the rectangle itself. Both steps use the same four half planes, and a point exactly
 * on a border counts as inside.
 */
#include "HxRegionLib/features/model/outline_clip.h"

#include "HxRegionLib/geometry/polygon.h"

#include <array>

namespace hx::region {
namespace {

/// The side of one border line that the rectangle lies on.
struct HalfPlane {
    double CHxPointD::*axis;
    double border;
    double inwards; ///< 1 or -1.

    // Negative outside, 0 on the border. For a right border at 10, x = 12 gives (12 - 10) * -1 =
    // -2, and x = 7 gives 3.
    double Depth(CHxPointD p) const { return (p.*axis - border) * inwards; }

    /// For two points on opposite sides.
    CHxPointD Crossing(CHxPointD a, CHxPointD b) const
    {
        // Opposite sides keep the divisor from being 0. From (4, 0) to (12, 8) with a border at x
        // = 10, t is 6 / 8 = 0.75 and the crossing is (10, 6).
        const double t = (border - a.*axis) / (b.*axis - a.*axis);
        CHxPointD crossing{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        // Interpolation may round to just beside the border. The exact value keeps the point
        // inside for Depth and lets AreOnOneSide compare with ==.
        crossing.*axis = border;
        return crossing;
    }
};

using Sides = std::array<HalfPlane, 4>;

Sides SidesOf(const CHxRect& rect)
{
    return {{{&CHxPointD::x, static_cast<double>(rect.left), 1},
             {&CHxPointD::x, static_cast<double>(rect.right), -1},
             {&CHxPointD::y, static_cast<double>(rect.top), 1},
             {&CHxPointD::y, static_cast<double>(rect.bottom), -1}}};
}

// Shortens its own copies of the end points side by side, until both lie outside one side or all
// four have passed. In a square from 0 to 10, the edge (-4, 8) to (4, 16) becomes (0, 12) to (4,
// 16) at the left and is then rejected at the bottom.
bool EdgeTouches(CHxPointD a, CHxPointD b, const Sides& sides)
{
    for (const HalfPlane& side : sides) {
        const bool aOutside = side.Depth(a) < 0;
        const bool bOutside = side.Depth(b) < 0;
        if (aOutside && bOutside)
            return false;
        if (aOutside || bOutside)
            (aOutside ? a : b) = side.Crossing(a, b);
    }
    return true;
}

/// The point that the edge from `i` leads to; the last point of an open outline leads to itself.
CHxPointD EdgeEnd(std::span<const CHxPointD> points, size_t i, Closure closure)
{
    return i + 1 < points.size() ? points[i + 1] : points[closure == Closure::Closed ? 0 : i];
}

bool AnyEdgeTouches(std::span<const CHxPointD> points, Closure closure, const Sides& sides)
{
    for (size_t i = 0; i < points.size(); ++i) {
        if (EdgeTouches(points[i], EdgeEnd(points, i, closure), sides))
            return true;
    }
    return false;
}

/// One pass of the Sutherland-Hodgman algorithm.
std::vector<CHxPointD> ClipToSide(std::span<const CHxPointD> points, Closure closure,
                                  const HalfPlane& side)
{
    std::vector<CHxPointD> kept;
    for (size_t i = 0; i < points.size(); ++i) {
        const CHxPointD end = EdgeEnd(points, i, closure);
        const bool startsInside = side.Depth(points[i]) >= 0;
        if (startsInside)
            kept.push_back(points[i]);
        // The end point is not added here, since it comes up as the start of the next edge. The
        // last point of an open outline leads to itself, so it never adds a crossing.
        if (startsInside != (side.Depth(end) >= 0))
            kept.push_back(side.Crossing(points[i], end));
    }
    return kept;
}

bool AreOnOneSide(CHxPointF a, CHxPointF b, CHxPointF c, const CHxRectF& rect)
{
    const bool inColumn = a.x == b.x && b.x == c.x && (b.x == rect.left || b.x == rect.right);
    const bool inRow = a.y == b.y && b.y == c.y && (b.y == rect.top || b.y == rect.bottom);
    return inColumn || inRow;
}

void TidySeam(std::vector<CHxPointF>& points, const CHxRectF& rect)
{
    // Each removal can expose another redundant point across the seam, hence the loop. Stopping at
    // two points keeps the neighbours that are read here in range.
    while (points.size() > 2) {
        const CHxPointF last = points.back();
        if (last == points[0] || AreOnOneSide(points[points.size() - 2], last, points[0], rect))
            points.pop_back();
        else if (AreOnOneSide(last, points[0], points[1], rect))
            points.erase(points.begin());
        else
            break;
    }
}

/// Leaves out repeated points, and the stops that clipping has left along the border.
std::vector<CHxPointF> Tidied(std::span<const CHxPointD> points, Closure closure,
                              const CHxRectF& rect)
{
    std::vector<CHxPointF> kept;
    for (const CHxPointD exact : points) {
        const CHxPointF point = ToFloat(exact);
        // With the left border at 0, (0, 2), (0, 5), (0, 9) lose the middle point.
        while (kept.size() >= 2 && AreOnOneSide(kept[kept.size() - 2], kept.back(), point, rect))
            kept.pop_back();
        if (kept.empty() || kept.back() != point)
            kept.push_back(point);
    }
    if (closure == Closure::Closed)
        TidySeam(kept, rect);
    return kept;
}

} // namespace

std::vector<CHxPointF> ClipOutline(PointSpan points, Closure closure, const CHxRect& rect)
{
    std::vector<CHxPointD> clipped(points.size());
    std::ranges::transform(points, clipped.begin(), ToDouble<float>);
    const Sides sides = SidesOf(rect);
    const CHxRectF r = ToFloat(rect);

    // With no edge in the rectangle, it lies wholly inside or wholly outside a closed outline, so
    // testing one corner is enough.
    if (!AnyEdgeTouches(clipped, closure, sides)) {
        if (closure == Closure::Open || !PointInPolygon({r.left, r.top}, points))
            return {};
        return {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    }
    for (const HalfPlane& side : sides)
        clipped = ClipToSide(clipped, closure, side);
    return Tidied(clipped, closure, r);
}

} // namespace hx::region
