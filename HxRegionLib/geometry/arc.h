#pragma once

// Points along circular and elliptical arcs.

#include "HxRegionLib/geometry/primitives.h"

#include <optional>

namespace hx::region {

struct ArcGeometry {
    CHxPointF centre;
    double radius = 0;
    double startAngle = 0;   ///< The VectorAngle, in radians, from the start to the centre.
    double sweepDegrees = 0; ///< Counter-clockwise on the screen.
};

struct Arc {
    std::vector<CHxPointF> points; ///< About one for every three degrees.

    /// None for the straight connection that stands in for the arc between parallel lines.
    std::optional<ArcGeometry> geometry;
};

/// Which way round an arc goes.
struct ArcRoute {
    /// Counter-clockwise on the screen, and not the shorter way.
    bool counterClockwise = false;

    /// With `counterClockwise` and at least three of these: the way that passes the middle one.
    PointSpan through;
};

/// The arc about `centre` from the direction of `start` to that of `end`. A radius of 0 or less
/// stands for a third of the distance to `start`, but at least 20. None if `start` is the centre.
std::optional<Arc> ArcThroughPoints(CHxPointF start, CHxPointF centre, CHxPointF end, double radius,
                                    const ArcRoute& route = {});

/// The arc about the crossing of two lines, from the middle of a0-a1 to the direction of the middle
/// of b0-b1. None if the lines cross at the middle of a0-a1.
std::optional<Arc> ArcBetweenLines(CHxPointF a0, CHxPointF a1, CHxPointF b0, CHxPointF b1,
                                   const ArcRoute& route = {});

struct Ellipse {
    CHxPointD centre;
    double width = 0; ///< The whole axis, as is the height.
    double height = 0;
    double degrees = 0; ///< Its rotation, counter-clockwise on the screen.
};

/// A stretch of an ellipse, in degrees. The default is all of it, clockwise on the screen.
struct EllipseSweep {
    double start = 0;
    double end = -360;
    bool roundToPixels = false; ///< Also leaves out the repeats that rounding makes.
};

/// `count` points at equal angles, short of the end. None for a negative axis or a count below 1.
std::vector<CHxPointF> EllipseArcPoints(const Ellipse& ellipse, int32_t count,
                                        const EllipseSweep& sweep = {});

} // namespace hx::region
