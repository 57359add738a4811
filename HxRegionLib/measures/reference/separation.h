#pragma once

// How far two outlines are apart. Each needs at least one point.

#include "HxRegionLib/geometry/primitives.h"

namespace hx::region {

struct Outline {
    PointSpan points;
    Closure closure = Closure::Open;
};

/// A distance, and the two points between which it was found.
struct Separation {
    CHxPointF from;
    CHxPointF to;
    double distance = 0;
};

// These lead from the feature to the reference, and give the first of equally good answers.

Separation SeparationOfPoints(CHxPointF feature, CHxPointF reference);

/// 0 where the outlines cross, but not for one that lies inside the other.
Separation SmallestSeparation(const Outline& feature, const Outline& reference);

Separation LargestSeparation(PointSpan feature, PointSpan reference);

/// From the nearest vertex to the unbounded line through the two ends of the reference.
Separation PerpendicularSeparation(PointSpan feature, PointSpan reference);

} // namespace hx::region
