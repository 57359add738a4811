#pragma once

// Smoothed and convex forms of outlines.

#include "HxRegionLib/geometry/scan_list.h"

namespace hx::region {

struct OutlineMode {
    Closure closure = Closure::Closed;

    /// Averaging shrinks a closed outline; this scales it back about its centroid.
    bool keepArea = false;
};

/// A filter size k >= 0 replaces each point by the mean of itself and k neighbours on either side,
/// or of as many as the outline is large enough for. The size -1 - k does the same and then removes
/// the concave vertices.
std::vector<CHxPointF> OutlineForm(PointSpan points, int32_t filterSize, OutlineMode mode);
std::vector<CHxPoint> OutlineForm(PixelSpan pixels, int32_t filterSize, OutlineMode mode);

/// Gives the outlines of all features and of their holes that form, keeping their areas. Returns
/// whether the list has any features.
bool FilterRuns(CHxScanList& list, int32_t filterSize);

} // namespace hx::region
