#pragma once

#include "HxRegionLib/geometry/primitives.h"

namespace hx::region {

/// The corners of the smallest convex polygon that holds an outline. They go round the same way as
/// the outline, from the leftmost of the topmost. Points on one line give its two ends.
std::vector<CHxPointF> ConvexHull(PointSpan outline);

} // namespace hx::region
