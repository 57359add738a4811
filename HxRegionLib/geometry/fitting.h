#pragma once

// Circles and lines fitted to points. Coordinates are widened to double before any arithmetic.

#include "HxRegionLib/geometry/primitives.h"

#include <optional>

namespace hx::region {

/// Statistics of the distances of the points from a fitted shape.
struct FitResiduals {
    double smallest = 0;
    double largest = 0;
    double mean = 0;

    /// The root of the sum of squares per degree of freedom; 0 when there is none.
    double standardError = 0;
};

struct CircleFit {
    CHxPointF centre;
    double radius = 0;
    FitResiduals residuals;
};

/// None when the points lie on a line.
std::optional<CircleFit> CircleThroughThreePoints(CHxPointF a, CHxPointF b, CHxPointF c);

/// The circle with the least squared distances from the points, its radius their mean distance from
/// its centre. None for fewer than three points, or for points on a line.
std::optional<CircleFit> BestFitCircleIterative(PointSpan points);

struct LineFit {
    /// The outermost projections of the points onto the line, the one with the smaller x first.
    CHxPointF first;
    CHxPointF second;
    FitResiduals residuals;
};

/// The line with the least squared perpendicular distances; that of points which differ only in y
/// is exactly vertical. None without points.
std::optional<LineFit> BestFitLineSegment(PointSpan points);

} // namespace hx::region
