/*
 * Finds where segments, unbounded lines and cuts through a point meet. SegmentIntersection uses
 * cross products and so needs no case for upright segments, while SegmentsIntersect and
 * LineIntersection compare slopes and branch on vertical input. The cuts all end in HorizontalCut:
 * VerticalCut swaps the axes to get there, and SegmentPointAlongDirection rotates.
 */
#include "HxRegionLib/geometry/intersection.h"

#include "HxRegionLib/geometry/rotation.h"
#include "HxRegionLib/geometry/segment.h"

namespace hx::region {
namespace {

/// The line y = slope * x - drop.
struct SlopedLine {
    double slope;
    // The negated y at x = 0. The line through (1, 0) and (5, 2) has slope 0.5 and drop 0.5.
    double drop;

    double YAt(double x) const { return x * slope - drop; }
};

/// None for a vertical line.
std::optional<SlopedLine> LineSlopeIntercept(CHxPointF a, CHxPointF b)
{
    const CHxPointD d = ScaledVector(a, b);
    if (d.x == 0)
        return std::nullopt;
    const double slope = d.y / d.x;
    return SlopedLine{slope, a.x * slope - a.y};
}

CHxRectF BoxOf(CHxPointF a, CHxPointF b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

CHxPointF SwapPointXY(CHxPointF p)
{
    return {p.y, p.x};
}

} // namespace

SegmentMeeting SegmentIntersection(CHxPointF p, CHxPointF q, CHxPointF r, CHxPointF s)
{
    const CHxPointD first = ScaledVector(p, q);
    const CHxPointD second = ScaledVector(r, s);
    const CHxPointD apart = ScaledVector(r, p);
    const double denominator = Cross(first, second);
    const double numerator = Cross(second, apart);

    if (denominator != 0) {
        // Solves p + t(q - p) = r + u(s - r), where a cross product with one direction removes the
        // other unknown. For (0, 0)-(4, 0) and (1, -1)-(1, 3) both t and u are 0.25.
        const double t = numerator / denominator;
        const double u = Cross(first, apart) / denominator;
        const bool inside = t >= 0 && t <= 1 && u >= 0 && u <= 1;
        return {inside ? SegmentRelation::Crossing : SegmentRelation::CrossingOutside,
                InterpolatePoint(p, q, t), t, u};
    }
    if (numerator != 0)
        return {SegmentRelation::Parallel};

    const CHxRectF overlap = BoxOf(p, q).ClippedTo(BoxOf(r, s));
    if (overlap.IsEmpty())
        return {SegmentRelation::CollinearApart};
    // The box has lost which diagonal the segments follow. Where y shrinks as x grows, the left
    // end is at the bottom: (0, 4)-(4, 0) and (2, 2)-(6, -2) share the box from (2, 0) to (4, 2)
    // and start at (2, 2).
    const float leftEndY = first.x * first.y < 0 ? overlap.bottom : overlap.top;
    return {SegmentRelation::CollinearOverlapping, {overlap.left, leftEndY}};
}

std::optional<CHxPointF> SegmentsIntersect(CHxPointF a0, CHxPointF a1, CHxPointF b0, CHxPointF b1)
{
    const std::optional<SlopedLine> a = LineSlopeIntercept(a0, a1);
    const std::optional<SlopedLine> b = LineSlopeIntercept(b0, b1);
    CHxPointD crossing;
    if (a && b && a->slope != b->slope) {
        crossing.x = (b->drop - a->drop) / (b->slope - a->slope);
        // A level segment is hit only by its exact y, which the other line may miss by a rounding.
        crossing.y = b->slope == 0 ? b0.y : a->YAt(crossing.x);
    } else if (a && !b) {
        crossing = {b0.x, a->YAt(b0.x)};
    } else if (b && !a) {
        crossing = {a0.x, b->YAt(a0.x)};
    } else {
        // Both vertical or of equal slope, which gives no point even if the segments overlap.
        return std::nullopt;
    }

    // Rounded before the box tests, so that the point tested is the very one returned.
    const CHxPointF point = ToFloat(crossing);
    if (BoxOf(a0, a1).Contains(point) && BoxOf(b0, b1).Contains(point))
        return point;
    return std::nullopt;
}

std::optional<CHxPointF> LineIntersection(CHxPointF a0, CHxPointF a1, CHxPointF b0, CHxPointF b1)
{
    // Two equal points give no direction and a cross product of 0, so they are let through; below
    // they count as a vertical line.
    if (Cross(ScaledVector(a0, a1), ScaledVector(b0, b1)) == 0 && a0 != a1 && b0 != b1)
        return std::nullopt;
    // x is found from y along the first line, which therefore must not be level.
    if (a0.y == a1.y) {
        std::swap(a0, b0);
        std::swap(a1, b1);
    }

    const bool aIsVertical = a0.x == a1.x;
    const bool bIsVertical = b0.x == b1.x;
    if (aIsVertical && bIsVertical)
        return std::nullopt;
    const double slopeA = aIsVertical ? 0 : (a1.y - a0.y) / (a1.x - a0.x);
    const double slopeB = bIsVertical ? 0 : (double{b1.y} - b0.y) / (double{b1.x} - b0.x);
    if (aIsVertical)
        return ToFloat(CHxPointD{a0.x, b0.y + slopeB * (double{a0.x} - b0.x)});
    if (bIsVertical)
        return ToFloat(CHxPointD{b0.x, a0.y + slopeA * (double{b0.x} - a0.x)});
    if (slopeA == slopeB)
        return std::nullopt;

    // Both lines solved for x and set equal. Slope 1 through (0, 0) and slope -1 through (0, 4)
    // give y = -4 / -2 = 2, and then x = 2.
    const double y =
        (a0.y * slopeB - slopeA * slopeB * a0.x - b0.y * slopeA + slopeA * slopeB * b0.x) /
        (slopeB - slopeA);
    return ToFloat(CHxPointD{(y - a0.y) / slopeA + a0.x, y});
}

std::optional<CHxPointF> HorizontalCut(CHxPointF p, CHxPointF a, CHxPointF b)
{
    constexpr double kEndTolerance = 0.0001;
    // The product is negative between the ends and 0 at one. Since the tolerance applies to the
    // product, a level segment may be missed by 0.01, but one 10 high by only about 0.00001.
    if ((p.y - b.y) * (p.y - a.y) > kEndTolerance)
        return std::nullopt;

    const std::optional<SlopedLine> line = LineSlopeIntercept(a, b);
    if (!line)
        return CHxPointF{a.x, p.y};
    // Every x of the segment would do here, so the end nearer to p is taken, and a on a tie.
    if (line->slope == 0)
        return CHxPointF{std::abs(p.x - b.x) >= std::abs(p.x - a.x) ? a.x : b.x, p.y};
    return CHxPointF{static_cast<float>((line->drop + p.y) / line->slope), p.y};
}

std::optional<CHxPointF> VerticalCut(CHxPointF p, CHxPointF a, CHxPointF b)
{
    if (const auto cut = HorizontalCut(SwapPointXY(p), SwapPointXY(a), SwapPointXY(b)))
        return SwapPointXY(*cut);
    return std::nullopt;
}

std::optional<CHxPointF> SegmentPointAlongDirection(double degrees, CHxPointF p, CHxPointF a,
                                                    CHxPointF b)
{
    // Turning everything back by the angle makes the direction level; the cut is then turned
    // forward again.
    const Rotation back = Rotation::Degrees(-degrees);
    const auto level = [back](CHxPointF point) { return RotatePointFloat(point, back); };
    if (const auto cut = HorizontalCut(level(p), level(a), level(b)))
        return RotatePointFloat(*cut, Rotation::Degrees(degrees));
    return std::nullopt;
}

} // namespace hx::region
