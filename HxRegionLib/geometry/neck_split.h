#pragma once

#include "HxRegionLib/geometry/scan_list.h"

namespace hx::region {

/// Separates touching objects: removes the pixels along straight cuts between two concave stretches
/// of a feature's outline, where the feature widens on both sides of the cut. Only cuts shorter
/// than `longestCut` are made, unless that is 0 or less. Returns whether pixels were removed.
bool SplitAtNecks(CHxScanList& list, double longestCut = 0);

/// The direction from `a` to `b`, clockwise on the screen in 255ths of a turn: 0 is east, 63 south,
/// 127 west (and no direction at all) and 191 north.
int32_t Direction256(CHxPoint a, CHxPoint b);

} // namespace hx::region
