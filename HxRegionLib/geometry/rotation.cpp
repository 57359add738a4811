/*
 * Rotates points and measures directions, converting between the clockwise and counter-clockwise
 * senses where needed.
 */
#include "HxRegionLib/geometry/rotation.h"

#include <numbers>

namespace hx::region {

using std::numbers::pi;

CHxPointF RotatePointByAngle(CHxPointF p, double radians, CHxPointF centre)
{
    return RotatePointRoundingOnce(p, centre, Rotation::Radians(-radians));
}

double VectorAngle(CHxPointF a, CHxPointF b)
{
    if (a == b)
        return 0;
    if (a.x == b.x)
        return a.y > b.y ? pi / 2 : -pi / 2;

    const CHxPointD d = ToDouble(b - a);
    const double angle = std::atan(d.y / d.x);
    // Here `a` lies to the left of `b`, and atan is half a turn off: from b = (1, 1) to a = (0,
    // 0), pi / 4 becomes -3 pi / 4.
    if (b.x > a.x)
        return angle > 0 ? angle - pi : angle + pi;
    return angle;
}

double SegmentAngleDegrees(CHxPointF a, CHxPointF b, Scale scale)
{
    const CHxPointD d = ToDouble(b - a);
    // Subtracting from zero keeps a level segment from getting the angle -0.
    const double angle = std::atan2(0.0 - d.y * scale.y, d.x * scale.x);
    return (angle < 0 ? angle + 2 * pi : angle) * 360 / (2 * pi);
}

} // namespace hx::region
