/*
 * Generates the points that stand for an ellipse or a box, with a count that follows from the
 * size. An ellipse with two real axes goes to EllipseArcPoints, and a flat one is reduced to its
 * end points. A box is first built upright, with four mirrored copies of one quarter arc if its
 * corners are round, and then rotated about its centre.
 */
#include "HxRegionLib/features/model/shapes.h"

#include "HxRegionLib/geometry/rotation.h"

#include <numbers>

namespace hx::region {
namespace {

constexpr double kMaxPoints = 1 << 26;
constexpr double kMinEllipsePoints = 32;
constexpr int32_t kMinCornerPoints = 8;
constexpr int32_t kMaxCornerPoints = 128;

std::vector<CHxPointF> FlatEllipsePoints(const Ellipse& ellipse)
{
    if (ellipse.width <= 0 && ellipse.height <= 0)
        return {ToFloat(ellipse.centre)};
    // With one axis 0, this vector runs along the other: a width of 10 about (5, 5), unrotated,
    // gives (10, 5) and (0, 5).
    const CHxPointD half = RotatePointBySinCos({ellipse.width / 2, ellipse.height / 2},
                                               Rotation::Degrees(ellipse.degrees));
    return {ToFloat(ellipse.centre + half), ToFloat(ellipse.centre - half)};
}

/// From (0, 0), heading right, round to `radii`.
std::vector<CHxPointF> QuarterArc(CHxPointF radii, int32_t count)
{
    // Filled with `radii` so that the last point, which the loop leaves alone, is exactly where
    // the straight side begins.
    std::vector<CHxPointF> arc(count, radii);
    for (int32_t k = 0; k < count - 1; ++k) {
        const double angle = k * (std::numbers::pi / 2) / count;
        arc[k] = ToFloat(CHxPointD{std::sin(angle) * radii.x, (1 - std::cos(angle)) * radii.y});
    }
    return arc;
}

std::vector<CHxPointF> RoundedBoxPoints(const CHxRectF& rect, CHxPointF corner)
{
    // The count is for one corner: axes of 20 and 10 give 30 points, and axes of 3 and 3 are
    // raised to 8.
    const int32_t count =
        std::clamp(Saturate(corner.x + corner.y), kMinCornerPoints, kMaxCornerPoints);
    const CHxPointF radii{corner.x / 2, corner.y / 2};
    const std::vector<CHxPointF> arc = QuarterArc(radii, count);
    const float left = rect.left + radii.x;
    const float right = rect.right - radii.x;

    std::vector<CHxPointF> points(4 * arc.size());
    // Two of the corners read the arc backwards. Mirroring reverses its direction, and without
    // this the outline would not run clockwise throughout.
    for (int32_t k = 0; k < count; ++k) {
        const CHxPointF forwards = arc[k];
        const CHxPointF backwards = arc[count - 1 - k];
        points[k] = {right + forwards.x, rect.top + forwards.y};
        points[count + k] = {right + backwards.x, rect.bottom - backwards.y};
        points[2 * count + k] = {left - forwards.x, rect.bottom - forwards.y};
        points[3 * count + k] = {left - backwards.x, rect.top + backwards.y};
    }
    return points;
}

std::vector<CHxPointF> UprightPoints(const Box& box)
{
    const CHxRectF& r = box.rect;
    // A corner with an axis of 0 rounds nothing, so the box keeps its four plain corners.
    if (box.corner && box.corner->x > 0 && box.corner->y > 0)
        return RoundedBoxPoints(r, *box.corner);
    return {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
}

} // namespace

int32_t PointCountFrom(double count)
{
    // NaN fails both comparisons. A count between -1 and 0 passes and is truncated to 0.
    Require(count > -1 && count <= kMaxPoints, E_INVALIDARG,
            "The number of points is out of range.");
    return Truncate(count);
}

int32_t EllipsePointCount(const Ellipse& ellipse)
{
    // Axes of 10 and 20 give 60 points; axes of 4 and 4 would give 16 and get 32.
    return PointCountFrom(std::max(2 * (ellipse.width + ellipse.height), kMinEllipsePoints));
}

std::vector<CHxPointF> ShapePoints(const Ellipse& ellipse)
{
    if (ellipse.width <= 0 || ellipse.height <= 0)
        return FlatEllipsePoints(ellipse);
    return EllipseArcPoints(ellipse, EllipsePointCount(ellipse));
}

std::vector<CHxPointF> ShapePoints(const Box& box)
{
    std::vector<CHxPointF> points = UprightPoints(box);
    if (box.degrees != 0) {
        const Rotation rotation = Rotation::Degrees(box.degrees);
        for (CHxPointF& point : points)
            point = RotatePointAboutCentre(point, box.rect.Center(), rotation);
    }
    return points;
}

} // namespace hx::region
