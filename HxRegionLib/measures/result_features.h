#pragma once

// Filling the collection that is the value of a measurement. Each function replaces what it held,
// and announces that once. Coordinates are in pixels.

#include "HxRegionLib/geometry/arc.h"
#include "interfaces/HxRegionLib/features.h"

namespace hx::region {

using Polyline = std::vector<CHxPointF>;

void StoreResultPoints(const api::Features& result, PointSpan points);

/// For lines or regions. An outline without points gives an empty feature, so that the others keep
/// their indices.
void StoreResultOutlines(const api::Features& result, std::span<const Polyline> outlines);

void StoreResultEllipses(const api::Features& result, std::span<const Ellipse> ellipses);

/// One line, whose arc measurements report the geometry of this arc.
void StoreResultArc(const api::Features& result, const Arc& arc);

} // namespace hx::region
