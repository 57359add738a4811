#pragma once

#include "HxRegionLib/measures/reference/distance_lines.h"
#include "platform/com/unknown.h"

namespace hx::region {

/// Lines across the area between two outlines, or within one region, at right angles to its longest
/// medial path. The operators of the host that `owner` belongs to find the path and the widths.
DistanceLines DistanceMapLines(const Outline& feature, const Outline& reference, double stepSize,
                               IUnknown* owner);

} // namespace hx::region
