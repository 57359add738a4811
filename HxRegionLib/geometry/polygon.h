#pragma once

// The area within a closed outline.

#include "HxRegionLib/geometry/primitives.h"

namespace hx::region {

enum class PointLocation { Outside, OnBoundary, Inside };

/// By the even-odd rule.
PointLocation LocatePoint(CHxPointF p, PointSpan polygon);

/// The boundary counts as inside.
inline bool PointInPolygon(CHxPointF p, PointSpan polygon)
{
    return LocatePoint(p, polygon) != PointLocation::Outside;
}

/// Negative for an outline that runs clockwise on the screen, and 0 for fewer than three points.
/// The term of each edge is formed in float, or exactly for pixels.
double PolygonSignedArea(PointSpan polygon);
double PolygonSignedArea(PixelSpan polygon);

inline bool IsClockwise(double signedArea)
{
    return signedArea <= 0;
}

inline double PolygonAreaScaled(PointSpan polygon, Scale scale = {})
{
    return std::abs(PolygonSignedArea(polygon)) * scale.x * scale.y;
}

} // namespace hx::region
