/*
 * Converts pixels to float points, computes bounding rectangles, clamps points to a rectangle and
 * brings angles into a single turn, each as an independent function without shared state.
 */
#include "HxRegionLib/geometry/primitives.h"

namespace hx::region {
namespace {

template <class T>
HXU::tCHxRect<T> BoundingRect(std::span<const HXU::tCHxPoint<T>> points)
{
    HXU::tCHxRect<T> bounds;
    for (const auto& point : points)
        bounds.Include(point);
    return bounds;
}

// A value exactly on a limit stays and reports no side.
uint32_t ClampCoordinate(float& value, float low, float high, Side lowSide, Side highSide)
{
    if (value < low) {
        value = low;
        return lowSide;
    }
    if (value > high) {
        value = high;
        return highSide;
    }
    return 0;
}

} // namespace

std::vector<CHxPointF> ToFloat(PixelSpan pixels)
{
    std::vector<CHxPointF> points(pixels.size());
    std::ranges::transform(pixels, points.begin(), [](CHxPoint pixel) { return ToFloat(pixel); });
    return points;
}

CHxRectF PointsBoundingRect(PointSpan points)
{
    return BoundingRect(points);
}

CHxRect PointsBoundingRect(PixelSpan pixels)
{
    return BoundingRect(pixels);
}

uint32_t ClampPointToRect(CHxPointF& point, const CHxRect& rect)
{
    const CHxRectF edges = ToFloat(rect);
    // Each axis adds at most one bit, so a point beyond the top left corner moves onto that corner
    // and returns 1 | 8 = 9.
    return ClampCoordinate(point.x, edges.left, edges.right, kLeftSide, kRightSide) |
           ClampCoordinate(point.y, edges.top, edges.bottom, kTopSide, kBottomSide);
}

double NormalizeDegrees(double degrees)
{
    constexpr double kFullTurn = 360.0;
    // The remainder keeps the sign of its argument: 725 gives 5, but -90 stays -90 and needs the
    // full turn added to become 270.
    double angle = std::fmod(degrees, kFullTurn);
    if (angle < 0)
        angle += kFullTurn;
    // A tiny negative angle rounds up to the full turn, and a negative multiple leaves -0.
    return angle == kFullTurn || angle == 0 ? 0.0 : angle;
}

} // namespace hx::region
