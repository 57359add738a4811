#pragma once

// The outer boundary of a feature of a scan list. Every outline starts at the leftmost pixel of the
// feature's top row and runs clockwise on the screen.

#include "HxRegionLib/geometry/scan_list.h"

namespace hx::region {

/// A pixel's tile reaches this far right of and below its centre: just short of the next pixel, so
/// that an outline around the tiles rounds back to the pixels that it was made from.
inline constexpr float kTileFarEdge = 0.5f - 1.0f / 1024;
inline constexpr float kTileNearEdge = -0.5f;

enum class OutlineDetail {
    Corners,   ///< Only the points where the direction changes.
    EveryPixel ///< Every step.
};

enum class OutlinePath {
    PixelTiles,   ///< Along the outer edges of the boundary pixels.
    OutsidePixels ///< Through the centres of the background pixels next to them.
};

/// The boundary pixels of a feature. No such label is E_INVALIDARG.
std::vector<CHxPoint> TraceFeatureOutline(const CHxScanList& list, int32_t label,
                                          OutlineDetail detail = OutlineDetail::Corners);

/// An outline that passes around the boundary pixels instead of through them.
std::vector<CHxPointF> TraceAroundFeature(const CHxScanList& list, int32_t label, OutlinePath path,
                                          OutlineDetail detail = OutlineDetail::Corners);

/// Drops repeated points, and points in the middle of two equal steps or of an axis-parallel edge.
void SimplifyOutline(std::vector<CHxPointF>& points, Closure closure);

} // namespace hx::region
