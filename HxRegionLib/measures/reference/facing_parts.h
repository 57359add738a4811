#pragma once

// The stretches of two open polylines that lie opposite each other.

#include "HxRegionLib/geometry/polyline.h"

#include <functional>

namespace hx::region {

/// Carries a point over to an open polyline, which it may miss.
using Projection = std::function<std::optional<PolylineHit>(CHxPointF, PointSpan)>;

Projection ToNearestPoint();
Projection AlongAxis(Axis axis);
/// Counter-clockwise on the screen from the x axis.
Projection AlongDirection(double degrees);

/// Both run the way that the first polyline does.
struct PartPair {
    std::vector<CHxPointF> first;
    std::vector<CHxPointF> second;
};

/// Each polyline is cut where the ends of the other are projected onto it. None when they do not
/// overlap, or when one has no points.
std::optional<PartPair> FacingParts(PointSpan first, PointSpan second, const Projection& project);

/// The two sides of one closed outline that face each other along a direction, without the last
/// `margin` at either end.
std::optional<PartPair> FacingSides(PointSpan outline, double degrees, double margin);

/// At equal distances, from the first point to just short of the last.
std::vector<CHxPointF> ResampleTo150(PointSpan points, Closure closure);

} // namespace hx::region
