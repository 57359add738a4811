#pragma once

// Fits that leave out a fraction of the points. The point farthest from the shape is dropped and
// the shape is fitted again, until only (1 - fraction) of them are left or as few as it needs.

#include "HxRegionLib/geometry/arc.h"
#include "HxRegionLib/geometry/fitting.h"

namespace hx::region {

std::optional<LineFit> BestFitLine(PointSpan points, double outliersFraction = 0);
std::optional<CircleFit> BestFitCircle(PointSpan points, double outliersFraction = 0);

/// The stretch of a fitted circle from the first of all the points to the last, by way of the
/// middle one. None without a circle.
std::optional<Arc> ArcAlong(PointSpan points, const std::optional<CircleFit>& circle);

} // namespace hx::region
