#pragma once

#include "HxRegionLib/geometry/primitives.h"

namespace hx::region {

/// The part of an outline within a rectangle; no points when there is none. Where the outline
/// leaves the rectangle and comes back, the result follows the rectangle's border.
std::vector<CHxPointF> ClipOutline(PointSpan points, Closure closure, const CHxRect& rect);

} // namespace hx::region
