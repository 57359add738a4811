#pragma once

#include "HxRegionLib/geometry/primitives.h"

namespace hx::region {

/// The vertices of an outline that lie on the smallest convex polygon around it. They go round the
/// same way as the outline, from the first of them in it, so a convex outline is its own hull.
///
/// Removing concave vertices, as OutlineForm does, can go astray where an outline touches itself.
std::vector<CHxPointF> ConvexHull(PointSpan outline);

} // namespace hx::region
