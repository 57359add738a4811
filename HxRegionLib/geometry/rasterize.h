#pragma once

// From vertices to pixels.

#include "HxRegionLib/geometry/scan_list.h"

namespace hx::region {

/// The pixels inside a polygon by the even-odd rule, with those of its vertices and of the points
/// where its edges cross each row. The list is 8-connected. No vertices are E_INVALIDARG.
CHxScanList PolygonToScanList(PixelSpan vertices);

/// Exactly these pixels, as an 8-connected list of the type LineScanList. None is E_INVALIDARG.
CHxScanList PixelsToScanList(PixelSpan pixels);

/// The pixels along a polyline without gaps, in order. Unless `connect8`, every diagonal step goes
/// sideways first. A chain too long to hold is E_INVALIDARG.
std::vector<CHxPoint> RasterizePolyline(PixelSpan vertices, Closure closure, bool connect8);

} // namespace hx::region
