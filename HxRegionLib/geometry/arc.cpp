/*
 * Turns arcs of circles and ellipses into lists of points. Both circle functions end in
 * ArcThroughPoints: it finds the angle of the start, has SweepTo decide how far and which way to
 * go, and rotates one first point about the centre step by step. Inside, angles are radians and
 * positive clockwise; the sweep that is handed out is in degrees and counter-clockwise, hence the
 * changes of sign. The ellipse code works on its own, in counter-clockwise angles throughout.
 */
#include "HxRegionLib/geometry/arc.h"

#include "HxRegionLib/geometry/intersection.h"
#include "HxRegionLib/geometry/rotation.h"
#include "HxRegionLib/geometry/segment.h"

#include <numbers>

namespace hx::region {
namespace {

using std::numbers::pi;

constexpr double kFullTurn = 2 * pi;
constexpr double kSegmentsPerHalfTurn = 60;
constexpr double kSmallestDefaultRadius = 20;

/// The angle from the start to `end`: positive clockwise on the screen, as VectorAngle counts.
double SweepTo(CHxPointF end, CHxPointF centre, double startAngle, const ArcRoute& route)
{
    // Turning the point back by the start angle puts the start at 0, so what is left is the sweep
    // itself. Counter-clockwise sweeps must be negative: pi/2 becomes -3pi/2.
    const auto angleTo = [&](CHxPointF p) {
        const double angle = VectorAngle(centre, RotatePointByAngle(p, -startAngle, centre));
        return route.counterClockwise && angle > 0 ? angle - kFullTurn : angle;
    };
    const double sweep = angleTo(end);
    if (!route.counterClockwise || route.through.size() < 3)
        return sweep;
    // Index 1 of three or four points, 2 of five. If the sweep to the end is -pi/2 but the middle
    // lies at -pi, the counter-clockwise way would miss it, so the arc goes 3pi/2 clockwise
    // instead.
    const CHxPointF middle = route.through[(route.through.size() - 1) / 2];
    return std::abs(angleTo(middle)) > std::abs(sweep) ? sweep + kFullTurn : sweep;
}

CHxPointF MidPoint(CHxPointF a, CHxPointF b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

} // namespace

std::optional<Arc> ArcThroughPoints(CHxPointF start, CHxPointF centre, CHxPointF end, double radius,
                                    const ArcRoute& route)
{
    // The distance from centre to start is a divisor below, so 0 has to leave here.
    const double chord = SinglePrecisionLength(start - centre);
    if (chord == 0)
        return std::nullopt;
    // Written as a negation so that a NaN radius gets the default too. A distance of 90 gives 30,
    // one of 30 gives 20.
    if (!(radius > 0))
        radius = std::max(chord / 3, kSmallestDefaultRadius);

    const CHxPointD outward = ScaledVector(centre, start);
    const CHxPointF first = ToFloat(
        ToDouble(centre) + CHxPointD{outward.x / chord * radius, outward.y / chord * radius});
    const double startAngle = VectorAngle(centre, start);
    const double sweep = SweepTo(end, centre, startAngle, route);
    // A sweep of pi/2 gives 31 segments and so 32 points. The minimum of 2 keeps a middle point
    // even in a tiny arc.
    const int32_t segments = std::max(Truncate(std::abs(sweep) / pi * kSegmentsPerHalfTurn + 1), 2);

    Arc arc{.geometry = ArcGeometry{centre, radius, startAngle, -sweep * 180 / pi}};
    // Each point is rotated from the first and not from the one before, so rounding errors do not
    // add up.
    for (int32_t i = 0; i <= segments; ++i)
        arc.points.push_back(RotatePointByAngle(first, i * sweep / segments, centre));
    return arc;
}

std::optional<Arc> ArcBetweenLines(CHxPointF a0, CHxPointF a1, CHxPointF b0, CHxPointF b1,
                                   const ArcRoute& route)
{
    const CHxPointF start = MidPoint(a0, a1);
    const CHxPointF end = MidPoint(b0, b1);
    const std::optional<CHxPointF> centre = LineIntersection(a0, a1, b0, b1);
    if (!centre)
        return Arc{.points = {start, end}};
    // With this radius the arc begins at `start` itself, while `end` gives just a direction.
    return ArcThroughPoints(start, *centre, end, SinglePrecisionLength(start - *centre), route);
}

std::vector<CHxPointF> EllipseArcPoints(const Ellipse& ellipse, int32_t count,
                                        const EllipseSweep& sweep)
{
    if (count < 1 || ellipse.width < 0 || ellipse.height < 0)
        return {};

    const double start = sweep.start * kRadiansPerDegree;
    // More than a full turn is cut to one: from 0 to -720 degrees runs to -360.
    const double turn = std::clamp(sweep.end * kRadiansPerDegree - start, -kFullTurn, kFullTurn);
    // All points would coincide, so one is enough.
    if (turn == 0 || (ellipse.width == 0 && ellipse.height == 0))
        count = 1;

    const Rotation rotation = Rotation::Degrees(ellipse.degrees);
    std::vector<CHxPointF> points;
    points.reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        // Dividing by `count` leaves out the end. Four points of a full turn lie at 0, -90, -180
        // and -270 degrees, and the start is not repeated.
        const double angle = start + i * turn / count;
        // The y axis points down, so the sine is negated to make positive angles
        // counter-clockwise.
        const CHxPointD onAxes{ellipse.width / 2 * std::cos(angle),
                               -ellipse.height / 2 * std::sin(angle)};
        const CHxPointD exact = RotatePointBySinCos(onAxes, rotation) + ellipse.centre;
        if (!sweep.roundToPixels) {
            points.push_back(ToFloat(exact));
            continue;
        }
        const CHxPointF pixel = ToFloat(CHxPoint{RoundHalfUp(exact.x), RoundHalfUp(exact.y)});
        // The comparison with the first point keeps a closed outline from ending on the pixel
        // where it began.
        if (points.empty() || (pixel != points.back() && pixel != points.front()))
            points.push_back(pixel);
    }
    return points;
}

} // namespace hx::region
